/*
 * Takes the window's full width and falls back to its full height when the picture would be too
 * tall: 1920 x 1080 in 1000 x 1000 becomes 1000 x 562 at (0, 219).
 */
#include "FrameFit.h"

#include <cstdint>

SDL_Rect FitFrame(int frameW, int frameH, int windowW, int windowH)
{
    if (frameW <= 0 || frameH <= 0 || windowW <= 0 || windowH <= 0)
        return SDL_Rect{0, 0, 0, 0};
    int w = windowW, h = int(int64_t(windowW) * frameH / frameW);
    if (h > windowH) {
        h = windowH;
        w = int(int64_t(windowH) * frameW / frameH);
    }
    return SDL_Rect{(windowW - w) / 2, (windowH - h) / 2, w, h};
}
