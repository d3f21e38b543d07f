// RadialBlur: an in-place zoom blur that smears light outward along rays
// from a centre. Every pixel is rebuilt from a small share of itself plus a
// share of its already rebuilt neighbour(s) one step closer to the centre, so
// the pass runs outward: first the eight rays (axes and diagonals), then the
// four quadrants, each row by row away from the centre row. The quadrants
// run several pixels per vector (AVX2 or plain, chosen at run time), with the
// same results as the pixel-by-pixel pass kept for frames too large for them.
#include "foundation/OmzCpu.h"
#include "surface/LaneVectors.h"
#include "surface/OmzSurface.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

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
    float selfWeight;
    uint32_t neighbourWeight;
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
    w.selfWeight = self;
    w.neighbourWeight = t;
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

// The same quadrant pass with several pixels per vector. Between the axis
// and the diagonal a pixel needs only the row before it, so each row runs
// along x. Beyond the diagonal a pixel needs only the column before it, so a
// band of rows runs along x together, one row per lane, through tiles
// turned on their side. Ratios are taken in double precision as a * (1 / b)
// nudged up by 2^-20: for a < 2^28 and b < 2^16 that floors to a / b exactly
// (the product's error stays below 2^-24, a fraction's distance to the next
// integer is at least 2^-16).
std::vector<double> sReciprocals;

template <class V>
struct BlurLanes {
    typedef typename omz_lanes::LaneTypes<V>::U U;
    typedef typename omz_lanes::LaneTypes<V>::F F;

    static OMZ_LANES_INLINE U Channel(U p, int shift) { return (p >> shift) & 0xFFu; }

    // Self term, diagonal share m and axial share 1 - m, per channel.
    static OMZ_LANES_INLINE V Pixel(V pv, V dv, V av, V mv, const BlurWeights& w)
    {
        const U p = U(pv), d = U(dv), a = U(av), m = U(mv);
        const U rest = 65536u - m;
        const F selfWeight = F{} + w.selfWeight;
        const uint32_t t = w.neighbourWeight;
        U out = U{};
        for (int shift = 16; shift >= 0; shift -= 8) {
            const U self = U(__builtin_convertvector(__builtin_convertvector(Channel(p, shift), F) * selfWeight, V));
            const U term = ((((Channel(d, shift) * t) >> 8) * m) & 0xFFFF0000u) +
                           ((((Channel(a, shift) * t) >> 8) * rest) & 0xFFFF0000u);
            const U v = (self + term) >> 16;
            const U over = U(v > 255u);
            out |= ((v & ~over) | (over & 255u)) << shift;
        }
        return V(out);
    }

    // floor((num << 16) / den) per lane, den given as its reciprocal.
    static OMZ_LANES_INLINE V Ratio(V num, double reciprocal);
};

template <>
OMZ_LANES_INLINE omz_lanes::Vec8 BlurLanes<omz_lanes::Vec8>::Ratio(omz_lanes::Vec8 num, double reciprocal)
{
    typedef double D4 __attribute__((vector_size(32)));
    const omz_lanes::Vec4 lo = __builtin_shufflevector(num, num, 0, 1, 2, 3);
    const omz_lanes::Vec4 hi = __builtin_shufflevector(num, num, 4, 5, 6, 7);
    const D4 scale = D4{} + reciprocal * 65536.0, nudge = D4{} + 1.0 / 1048576.0;
    const omz_lanes::Vec4 qlo = __builtin_convertvector(__builtin_convertvector(lo, D4) * scale + nudge, omz_lanes::Vec4);
    const omz_lanes::Vec4 qhi = __builtin_convertvector(__builtin_convertvector(hi, D4) * scale + nudge, omz_lanes::Vec4);
    return __builtin_shufflevector(qlo, qhi, 0, 1, 2, 3, 4, 5, 6, 7);
}
template <>
OMZ_LANES_INLINE omz_lanes::Vec4 BlurLanes<omz_lanes::Vec4>::Ratio(omz_lanes::Vec4 num, double reciprocal)
{
    typedef double D4 __attribute__((vector_size(32)));
    const D4 scale = D4{} + reciprocal * 65536.0, nudge = D4{} + 1.0 / 1048576.0;
    return __builtin_convertvector(__builtin_convertvector(num, D4) * scale + nudge, omz_lanes::Vec4);
}

