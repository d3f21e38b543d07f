// Lines with sub-pixel end points: LineSub stores a colour along a one-pixel
// line, LineAntialias adds a grey line five pixels wide across its minor axis.
// Both step along the major axis one whole pixel at a time with the minor
// coordinate in 16.16 fixed point, starting from the rounded first end point.
#include "surface/OmzSurface.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// End points beyond this distance from the origin (or not numbers at all)
// draw nothing; the limit keeps every 16.16 value of the walk in 64 bits.
const float kMaxCoordinate = 1099511627776.0f; // 2^40

inline bool Drawable(float v) { return v > -kMaxCoordinate && v < kMaxCoordinate; }

// A line's walk: for major = first .. last, minor = m >> 16, m += slope.
struct SubPixelWalk {
    bool xMajor;
    int64_t first, last; // major coordinates, both included
    int64_t m;           // 16.16 minor coordinate at `first`, half a pixel added
    int64_t slope;       // 16.16 minor step per major step

    int64_t MinorAt(int64_t major) const { return m + (major - first) * slope; }
};

bool SetUpWalk(float x1, float y1, float x2, float y2, SubPixelWalk& w)
{
    if (!Drawable(x1) || !Drawable(y1) || !Drawable(x2) || !Drawable(y2))
        return false;
    w.xMajor = std::fabs(y1 - y2) < std::fabs(x1 - x2);
    // Work as if x-major: a is the major axis, b the minor one.
    float a1 = x1, b1 = y1, a2 = x2, b2 = y2;
    if (!w.xMajor) {
        a1 = y1;
        b1 = x1;
        a2 = y2;
        b2 = x2;
    }
    if (a1 > a2) {
        float t = a1;
        a1 = a2;
        a2 = t;
        t = b1;
        b1 = b2;
        b2 = t;
    }
    // A single point (a y-major line with a1 == a2) has no slope.
    const float slope = a2 > a1 ? (b2 - b1) * 65536 / (a2 - a1) : 0.0f;
    w.slope = int64_t(slope);
    w.first = int64_t(double(a1) + 0.5);
    w.last = int64_t(double(a2) + 0.5);
    w.m = int64_t(b1 * 65536 - (a1 - float(w.first)) * float(w.slope)) + 0x8000;
    return true;
}

inline int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }
inline int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }

// The major coordinates of the walk within [lo, hi]; false when none.
bool ClipMajor(const SubPixelWalk& w, int64_t lo, int64_t hi, int64_t& from, int64_t& to)
{
    from = Max64(w.first, lo);
    to = Min64(w.last, hi);
    return from <= to;
}

// Additive grey weight of the row (or column) j = -2..2 around the line at
// sub-pixel offset o (0..255).
inline int AntialiasWeight(int o, int j, int intensity)
{
    const int d = o - 256 * j;
    const int ad = d < 0 ? -d : d;
    return ((255 - (ad >> 1)) * intensity) >> 8;
}

inline uint32_t AddGrey(uint32_t p, int w)
{
    int v = int(p & 0xFFu) + w;
    if (v > 255)
        v = 255;
    return uint32_t(v) * 0x010101u;
}

} // namespace

void OMZ_Surface::LineSub(float x1, float y1, float x2, float y2, uint32_t colour)
{
    SubPixelWalk w;
    if (PixelCount() == 0 || !SetUpWalk(x1, y1, x2, y2, w))
        return;
    const int64_t majorEnd = w.xMajor ? width : height;
    const int64_t minorEnd = w.xMajor ? height : width;
    int64_t from, to;
    if (!ClipMajor(w, 0, majorEnd - 1, from, to))
        return;
    int64_t m = w.MinorAt(from);
    for (int64_t a = from; a <= to; ++a, m += w.slope) {
        const int64_t b = m >> 16;
        if (b < 0 || b >= minorEnd)
            continue;
        if (w.xMajor)
            pixels[b * width + a] = colour;
        else
            pixels[a * width + b] = colour;
    }
}

void OMZ_Surface::LineAntialias(float x1, float y1, float x2, float y2, int intensity)
{
    if (intensity <= 0)
        return;
    if (intensity > 255)
        intensity = 255;
    SubPixelWalk w;
    if (PixelCount() == 0 || !SetUpWalk(x1, y1, x2, y2, w))
        return;
    const int64_t majorEnd = w.xMajor ? width : height;
    const int64_t minorEnd = w.xMajor ? height : width;
    int64_t from, to;
    if (!ClipMajor(w, 0, majorEnd - 1, from, to))
        return;
    // Across the line: one pixel of the five a row apart (x-major) or a column apart.
    const ptrdiff_t across = w.xMajor ? width : 1;
    int64_t m = w.MinorAt(from);
    for (int64_t a = from; a <= to; ++a, m += w.slope) {
        const int64_t b = m >> 16;
        if (b < 2 || b > minorEnd - 3)
            continue;
        const int o = int((m >> 8) & 255);
        uint32_t* centre = w.xMajor ? pixels + (b * width + a) : pixels + (a * width + b);
        for (int j = -2; j <= 2; ++j) {
            const int weight = AntialiasWeight(o, j, intensity);
            if (weight > 0) {
                uint32_t* p = centre + j * across;
                *p = AddGrey(*p, weight);
            }
        }
    }
}
