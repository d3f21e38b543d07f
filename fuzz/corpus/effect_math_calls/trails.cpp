// Trails: a few dots circling the frame, each leaving a fading trail. The
// trails are state kept from frame to frame: made in Create, cleared by
// Reset (before the first frame and whenever the beat jumps back), freed by
// Destroy.
#include <algorithm>

#include "OmzEffect.h"

static const OmzEffectParam kParams[] = {
    OMZ_PARAM_INT("Dots", 6, 1, 32),
    OMZ_PARAM_COLOUR("Colour", 0xffc040),
};
enum { DOTS, COLOUR };

namespace {
// Room for the largest frame: nothing is allocated per frame.
struct Trails {
    static const int kPixels = 512 * 256;
    uint32_t picture[kPixels];
};
} // namespace

static void* Create() { return new Trails(); }
static void Destroy(void* state) { delete static_cast<Trails*>(state); }
static void Reset(void* state) { std::fill_n(static_cast<Trails*>(state)->picture, Trails::kPixels, 0u); }

static void Draw(void* state, const OmzEffectFrame& frame)
{
    Trails& trails = *static_cast<Trails*>(state);
    const int pixels = frame.width * frame.height;
    if (pixels > Trails::kPixels)
        return;
    // Fade what is there: each channel halved.
    for (int i = 0; i < pixels; ++i)
        trails.picture[i] = (trails.picture[i] >> 1) & 0x7f7f7f;
    // New dots, 5 x 5 each.
    const int dots = std::min(std::max(frame.values[DOTS].i, 1), 32);
    const uint32_t colour = uint32_t(frame.values[COLOUR].i) & 0xffffff;
    for (int d = 0; d < dots; ++d) {
        const float a = frame.beat * 1.5707964f + float(d) * 6.2831853f / float(dots);
        const int cx = frame.width / 2 + int(float(frame.width) * 0.35f * OMZ_Cosf(a));
        const int cy = frame.height / 2 + int(float(frame.height) * 0.35f * OMZ_Sinf(a * 2.0f));
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x)
                if (x >= 0 && x < frame.width && y >= 0 && y < frame.height)
                    trails.picture[y * frame.width + x] = colour;
    }
    // Added onto the picture drawn so far, each channel saturated.
    uint32_t* out = frame.out->pixels;
    for (int i = 0; i < pixels; ++i) {
        const uint32_t a = out[i], b = trails.picture[i];
        uint32_t sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
            sum |= std::min(((a >> shift) & 255) + ((b >> shift) & 255), 255u) << shift;
        out[i] = sum;
    }
}

OMZ_EFFECT(OMZ_EFFECT_DRAWS, kParams, Create, Destroy, Reset, Draw);