template <class V>
OMZ_LANES_INLINE void BlurQuadrantLanes(const Frame& f, int cx, int cy, int sx, int sy, const BlurWeights& w)
{
    using namespace omz_lanes;
    typedef BlurLanes<V> L;
    const int kLanes = LanesOf<V>();
    const int maxDx = sx > 0 ? f.width - 1 - cx : cx;
    const int maxDy = sy > 0 ? f.height - 1 - cy : cy;
    const ptrdiff_t inward = -ptrdiff_t(sy) * f.width;
    const double* const inv = sReciprocals.data();

    // Between the axis and the diagonal, row by row, x ascending in memory.
    for (int dy = 1; dy <= maxDy; ++dy) {
        uint32_t* row = f.At(cx, cy + sy * dy);
        const int innerEnd = dy - 1 < maxDx ? dy - 1 : maxDx;
        int done = 0;
        for (; done + kLanes <= innerEnd; done += kLanes) {
            // Pixels dx = done + 1 .. done + kLanes, lowest address first.
            const int lowDx = sx > 0 ? done + 1 : done + kLanes;
            uint32_t* p = row + ptrdiff_t(sx) * lowDx;
            const V dx = sx > 0 ? Splat<V>(lowDx) + Iota<V>() : Splat<V>(lowDx) - Iota<V>();
            const V m = L::Ratio(dx, inv[dy]);
            Store(p, L::Pixel(Load<V>(p), Load<V>(p + inward - sx), Load<V>(p + inward), m, w));
        }
        for (int dx = done + 1; dx <= innerEnd; ++dx) {
            uint32_t* p = row + ptrdiff_t(sx) * dx;
            *p = QuadrantPixel(*p, *(p + inward - sx), *(p + inward), (uint32_t(dx) << 16) / uint32_t(dy), w);
        }
    }

    // Beyond the diagonal: bands of kLanes rows.
    int dy0 = 1;
    for (; dy0 + kLanes - 1 <= maxDy; dy0 += kLanes) {
        uint32_t* rows[kMaxLanes];
        for (int k = 0; k < kLanes; ++k)
            rows[k] = f.At(cx, cy + sy * (dy0 + k));
        const uint32_t* above = rows[0] + inward; // row dy0 - 1, finished
        // The corner where the band meets the diagonal, pixel by pixel.
        const int cornerEnd = dy0 + kLanes - 1 < maxDx ? dy0 + kLanes - 1 : maxDx;
        for (int dx = dy0 + 1; dx <= cornerEnd; ++dx)
            for (int k = 0; k < kLanes && dy0 + k < dx; ++k) {
                uint32_t* p = rows[k] + ptrdiff_t(sx) * dx;
                *p = QuadrantPixel(*p, *(p + inward - sx), *(p - sx), Ratio16(uint32_t(dy0 + k), uint32_t(dx)), w);
            }
        if (dy0 + kLanes > maxDx)
            continue;
        const V dyLanes = Splat<V>(dy0) + Iota<V>();
        // The column before the first full one.
        int32_t gathered[kMaxLanes];
        for (int k = 0; k < kLanes; ++k)
            gathered[k] = int32_t(rows[k][ptrdiff_t(sx) * (dy0 + kLanes - 1)]);
        V prev = Load<V>(gathered);
        auto column = [&](int dx, V p) {
            const V d = ShiftIn(prev, int32_t(above[ptrdiff_t(sx) * (dx - 1)]));
            prev = L::Pixel(p, d, prev, L::Ratio(dyLanes, inv[dx]), w);
            return prev;
        };
        int dx = dy0 + kLanes;
        for (; dx + kLanes - 1 <= maxDx; dx += kLanes) {
            // A tile of kLanes columns, turned so that each vector is a column.
            V tile[kMaxLanes];
            const ptrdiff_t low = sx > 0 ? dx : -ptrdiff_t(dx + kLanes - 1);
            for (int k = 0; k < kLanes; ++k)
                tile[k] = sx > 0 ? Load<V>(rows[k] + low) : Reverse(Load<V>(rows[k] + low));
            Transpose(tile);
            for (int j = 0; j < kLanes; ++j)
                tile[j] = column(dx + j, tile[j]);
            Transpose(tile);
            for (int k = 0; k < kLanes; ++k)
                Store(rows[k] + low, sx > 0 ? tile[k] : Reverse(tile[k]));
        }
        for (; dx <= maxDx; ++dx) {
            for (int k = 0; k < kLanes; ++k)
                gathered[k] = int32_t(rows[k][ptrdiff_t(sx) * dx]);
            Store(gathered, column(dx, Load<V>(gathered)));
            for (int k = 0; k < kLanes; ++k)
                rows[k][ptrdiff_t(sx) * dx] = uint32_t(gathered[k]);
        }
    }
    // The last rows, pixel by pixel.
    for (int dy = dy0; dy <= maxDy; ++dy) {
        uint32_t* row = f.At(cx, cy + sy * dy);
        for (int dx = dy + 1; dx <= maxDx; ++dx) {
            uint32_t* p = row + ptrdiff_t(sx) * dx;
            *p = QuadrantPixel(*p, *(p + inward - sx), *(p - sx), Ratio16(uint32_t(dy), uint32_t(dx)), w);
        }
    }
}

template <class V>
OMZ_LANES_INLINE void BlurQuadrantsLanes(const Frame& f, int cx, int cy, const BlurWeights& w)
{
    const int most = f.width > f.height ? f.width : f.height;
    if (sReciprocals.size() < size_t(most) + 1)
        sReciprocals.resize(size_t(most) + 1);
    for (int i = 1; i <= most; ++i)
        sReciprocals[size_t(i)] = 1.0 / double(i);
    BlurQuadrantLanes<V>(f, cx, cy, 1, 1, w);
    BlurQuadrantLanes<V>(f, cx, cy, -1, 1, w);
    BlurQuadrantLanes<V>(f, cx, cy, 1, -1, w);
    BlurQuadrantLanes<V>(f, cx, cy, -1, -1, w);
}

void BlurQuadrantsPlain(const Frame& f, int cx, int cy, const BlurWeights& w)
{
    BlurQuadrantsLanes<omz_lanes::Vec4>(f, cx, cy, w);
}

__attribute__((target("avx2"))) void BlurQuadrantsAvx2(const Frame& f, int cx, int cy, const BlurWeights& w)
{
    BlurQuadrantsLanes<omz_lanes::Vec8>(f, cx, cy, w);
}

// Distances up to this many pixels keep every ratio's numerator below 2^28.
const int kLaneFrameLimit = 4096;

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

    // The quadrants read only the rays and themselves, so their order does
    // not matter.
    if (width > kLaneFrameLimit || height > kLaneFrameLimit) {
        BlurQuadrant(f, cx, cy, 1, 1, w);
        BlurQuadrant(f, cx, cy, -1, 1, w);
        BlurQuadrant(f, cx, cy, 1, -1, w);
        BlurQuadrant(f, cx, cy, -1, -1, w);
    } else if (OMZ_CpuHasAvx2()) {
        BlurQuadrantsAvx2(f, cx, cy, w);
    } else {
        BlurQuadrantsPlain(f, cx, cy, w);
    }
}
