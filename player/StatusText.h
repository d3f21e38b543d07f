#pragma once
// A small built-in font (3 x 5 cells, upper case, digits and common signs)
// for the player's status line, drawn straight into an SDL surface. Lower
// case letters are shown in upper case; other characters as blanks.
#include <string>

struct SDL_Surface;

// Width in pixels of text drawn at that scale.
int StatusTextWidth(const std::string& text, int scale);
// Draws text with its top left corner at (x, y) on a dark band; pixels out of
// the surface are clipped. colour is 0x00RRGGBB.
void DrawStatusText(SDL_Surface* target, int x, int y, const std::string& text, int scale, unsigned colour);
