#pragma once
// Where a frame goes in a larger picture, as the player's window and a
// scaled video place it alike.
#include <SDL.h>

// Where a frame of frameW x frameH goes in a window of windowW x windowH:
// as large as fits with the frame's aspect, centred.
SDL_Rect FitFrame(int frameW, int frameH, int windowW, int windowH);
