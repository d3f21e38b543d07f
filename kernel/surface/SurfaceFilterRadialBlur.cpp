// RadialBlur: an in-place zoom blur that smears light outward along rays
// from a centre. Every pixel is rebuilt from a small share of itself plus a
// share of its already rebuilt neighbour(s) one step closer to the centre, so
// the pass runs outward: first the eight rays (axes and diagonals), then the
// four quadrants, each row by row away from the centre row.
#include "surface/OmzSurface.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Above this level the weights stop growing; it keeps every 32-bit term of
// the blend in range (the demos use levels 0..1).
const float kMaxLevel = 65536.0f;

// The neighbour terms are 16.16 values whose fraction is dropped.
const uint32_t kWholeUnits = 0xFFFF0000u;
// A single neighbour's 16.16 weight: just under one.
const uint32_t kRayWeight = 65278u;

// The blend of one level as tables over channel values 0..255: the self
// term, the neighbour channel scaled by the neighbour weight, and the whole
// 16.16 term of a single ray neighbour.
struct BlurWeights {
    uint32_t self[256];
    uint32_t scaled[256];
    uint32_t rayTerm[256];
};

void WeightsFor(float level, BlurWeights& w)
{
    if (!(level > 0.0f)) // negative and NaN levels blur nothing
        level = 0.0f;
    if (level > kMaxLevel)
        level = kMaxLevel;
    const float g = std::sqrt(std::sqrt(level));
    const float self = float((1.0 - 0.977 * double(g)) * 65536.0);
    const uint32_t t = uint32_t(int32_t(g * 255));
    for (uint32_t c = 0; c < 256; ++c) {
        // Levels above 1 give negative self terms; they wrap as 32-bit
        // unsigned values, which saturates their channels to 255.
        w.self[c] = uint32_t(int64_t(self * float(c)));
        w.scaled[c] = (c * t) >> 8;
        w.rayTerm[c] = (w.scaled[c] * kRayWeight) & kWholeUnits;
    }
}

inline uint32_t ChannelAt(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

// Self term plus a 16.16 neighbour term, back to a channel.
inline uint32_t Blend(uint32_t selfTerm, uint32_t neighbourTerm)
{
    const uint32_t v = (selfTerm + neighbourTerm) >> 16;
    return v < 255u ? v : 255u;
}

// A pixel on a ray: one inner neighbour n.
inline uint32_t RayPixel(uint32_t p, uint32_t n, const BlurWeights& w)
{
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8)
        out |= Blend(w.self[ChannelAt(p, shift)], w.rayTerm[ChannelAt(n, shift)]) << shift;
    return out;
}

// A pixel off the rays: the diagonal neighbour d weighted by m (16.16) and
// the axial neighbour a weighted by 1 - m.
inline uint32_t QuadrantPixel(uint32_t p, uint32_t d, uint32_t a, uint32_t m, const BlurWeights& w)
{
    const uint32_t rest = 65536u - m;
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const uint32_t term = ((w.scaled[ChannelAt(d, shift)] * m) & kWholeUnits) +
                              ((w.scaled[ChannelAt(a, shift)] * rest) & kWholeUnits);
        out |= Blend(w.self[ChannelAt(p, shift)], term) << shift;
    }
    return out;
}

struct Frame {
    uint32_t* pixels;
    int width, height;
    uint32_t* At(int x, int y) const { return pixels + (ptrdiff_t(y) * width + x); }
};

// One ray from the centre in direction (sx, sy), to the frame edge.
void BlurRay(const Frame& f, int cx, int cy, int sx, int sy, const BlurWeights& w)
{
    int x = cx + sx, y = cy + sy;
    const ptrdiff_t step = ptrdiff_t(sy) * f.width + sx;
    while (x >= 0 && x < f.width && y >= 0 && y < f.height) {
        uint32_t* p = f.At(x, y);
        *p = RayPixel(*p, *(p - step), w);
        x += sx;
        y += sy;
    }
}

// One quadrant: rows moving away from the centre row (direction sy), each
// row first between the vertical axis and the diagonal, then beyond it,
// moving away from the centre column (direction sx).
// (num << 16) / den, for 0 < num < den: 32-bit division on frames whose
// distances fit in 16 bits, which is far cheaper than a 64-bit one.
inline uint32_t Ratio16(uint32_t num, uint32_t den)
{
    if (num < 65536u)
        return (num << 16) / den;
    return uint32_t((uint64_t(num) << 16) / den);
}

void BlurQuadrant(const Frame& f, int cx, int cy, int sx, int sy, const BlurWeights& w)
{
    const int maxDx = sx > 0 ? f.width - 1 - cx : cx;
    const int maxDy = sy > 0 ? f.height - 1 - cy : cy;
    const ptrdiff_t inward = -ptrdiff_t(sy) * f.width; // one row toward the centre
    for (int dy = 1; dy <= maxDy; ++dy) {
        uint32_t* row = f.At(cx, cy + sy * dy); // the pixel on the vertical axis
        const int innerEnd = dy - 1 < maxDx ? dy - 1 : maxDx;
        // Between the axis and the diagonal m = (dx << 16) / dy, stepped
        // exactly as a quotient and remainder.
        const uint32_t stepQuot = 65536u / uint32_t(dy), stepRem = 65536u % uint32_t(dy);
        uint32_t m = 0, rem = 0;
        for (int dx = 1; dx <= innerEnd; ++dx) {
            m += stepQuot;
            rem += stepRem;
            if (rem >= uint32_t(dy)) {
                rem -= uint32_t(dy);
                ++m;
            }
            uint32_t* p = row + ptrdiff_t(sx) * dx;
            *p = QuadrantPixel(*p, *(p + inward - sx), *(p + inward), m, w);
        }
        for (int dx = dy + 1; dx <= maxDx; ++dx) {
            uint32_t* p = row + ptrdiff_t(sx) * dx;
            *p = QuadrantPixel(*p, *(p + inward - sx), *(p - sx), Ratio16(uint32_t(dy), uint32_t(dx)), w);
        }
    }
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

void OMZ_Surface::RadialBlur(int cx, int cy, float level)
{
    if (PixelCount() == 0)
        return;
    // The centre keeps two pixels of margin to the edges; on surfaces too
    // small for that it still lies on the surface.
    cx = Clamp(Clamp(cx, 2, width - 2), 0, width - 1);
    cy = Clamp(Clamp(cy, 2, height - 2), 0, height - 1);
    BlurWeights w;
    WeightsFor(level, w);
    const Frame f{pixels, width, height};

    BlurRay(f, cx, cy, 1, 1, w);
    BlurRay(f, cx, cy, 1, -1, w);
    BlurRay(f, cx, cy, 0, -1, w);
    BlurRay(f, cx, cy, -1, -1, w);
    BlurRay(f, cx, cy, -1, 0, w);
    BlurRay(f, cx, cy, 1, 0, w);
    BlurRay(f, cx, cy, -1, 1, w);
    BlurRay(f, cx, cy, 0, 1, w);

    BlurQuadrant(f, cx, cy, 1, 1, w);
    BlurQuadrant(f, cx, cy, -1, 1, w);
    BlurQuadrant(f, cx, cy, 1, -1, w);
    BlurQuadrant(f, cx, cy, -1, -1, w);
}
