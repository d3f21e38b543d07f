#pragma once
// Whether a window program can show anything. Without an X or Wayland
// display SDL falls back to drivers that draw nowhere (offscreen, dummy), and
// a program would then run unseen until killed; hosts check first and say
// so. A video driver named in SDL_VIDEODRIVER is the user's explicit choice
// and always passes.
#include <string>

// Empty when a display (or an explicit SDL_VIDEODRIVER) is there; otherwise
// the reason, "no display: DISPLAY and WAYLAND_DISPLAY are not set".
std::string MissingDisplayReason();
