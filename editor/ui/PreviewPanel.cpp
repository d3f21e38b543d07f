/*
 * Draws the demo into a private copy of its frame, adds the edit marks and shows the result as an
 * image that takes mouse drags. Render fills the texture and Draw only shows what was last
 * uploaded. The document holds the drag itself: BeginDrag on the press, Drag on each frame with a
 * button down, EndDrag once none is.
 */
#include "PreviewPanel.h"

#include <chrono>
#include <cstring>

#include <imgui.h>

#include "EditorContext.h"
#include "ObjectFraming.h"
#include "OmzKernel.h"
#include "UiProbe.h"

PreviewPanel::PreviewPanel() : m_pMarked(new OMZ_Surface(COmzDemo::kWidth, COmzDemo::kHeight))
{
    // The surface is reference counted: this reference is the one the destructor gives back.
    m_pMarked->AddRef();
    m_pMarked->Clear();
}

PreviewPanel::~PreviewPanel()
{
    m_pMarked->Release();
}

double PreviewPanel::Render(EditorContext& ctx)
{
    auto start = std::chrono::steady_clock::now();
    COmzDemo& demo = ctx.doc.Demo();
    demo.DrawFrame(ctx.Beat());
    const OMZ_Surface* out = demo.GetSurfaceOut();
    // The marks go on a copy, so the demo's own output stays free of them. If the sizes differ,
    // nothing is copied and the earlier picture stays.
    if (out && out->PixelCount() == m_pMarked->PixelCount())
        std::memcpy(m_pMarked->pixels, out->pixels, sizeof(uint32_t) * static_cast<size_t>(out->PixelCount()));
    if (ctx.selection.kind == ObjectRef::Kind::Layer)
        ctx.doc.DrawEditMarks(ctx.selection, m_pMarked);
    m_texture.Upload(*m_pMarked);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

static unsigned HeldButtons()
{
    unsigned buttons = 0;
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left))
        buttons |= EditorDocument::kButtonLeft;
    if (ImGui::IsMouseDown(ImGuiMouseButton_Right))
        buttons |= EditorDocument::kButtonRight;
    if (ImGui::IsMouseDown(ImGuiMouseButton_Middle))
        buttons |= EditorDocument::kButtonMiddle;
    return buttons;
}

// What each button does on the layer, as its drag code reads them.
static const char* DragHint(const COmzModifiable* layer)
{
    // A null layer fails every cast and gets the last text.
    if (dynamic_cast<const COmzLayer3DObject*>(layer))
        return "drag: left turns the object, right moves it sideways, middle moves it in depth";
    if (dynamic_cast<const COmzLayerSprite*>(layer) || dynamic_cast<const COmzLayerRadialBlur*>(layer) ||
        dynamic_cast<const COmzLayerRotozoomTV*>(layer))
        return "drag with any button: moves the centre";
    return "this layer has nothing to drag";
}

void PreviewPanel::Draw(EditorContext& ctx)
{
    ImVec2 avail = ImGui::GetContentRegionAvail();
    // Keeps one line free below the image for the coordinates or the hint.
    avail.y -= ImGui::GetTextLineHeightWithSpacing();
    float w = avail.x;
    float h = w / 2.0f;
    // With 800 x 300 free, the width asks for a height of 400, so the height rules instead and the
    // image is 600 x 300.
    if (h > avail.y) {
        h = avail.y;
        w = h * 2.0f;
    }
    if (w < 2.0f || h < 1.0f)
        return;
    ImVec2 cursor = ImGui::GetCursorScreenPos();
    ImVec2 p0(cursor.x + (avail.x - w) * 0.5f, cursor.y);
    ImGui::SetCursorScreenPos(p0);
    ImGui::InvisibleButton("preview", ImVec2(w, h),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    UiProbe::Item("preview");
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddImage(m_texture.Id(), p0, ImVec2(p0.x + w, p0.y + h));

    ImVec2 mouse = ImGui::GetIO().MousePos;
    // From window pixels to surface pixels: the middle of the image gives half of kWidth at any
    // scale. Nothing is clamped, so a drag that leaves the image gives values below zero or past
    // the size.
    float sx = (mouse.x - p0.x) * COmzDemo::kWidth / w;
    float sy = (mouse.y - p0.y) * COmzDemo::kHeight / h;
    // True only on the frame of the press; the IsDragging test keeps a second press from starting
    // another drag. Playback is paused first, so that it does not carry the beat along under the
    // drag.
    if (ImGui::IsItemActivated() && ctx.selection.kind == ObjectRef::Kind::Layer && !ctx.doc.IsDragging()) {
        m_dragButton = HeldButtons();
        if (ctx.transport.IsPlaying())
            ctx.transport.Pause();
        if (ctx.doc.BeginDrag(ctx.selection, sx, sy, m_dragButton))
            ctx.status = "dragging " + ctx.doc.ObjectName(ctx.selection);
    }
    if (ctx.doc.IsDragging()) {
        // Read from the mouse and not from the item, so the drag goes on outside the image and
        // ends only when the last of the three buttons is up.
        unsigned held = HeldButtons();
        if (held) {
            ctx.doc.Drag(sx, sy, held);
        } else {
            ctx.doc.EndDrag();
            ctx.status = "moved " + ctx.doc.ObjectName(ctx.selection) + " at beat " +
                         ctx.FrameText();
        }
    }
    bool hovered = ImGui::IsItemHovered();
    // The image was centred, so the text line goes back to the panel's left edge.
    ImGui::SetCursorScreenPos(ImVec2(cursor.x, p0.y + h + 2.0f));
    ObjectFraming framing;
    if (hovered || ctx.doc.IsDragging()) {
        ImGui::Text("%d, %d", static_cast<int>(sx), static_cast<int>(sy));
        // Moved in depth through the eye, a 3D object vanishes: say so.
        if (ctx.doc.IsDragging() && FrameObject(ctx.doc, ctx.selection, framing) && !framing.Hint().empty()) {
            ImGui::SameLine();
            ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1.0f), "%s", framing.Hint().c_str());
        }
    } else if (ctx.selection.kind == ObjectRef::Kind::Layer)
        ImGui::TextDisabled("%s", DragHint(ctx.doc.Object(ctx.selection)));
}
