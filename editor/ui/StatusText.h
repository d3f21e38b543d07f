#pragma once
// The status message at the right of the menu bar: cut with an ellipsis to
// the room left before the window's edge, the whole message in a tooltip.
#include <string>

// Draws text at the cursor of the current line (the menu bar's).
void DrawStatusText(const std::string& text);
