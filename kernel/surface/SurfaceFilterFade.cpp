// Fade: this = a cross-fade of two surfaces of this surface's size.
#include "surface/OmzSurface.h"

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

// Weights 0..255 keep every channel sum below 2^16, so red and blue are
// blended together in one 32-bit word and green in another.
void FadeInRange(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t k)
{
    const uint32_t ka = 255u - k;
    for (int i = 0; i < n; ++i) {
        const uint32_t pa = a[i], pb = b[i];
        const uint32_t rb = ((pa & 0xFF00FFu) * ka + (pb & 0xFF00FFu) * k) >> 8;
        const uint32_t g = ((pa & 0xFF00u) * ka + (pb & 0xFF00u) * k) >> 8;
        out[i] = (rb & 0xFF00FFu) | (g & 0xFF00u);
    }
}

inline int64_t ClampChannel(int64_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

// Any other weight: per channel in 64 bits, clamped to 0..255.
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
        FadeInRange(pixels, a->pixels, b->pixels, n, uint32_t(k));
    else
        FadeGeneral(pixels, a->pixels, b->pixels, n, k);
}
