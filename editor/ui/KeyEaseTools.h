#pragma once
// The selected keys' own eases: the "Ease" submenu of a key's context menu
// in the timeline, Shift+I to go through them, and the mark of a key that
// has one. Each change is one undo step; only keys of float properties take
// an ease, and the status line says how many did.
#include "anim/OmzKey.h"

struct EditorContext;
struct ImDrawList;
struct ImVec2;

namespace KeyEaseTools {
// "Property's default", "Step", "Linear", "Smooth", "Ramp".
const char* Name(OMZ_KeyEase ease);
// The ease after this one in the order above, round again after Ramp.
OMZ_KeyEase Next(OMZ_KeyEase ease);
void Set(EditorContext& ctx, OMZ_KeyEase ease);
// The selected keys all take the ease after the first float key's.
void Cycle(EditorContext& ctx);
// Opens the context menu for the selected keys (the caller selects first).
void OpenMenu();
// The context menu, every frame, in the window that opened it.
void DrawMenu(EditorContext& ctx);
// A key drawn at centre with radius r that has its own ease gets a tick
// under it, its shape telling the ease.
void DrawMark(ImDrawList* draw, const ImVec2& centre, float r, OMZ_KeyEase ease);
} // namespace KeyEaseTools
