/*
 * Draws the layer and resource lists and carries out the edits on their entries. The actions work
 * on ctx.selection and leave there what is to be selected next; DrawList's buttons and menu call
 * them. The rename and delete popups take two steps: a target and a flag are stored first, and
 * DrawRenamePopup or DrawDeletePopup, run at the end of DrawList, opens the popup from the flag. A
 * waiting delete is held in file statics, since its actions are static, and a rename in the panel
 * object. An ObjectRef holds a kind and an index, so an edit of the list can make it mean another
 * object.
 */
#include "ObjectsPanel.h"

#include <cmath>
#include <vector>
#include <sys/stat.h>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "EditorContext.h"
#include "EffectTools.h"
#include "UiProbe.h"

// False for a directory as well; a relative path is looked up from the working directory.
static bool FileExists(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void ObjectsPanel::AddObject(EditorContext& ctx, const FactoryInfo& factory)
{
    // Above the selected layer (after the selected resource), else on top.
    ObjectRef added = ctx.doc.Add(factory.factoryName, ctx.selection);
    // When the document adds nothing, the selection stays. The property index goes to -1 because
    // it belonged to the object selected before.
    if (!added.IsNone()) {
        ctx.selection = added;
        ctx.picked = EditorContext::Picked::Object;
        ctx.property = -1;
        ctx.status = std::string("added ") + factory.displayName;
    }
}

void ObjectsPanel::CutSelection(EditorContext& ctx)
{
    if (ctx.selection.kind == ObjectRef::Kind::Layer || ctx.selection.kind == ObjectRef::Kind::Resource) {
        // Read before the cut: afterwards the same index may mean the next object, or none.
        std::string name = ctx.doc.ObjectName(ctx.selection);
        if (ctx.doc.Cut(ctx.selection))
            ctx.status = "cut " + name;
        ctx.ClampSelection();
    }
}

void ObjectsPanel::CopySelection(EditorContext& ctx)
{
    if (ctx.selection.kind == ObjectRef::Kind::Layer || ctx.selection.kind == ObjectRef::Kind::Resource) {
        if (ctx.doc.Copy(ctx.selection))
            ctx.status = "copied " + ctx.doc.ObjectName(ctx.selection);
    }
}

// Pastes before the selected layer or resource, else at the end of the layers. When the clipboard
// holds the other kind, the place moves to the end of that list: with layer 2 selected and a
// resource copied, it goes in at ResourceCount(), one past the last. With nothing to paste,
// nothing changes.
void ObjectsPanel::PasteAtSelection(EditorContext& ctx)
{
    ObjectRef at = ctx.selection;
    if (at.kind != ObjectRef::Kind::Layer && at.kind != ObjectRef::Kind::Resource)
        at = ObjectRef::Layer(ctx.doc.LayerCount());
    if (!ctx.doc.CanPaste(at.kind)) {
        ObjectRef::Kind other = at.kind == ObjectRef::Kind::Layer ? ObjectRef::Kind::Resource : ObjectRef::Kind::Layer;
        if (!ctx.doc.CanPaste(other))
            return;
        at = other == ObjectRef::Kind::Layer ? ObjectRef::Layer(ctx.doc.LayerCount())
                                             : ObjectRef::Resource(ctx.doc.ResourceCount());
    }
    ObjectRef pasted = ctx.doc.PasteBefore(at);
    if (!pasted.IsNone()) {
        ctx.selection = pasted;
        ctx.picked = EditorContext::Picked::Object;
        // With the pasted object at index 2, index 3 is the one it was put before; no object there
        // means that it ended the list.
        ObjectRef next{pasted.kind, pasted.index + 1};
        ctx.status = std::string("pasted ") + (pasted.kind == ObjectRef::Kind::Layer ? "layer '" : "resource '") +
                     ctx.doc.ObjectName(pasted) + "' " +
                     (ctx.doc.Object(next) ? "before '" + ctx.doc.ObjectName(next) + "'" : "at the end");
    }
}

void ObjectsPanel::DuplicateSelection(EditorContext& ctx)
{
    ObjectRef copy = ctx.doc.Duplicate(ctx.selection);
    if (!copy.IsNone())
        ctx.selection = copy;
}

// A delete waiting for the user's yes: others name the object.
static ObjectRef s_deleting;
// Carries the request to DrawDeletePopup. OpenPopup hashes the name with the current ID stack, and
// a delete can be asked for inside a row's menu, where BeginPopupModal would later look under
// another ID.
static bool s_askDelete = false;

static void DeleteNow(EditorContext& ctx, ObjectRef ref)
{
    std::string name = ctx.doc.ObjectName(ref);
    if (ctx.doc.Delete(ref))
        ctx.status = "deleted " + name;
    ctx.ClampSelection();
}

void ObjectsPanel::DeleteSelection(EditorContext& ctx)
{
    if (ctx.selection.kind == ObjectRef::Kind::Layer || ctx.selection.kind == ObjectRef::Kind::Resource) {
        if (ctx.doc.NamedBy(ctx.selection).empty()) {
            DeleteNow(ctx, ctx.selection);
        } else {
            s_deleting = ctx.selection;
            s_askDelete = true;
        }
    }
}

// Both lists call this each frame; the kind check leaves the popup to the list that s_deleting
// belongs to, so that it is opened and drawn in one window. Both buttons reset s_deleting, which
// ends the request.
void ObjectsPanel::DrawDeletePopup(EditorContext& ctx, ObjectRef::Kind kind)
{
    if (s_deleting.kind != kind)
        return;
    if (s_askDelete) {
        ImGui::OpenPopup("Delete?");
        s_askDelete = false;
    }
    if (!ImGui::BeginPopupModal("Delete?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const std::vector<NameUse> uses = ctx.doc.NamedBy(s_deleting);
    ImGui::Text("\"%s\" is named by:", ctx.doc.ObjectName(s_deleting).c_str());
    for (const NameUse& use : uses) {
        PropInfo info;
        ctx.doc.Property(use.obj, use.prop, info);
        ImGui::BulletText("%s (%s)", ctx.doc.ObjectName(use.obj).c_str(), info.name.c_str());
    }
    ImGui::Text("Deleted, it leaves them drawing nothing from it.");
    if (ImGui::Button("Delete")) {
        DeleteNow(ctx, s_deleting);
        s_deleting = ObjectRef();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        s_deleting = ObjectRef();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void ObjectsPanel::MoveSelection(EditorContext& ctx, int delta)
{
    // Move returns the object's new place, so the selection follows it and repeated moves carry
    // the same object on.
    if (ctx.selection.kind == ObjectRef::Kind::Layer || ctx.selection.kind == ObjectRef::Kind::Resource)
        ctx.selection = ctx.doc.Move(ctx.selection, delta);
}

void ObjectsPanel::DrawLayers(EditorContext& ctx)
{
    DrawList(ctx, ObjectRef::Kind::Layer);
}

void ObjectsPanel::DrawResources(EditorContext& ctx)
{
    DrawList(ctx, ObjectRef::Kind::Resource);
}

void ObjectsPanel::DrawList(EditorContext& ctx, ObjectRef::Kind kind)
{
    bool layers = kind == ObjectRef::Kind::Layer;
    if (ImGui::Button(layers ? "Add layer" : "Add resource"))
        ImGui::OpenPopup("add");
    if (ImGui::BeginPopup("add")) {
        for (const FactoryInfo& f : EditorDocument::Factories())
            if (f.isLayer == layers && ImGui::MenuItem(f.displayName))
                AddObject(ctx, f);
        ImGui::EndPopup();
    }
    bool selectedHere = ctx.selection.kind == kind;
    ImGui::SameLine();
    // The buttons act on ctx.selection, which may lie in the other list: left enabled, Del above
    // the layers could delete a resource.
    ImGui::BeginDisabled(!selectedHere);
    if (ImGui::SmallButton("Up"))
        MoveSelection(ctx, -1);
    ImGui::SameLine();
    if (ImGui::SmallButton("Down"))
        MoveSelection(ctx, 1);
    ImGui::SameLine();
    if (ImGui::SmallButton("Dup"))
        DuplicateSelection(ctx);
    ImGui::SameLine();
    if (ImGui::SmallButton("Del"))
        DeleteSelection(ctx);
    ImGui::EndDisabled();

    if (!layers) {
        bool music = ctx.selection.kind == ObjectRef::Kind::Music;
        if (ImGui::Selectable("Music", music))
            ctx.selection = ObjectRef::Music(), ctx.property = -1, ctx.picked = EditorContext::Picked::Object;
        UiProbe::Item("music");
    }
    // Taken once, while a menu action below can shorten the list. A row past the new end then
    // gives no object and is skipped.
    int count = layers ? ctx.doc.LayerCount() : ctx.doc.ResourceCount();
    ImGui::BeginChild(layers ? "layerlist" : "resourcelist");
    for (int i = 0; i < count; ++i) {
        ObjectRef ref{kind, i};
        COmzModifiable* object = ctx.doc.Object(ref);
        if (!object)
            continue;
        ImGui::PushID(i);
        std::string name = ctx.doc.ObjectName(ref);
        if (layers) {
            int visibleProp = ctx.FindProperty(ref, PROP_VISIBLE);
            bool visible = visibleProp >= 0 && ctx.doc.GetNumber(ref, visibleProp) != 0.0;
            if (ImGui::Checkbox("##visible", &visible))
                ctx.doc.SetVisible(ref, visible);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Visible");
            ImGui::SameLine();
        }
        // The part from ## on is not shown but counts for the ID, so an entry with an empty name
        // still has one.
        std::string label = name + "##row";
        if (ImGui::Selectable(label.c_str(), ctx.selection == ref, ImGuiSelectableFlags_AllowDoubleClick,
                              ImVec2(ImGui::GetContentRegionAvail().x * 0.55f, 0))) {
            // The property index belongs to the object selected before; clicking the same row
            // again keeps it.
            if (ctx.selection != ref)
                ctx.property = -1;
            ctx.selection = ref;
            ctx.picked = EditorContext::Picked::Object;
            // The popup is not opened here but by DrawRenamePopup after the list, outside this
            // row's ID.
            if (ImGui::IsMouseDoubleClicked(0)) {
                m_renaming = ref;
                m_renameText = name;
                m_bRenameOpen = true;
            }
        }
        UiProbe::Item(std::string(layers ? "layer:" : "resource:") + name);
        // Reorder by dragging an entry up or down: moved on release, by the
        // rows the mouse travelled.
        float rowHeight = ImGui::GetTextLineHeightWithSpacing();
        // Half a row is where the rounding below reaches a whole one, so the line shows when a
        // release would ask for a move. These tests refer to the last item, the Selectable, and
        // have to stay ahead of the next widget.
        if (ImGui::IsItemActive() && std::fabs(ImGui::GetMouseDragDelta(0).y) > rowHeight * 0.5f) {
            float y = ImGui::GetMousePos().y;
            ImVec2 a = ImGui::GetItemRectMin();
            ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, y), ImVec2(a.x + 120.0f, y),
                                                ImGui::GetColorU32(ImGuiCol_DragDropTarget), 2.0f);
        }
        if (ImGui::IsItemDeactivated()) {
            float dy = ImGui::GetMouseDragDelta(0).y;
            // With rows 20 high, a drag of 34 gives 1.7, rounded to 2 rows down, while -9 gives 0
            // and no move. The drag distance can still be read in the frame of the release.
            int delta = static_cast<int>(std::lround(dy / rowHeight));
            if (delta != 0)
                ctx.selection = ctx.doc.Move(ref, delta);
        }
        if (ImGui::BeginPopupContextItem("menu")) {
            // The shared actions work on ctx.selection, so the menu's row has to be selected
            // before they run.
            ctx.selection = ref;
            ctx.picked = EditorContext::Picked::Object;
            if (ImGui::MenuItem("Rename")) {
                m_renaming = ref;
                m_renameText = name;
                m_bRenameOpen = true;
            }
            if (ImGui::MenuItem("Cut", "Ctrl+X"))
                CutSelection(ctx);
            if (ImGui::MenuItem("Copy", "Ctrl+C"))
                CopySelection(ctx);
            // Asks about this list's kind, although PasteAtSelection would also put the other kind
            // into its own list.
            if (ImGui::MenuItem("Paste before", "Ctrl+V", false, ctx.doc.CanPaste(kind)))
                PasteAtSelection(ctx);
            if (ImGui::MenuItem("Duplicate", "Ctrl+D"))
                DuplicateSelection(ctx);
            if (ImGui::MenuItem("Delete", "Delete"))
                DeleteSelection(ctx);
            EffectTools::LayerMenuItems(ctx, ref);
            ImGui::EndPopup();
        }
        ImGui::SameLine();
        ImGui::TextDisabled("%s", ctx.doc.ObjectKindName(ref).c_str());
        if (!layers) {
            int fileProp = ctx.FindProperty(ref, PROP_FILENAME);
            if (fileProp >= 0) {
                std::string file = ctx.doc.GetString(ref, fileProp);
                if (!file.empty() && !FileExists(file)) {
                    ImGui::SameLine();
                    ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.35f, 1.0f), "missing");
                }
            }
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    // Called after EndChild and outside the rows, so that the popups are opened and drawn under
    // the same ID stack.
    DrawRenamePopup(ctx);
    DrawDeletePopup(ctx, kind);
}

void ObjectsPanel::RenameSelection(const EditorContext& ctx)
{
    if (ctx.selection.kind != ObjectRef::Kind::Layer && ctx.selection.kind != ObjectRef::Kind::Resource)
        return;
    m_renaming = ctx.selection;
    m_renameText = ctx.doc.ObjectName(ctx.selection);
    m_bRenameOpen = true;
}

// Either list's call may take the request, as m_renaming says what to rename. The popup then
// belongs to that window, and the other list's call does not draw it.
void ObjectsPanel::DrawRenamePopup(EditorContext& ctx)
{
    if (m_bRenameOpen) {
        ImGui::OpenPopup("Rename");
        m_bRenameOpen = false;
    }
    if (ImGui::BeginPopupModal("Rename", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        bool enter = ImGui::InputText("Name", &m_renameText, ImGuiInputTextFlags_EnterReturnsTrue);
        // The button stands first in the test, so it is still submitted in the frame in which
        // Enter is pressed.
        if (ImGui::Button("OK") || enter) {
            ctx.doc.Rename(m_renaming, m_renameText);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}
