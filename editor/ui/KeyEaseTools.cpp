/*
 * Sets, steps through and displays the eases of the selected keys. The menu and the cycling both
 * end in Set, which hands the whole selection to the document and puts the outcome in the status.
 * Nothing is stored here between frames: the selection lives in the context and whether the popup
 * is open in ImGui.
 */
#include "KeyEaseTools.h"

#include <string>

#include <imgui.h>

#include "CountText.h"
#include "EditorContext.h"
#include "UiProbe.h"

namespace {
// OpenMenu and DrawMenu must use the same text, and be called in the same window, for ImGui to see
// one popup.
const char* const kMenu = "key menu";
// Both the order of the menu's items and the round that Next goes through.
const OMZ_KeyEase kOrder[] = {OMZ_KeyEase::None, OMZ_KeyEase::Step, OMZ_KeyEase::Linear, OMZ_KeyEase::Smooth,
                              OMZ_KeyEase::Ramp};
} // namespace

const char* KeyEaseTools::Name(OMZ_KeyEase ease)
{
    switch (ease) {
    case OMZ_KeyEase::Step:
        return "Step";
    case OMZ_KeyEase::Linear:
        return "Linear";
    case OMZ_KeyEase::Smooth:
        return "Smooth";
    case OMZ_KeyEase::Ramp:
        return "Ramp";
    default:
        return "Property's default";
    }
}

// The remainder wraps the end round: Ramp has index 4, and (4 + 1) % 5 leads to None. An ease not
// in the list also gives None.
OMZ_KeyEase KeyEaseTools::Next(OMZ_KeyEase ease)
{
    const int n = static_cast<int>(sizeof kOrder / sizeof kOrder[0]);
    for (int i = 0; i < n; ++i)
        if (kOrder[i] == ease)
            return kOrder[(i + 1) % n];
    return OMZ_KeyEase::None;
}

// The document says how many keys took the ease, so a mixed selection reports only those and a
// count of 0 gets its own message.
void KeyEaseTools::Set(EditorContext& ctx, OMZ_KeyEase ease)
{
    if (ctx.keys.empty()) {
        ctx.status = "no key selected: select keys in the timeline to give them an ease";
        return;
    }
    const int n = ctx.doc.SetKeyEase(ctx.keys, ease);
    if (n == 0)
        ctx.status = "no ease set: only keys of decimal-number properties take one";
    else
        ctx.status = CountText(n, "key") + ": ease " + Name(ease);
}

// Applies one ease to the whole selection, so keys with different eases agree after the first
// step. If the first float key is Linear, all go to Smooth.
void KeyEaseTools::Cycle(EditorContext& ctx)
{
    // The first key that can take an ease decides where the round goes on.
    for (const KeyRef& key : ctx.keys) {
        PropInfo info;
        OMZ_KeyEase ease;
        if (ctx.doc.Property(key.obj, key.prop, info) && info.kind == PropKind::Float && ctx.doc.KeyEase(key, ease)) {
            Set(ctx, Next(ease));
            return;
        }
    }
    // Reached when no selected key can take an ease, or none is selected; Set then puts the reason
    // in the status.
    Set(ctx, OMZ_KeyEase::Step);
}

void KeyEaseTools::OpenMenu() { ImGui::OpenPopup(kMenu); }

void KeyEaseTools::DrawMenu(EditorContext& ctx)
{
    if (!ImGui::BeginPopup(kMenu))
        return;
    // The ease the selected keys share, checked.
    bool shared = false;
    // Keys that cannot take an ease are passed over, so they do not stop the others from sharing
    // one.
    OMZ_KeyEase common = OMZ_KeyEase::None;
    for (const KeyRef& key : ctx.keys) {
        OMZ_KeyEase ease;
        PropInfo info;
        if (!ctx.doc.Property(key.obj, key.prop, info) || info.kind != PropKind::Float || !ctx.doc.KeyEase(key, ease))
            continue;
        if (!shared) {
            common = ease;
            shared = true;
        } else if (ease != common) {
            // Leaving the loop matters here: with shared false again, the next key would be taken
            // as the first and its ease wrongly checked.
            shared = false;
            break;
        }
    }
    const bool open = ImGui::BeginMenu("Ease");
    // Noted whether or not the submenu is open, and before its items are drawn, while the last
    // item is still the "Ease" entry.
    UiProbe::Item("keymenu:Ease");
    if (open) {
        for (OMZ_KeyEase ease : kOrder) {
            // With mixed eases, or no key that takes one, shared is false and no entry is checked.
            if (ImGui::MenuItem(Name(ease), nullptr, shared && ease == common))
                Set(ctx, ease);
            UiProbe::Item(std::string("ease:") + Name(ease));
        }
        ImGui::Separator();
        ImGui::TextDisabled("Shift+I: the next ease");
        ImGui::EndMenu();
    }
    ImGui::EndPopup();
}

// A key that uses its property's default gets no mark, so a mark always means an ease of its own.
void KeyEaseTools::DrawMark(ImDrawList* draw, const ImVec2& centre, float r, OMZ_KeyEase ease)
{
    if (ease == OMZ_KeyEase::None)
        return;
    // Under the diamond: a flat bar for a step, a slash for linear, a dot
    // for smooth, a little wedge for a ramp.
    const ImU32 colour = IM_COL32(120, 230, 160, 255);
    // Two pixels below the diamond's lower tip: a centre at 100 with radius 5 puts the mark at
    // 107.
    const float y = centre.y + r + 2.0f;
    switch (ease) {
    case OMZ_KeyEase::Step:
        draw->AddLine(ImVec2(centre.x - r, y), ImVec2(centre.x + r, y), colour, 2.0f);
        break;
    case OMZ_KeyEase::Linear:
        draw->AddLine(ImVec2(centre.x - r, y + 1.5f), ImVec2(centre.x + r, y - 1.5f), colour, 2.0f);
        break;
    case OMZ_KeyEase::Smooth:
        draw->AddCircleFilled(ImVec2(centre.x, y), 2.5f, colour);
        break;
    default:
        draw->AddTriangleFilled(ImVec2(centre.x - r, y + 2.0f), ImVec2(centre.x + r, y + 2.0f),
                                ImVec2(centre.x + r, y - 2.0f), colour);
        break;
    }
}
