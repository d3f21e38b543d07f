// Rings: coloured rings moving out from the centre of the frame, drawn from
// nothing, with a picture tiled through them.
//
// Parameters: "Speed" (rings a beat, roughly), "Scale" (ring density) and
// "Picture" (the name of an image resource; none: the rings alone).
#include "OmzEffect.h"

static const OmzEffectParam kParams[] = {
    OMZ_PARAM_FLOAT("Speed", 1.0, 0.0, 8.0),
    OMZ_PARAM_FLOAT("Scale", 1.0, 0.25, 4.0),
    OMZ_PARAM_IMAGE("Picture"),
};
enum { SPEED, SCALE, PICTURE };

static void Draw(void*, const OmzEffectFrame& frame)
{
    // Whole numbers per frame, so the loop below is integer arithmetic.
    const int s = int(frame.values[SCALE].f * 16.0f);
    const int t = int(frame.beat * frame.values[SPEED].f * 32.0f);
    const OmzEffectImage& picture = frame.values[PICTURE].image;
    uint32_t* out = frame.out->pixels;
    for (int y = 0; y < frame.height; ++y) {
        const int dy = y - frame.height / 2;
        for (int x = 0; x < frame.width; ++x) {
            const int dx = x - frame.width / 2;
            const int ring = (((dx * dx + dy * dy) * s) >> 10) - t;
            const uint32_t r = uint32_t(ring) & 255;
            const uint32_t g = uint32_t(((x * s) >> 4) ^ ((y * s) >> 4)) & 255;
            const uint32_t b = uint32_t(ring * 2 + x) & 255;
            uint32_t colour = r << 16 | g << 8 | b;
            if (picture.pixels) {
                // Half the rings, half the picture.
                const uint32_t p = picture.pixels[(y % picture.height) * picture.width + x % picture.width];
                colour = ((colour >> 1) & 0x7f7f7f) + ((p >> 1) & 0x7f7f7f);
            }
            out[y * frame.width + x] = colour;
        }
    }
}

OMZ_EFFECT(OMZ_EFFECT_DRAWS, kParams, nullptr, nullptr, nullptr, Draw);
