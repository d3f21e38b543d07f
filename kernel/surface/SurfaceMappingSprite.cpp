// Rotated and zoomed sprites, drawn as two blending triangles.
#include <cmath>

#include "foundation/OmzMath.h"
#include "surface/OmzSurface.h"

// Rotates and zooms the sprite about its centre, which lands on (x, y), and blends the resulting
// rectangle as two triangles split along one diagonal.
void OMZ_Surface::DrawSprite(OMZ_Surface* sprite, bool useSpriteAlpha, float x, float y, float zoom, float angle,
                             int level, bool bilinear)
{
    if (!sprite || !sprite->pixels)
        return;
    const float cw = float(sprite->width) / 2.0f, ch = float(sprite->height) / 2.0f;
    // The outermost texel ring is left out, so bilinear sampling stays inside.
    const float u0 = 1.0f, v0 = 1.0f;
    // A 64-texel-wide sprite maps u from 1 to 62.
    const float u1 = float(sprite->width - 2), v1 = float(sprite->height - 2);
    const float ca = OMZ_Cosf(angle), sa = OMZ_Sinf(angle);
    // At zoom 1 and angle 0, u = 1 of a 64-wide sprite lands at x - 31.
    auto placeX = [&](float u, float v) { return x + zoom * ((u - cw) * ca - (v - ch) * sa); };
    auto placeY = [&](float u, float v) { return y + zoom * ((u - cw) * sa + (v - ch) * ca); };

    const int filter = bilinear ? 1 : 0;
    Mapping(sprite, placeX(u0, v0), placeY(u0, v0), placeX(u1, v0), placeY(u1, v0), placeX(u1, v1), placeY(u1, v1),
            u0, v0, u1, v0, u1, v1, filter, useSpriteAlpha, level);
    // Shares the diagonal's corners with the first triangle; covering only left < x <= right keeps
    // pixels there from blending twice.
    Mapping(sprite, placeX(u0, v0), placeY(u0, v0), placeX(u0, v1), placeY(u0, v1), placeX(u1, v1), placeY(u1, v1),
            u0, v0, u0, v1, u1, v1, filter, useSpriteAlpha, level);
}
