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

struct BlurWeights {
    float self;         // share of the pixel itself, 16.16, as a float
    uint32_t neighbour; // share of the neighbour(s), 0..255 for levels 0..1
};

BlurWeights WeightsFor(float level)
{
    if (!(level > 0.0f)) // negative and NaN levels blur nothing
        level = 0.0f;
    if (level > kMaxLevel)
        level = kMaxLevel;
    const float g = std::sqrt(std::sqrt(level));
    BlurWeights w;
    w.self = float((1.0 - 0.977 * double(g)) * 65536.0);
    w.neighbour = uint32_t(int32_t(g * 255));
    return w;
}

inline uint32_t ChannelAt(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

// Neighbour channel scaled by the neighbour weight, in whole units.
inline uint32_t Scaled(uint32_t p, int shift, uint32_t t) { return (ChannelAt(p, shift) * t) >> 8; }

// Self term plus a 16.16 neighbour term, back to a channel (the sum wraps as
// 32-bit unsigned arithmetic, so negative self terms of levels above 1 give 255).
inline uint32_t Blend(uint32_t own, float self, uint32_t neighbourTerm)
{
    const uint32_t s = uint32_t(int64_t(self * float(own)));
    const uint32_t v = (s + neighbourTerm) >> 16;
    return v < 255u ? v : 255u;
}

// A pixel on a ray: one inner neighbour n.
inline uint32_t RayPixel(uint32_t p, uint32_t n, const BlurWeights& w)
{
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const uint32_t term = (Scaled(n, shift, w.neighbour) * kRayWeight) & kWholeUnits;
        out |= Blend(ChannelAt(p, shift), w.self, term) << shift;
    }
    return out;
}

// A pixel off the rays: the diagonal neighbour d weighted by m (16.16) and
// the axial neighbour a weighted by 1 - m.
inline uint32_t QuadrantPixel(uint32_t p, uint32_t d, uint32_t a, uint32_t m, const BlurWeights& w)
{
    const uint32_t rest = 65536u - m;
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const uint32_t term = ((Scaled(d, shift, w.neighbour) * m) & kWholeUnits) +
                              ((Scaled(a, shift, w.neighbour) * rest) & kWholeUnits);
        out |= Blend(ChannelAt(p, shift), w.self, term) << shift;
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
void BlurQuadrant(const Frame& f, int cx, int cy, int sx, int sy, const BlurWeights& w)
{
    const int maxDx = sx > 0 ? f.width - 1 - cx : cx;
    const int maxDy = sy > 0 ? f.height - 1 - cy : cy;
    const ptrdiff_t inward = -ptrdiff_t(sy) * f.width; // one row toward the centre
    for (int dy = 1; dy <= maxDy; ++dy) {
        uint32_t* row = f.At(cx, cy + sy * dy); // the pixel on the vertical axis
        const int innerEnd = dy - 1 < maxDx ? dy - 1 : maxDx;
        for (int dx = 1; dx <= innerEnd; ++dx) {
            uint32_t* p = row + ptrdiff_t(sx) * dx;
            const uint32_t m = uint32_t((uint64_t(dx) << 16) / uint64_t(dy));
            *p = QuadrantPixel(*p, *(p + inward - sx), *(p + inward), m, w);
        }
        for (int dx = dy + 1; dx <= maxDx; ++dx) {
            uint32_t* p = row + ptrdiff_t(sx) * dx;
            const uint32_t m = uint32_t((uint64_t(dy) << 16) / uint64_t(dx));
            *p = QuadrantPixel(*p, *(p + inward - sx), *(p - sx), m, w);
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
    const BlurWeights w = WeightsFor(level);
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
