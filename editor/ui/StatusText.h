#pragma once
// The status message at the right of the menu bar: cut with an ellipsis to
// the room left before the window's edge, the whole message in a tooltip.
#include <string>

// Draws text on the current line (the menu bar's) from x, or after what is
// already drawn there when that reaches further.
void DrawStatusText(const std::string& text, float x);
