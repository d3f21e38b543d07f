// Ripple: filters the picture drawn so far, shifting each row sideways along
// a sine wave that travels with the beat.
//
// A filter (OMZ_EFFECT_FILTERS) reads frame.in and writes every pixel of
// frame.out; the demo then shows frame.out.
#include "OmzEffect.h"

static const OmzEffectParam kParams[] = {
    OMZ_PARAM_FLOAT("Amplitude", 8.0, 0.0, 64.0), // pixels
    OMZ_PARAM_FLOAT("Waves", 3.0, 0.0, 16.0),     // over the frame's height
};
enum { AMPLITUDE, WAVES };

static void Draw(void*, const OmzEffectFrame& frame)
{
    const float amplitude = frame.values[AMPLITUDE].f;
    const float step = frame.values[WAVES].f * 6.2831853f / float(frame.height);
    const float phase = frame.beat * 3.1415927f;
    const uint32_t* in = frame.in->pixels;
    uint32_t* out = frame.out->pixels;
    for (int y = 0; y < frame.height; ++y) {
        // One sine a row (the kernel's, for the same bits everywhere).
        const int shift = int(amplitude * OMZ_Sinf(float(y) * step + phase));
        const uint32_t* row = in + y * frame.width;
        for (int x = 0; x < frame.width; ++x) {
            int from = x + shift;
            from = from < 0 ? 0 : from >= frame.width ? frame.width - 1 : from;
            out[y * frame.width + x] = row[from];
        }
    }
}

OMZ_EFFECT(OMZ_EFFECT_FILTERS, kParams, nullptr, nullptr, nullptr, Draw);
