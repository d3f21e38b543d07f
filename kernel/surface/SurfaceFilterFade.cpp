// Fade: this = a cross-fade of two surfaces of this surface's size.
#include "surface/OmzSurface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Weights 0..255 keep every channel sum below 2^16, so each byte is blended
// in 16-bit arithmetic and nothing needs clamping. The pixels go through small
// local blocks of bytes so that the loop vectorises whatever surfaces the
// caller passes (the target may be one of the two sources).
void FadeInRange(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t k)
{
    const uint16_t kb = uint16_t(k), ka = uint16_t(255u - k);
    const int kBlock = 256;
    uint8_t pa[4 * kBlock], pb[4 * kBlock], mixed[4 * kBlock];
    uint32_t pixels[kBlock];
    for (int start = 0; start < n; start += kBlock) {
        const int count = n - start < kBlock ? n - start : kBlock;
        const size_t bytes = size_t(count) * sizeof(uint32_t);
        std::memcpy(pa, a + start, bytes);
        std::memcpy(pb, b + start, bytes);
        for (size_t i = 0; i < bytes; ++i)
            mixed[i] = uint8_t(uint16_t(pa[i] * ka + pb[i] * kb) >> 8);
        std::memcpy(pixels, mixed, bytes);
        for (int i = 0; i < count; ++i)
            pixels[i] &= 0x00FFFFFFu; // the top byte is always zero
        std::memcpy(out + start, pixels, bytes);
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
