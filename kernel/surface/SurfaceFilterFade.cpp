// Fade: this = a cross-fade of two surfaces of this surface's size.
#include "surface/OmzSurface.h"
#include "surface/PointRules.h"

#include <cstddef>
#include <cstdint>

namespace {

// Truncation toward zero of t * 256, saturating; NaN gives 0.
inline int32_t FadeWeight(float t)
{
    const float k = t * 256;
    if (!(k == k))
        return 0;
    if (k >= 2147483647.0f)
        return INT32_MAX;
    if (k <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(k);
}

inline int64_t ClampChannel(int64_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

// Weights below 0 or above 256 (t outside 0..1): per channel in 64 bits,
// clamped to 0..255.
void FadeGeneral(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, int64_t k)
{
    const int64_t ka = 255 - k;
    for (int i = 0; i < n; ++i) {
        uint32_t p = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const int64_t ca = (a[i] >> shift) & 0xFFu, cb = (b[i] >> shift) & 0xFFu;
            p |= uint32_t(ClampChannel((ka * ca + k * cb) >> 8)) << shift;
        }
        out[i] = p;
    }
}

} // namespace

void OMZ_Surface::Fade(OMZ_Surface* a, OMZ_Surface* b, float t)
{
    if (!a || !b || a->width != width || a->height != height || b->width != width || b->height != height)
        return;
    const int n = PixelCount();
    if (n == 0 || a->PixelCount() != n || b->PixelCount() != n)
        return;
    const int32_t k = FadeWeight(t);
    if (k >= 0 && k <= 255)
        omzpoint::Combine(pixels, a->pixels, b->pixels, n, omzpoint::MixWeighted{uint32_t(k)});
    else if (k == 256)
        omzpoint::Combine(pixels, a->pixels, b->pixels, n, omzpoint::MixFull{});
    else
        FadeGeneral(pixels, a->pixels, b->pixels, n, k);
}
