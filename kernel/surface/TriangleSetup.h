#pragma once
// The triangle walker shared by the texture-mapped fillers.
//
// Vertices are sorted by y, rows run from floor(yA + 0.5) to floor(yC + 0.5)
// and both edges are evaluated at the integer row coordinate in single
// precision. A pixel x of a row is covered when left < x <= right. For every
// covered row the walker hands the span, already clipped to the target, to a
// callback with the 16.16 value and step of each attribute at the span's
// first visible pixel; the callback's loop then needs no bounds test on the
// target.
//
// Nothing here converts a float that may not fit its integer: rows and
// columns are clipped in floating point first, and attribute values go
// through the guarded conversions of MappingFixedPoint.h.
#include <cmath>
#include <cstdint>
#include <utility>

#include "surface/MappingFixedPoint.h"

namespace omz_mapping {

// A vertex: target position and up to three attributes (u, v, depth).
struct Vertex {
    float x, y;
    float attr[3];
};

// One clipped row: pixels x0..x1 (inclusive) of row y, attribute k is
// start[k] at x0 and advances by step[k] per pixel (16.16 in 64 bits).
struct Span {
    int y;
    int x0, x1;
    int64_t start[3];
    int64_t step[3];
};

namespace detail {

// Edge point at parameter t from p to q: position and attributes.
template <int N>
inline void Lerp(const Vertex& p, const Vertex& q, float t, float& x, float* attr)
{
    x = p.x + t * (q.x - p.x);
    for (int k = 0; k < N; ++k)
        attr[k] = p.attr[k] + t * (q.attr[k] - p.attr[k]);
}

// Converts the row's attributes into 16.16 starts and steps at x0. first is
// the unclipped first covered pixel, xL and aL the long edge, dx = xS - xL.
template <int N>
inline void FixAttributes(Span& span, double first, float xL, float dx, const float* aL, const float* aS)
{
    // Pixels between the unclipped first pixel and x0; first >= -2^31 on the
    // exact path, so skip * step stays well inside 64 bits.
    const bool firstFits = first >= -2147483648.0 && first < 2147483648.0;
    const int64_t skip = firstFits ? int64_t(span.x0) - int64_t(first) : 0;
    const float firstF = float(first);
    for (int k = 0; k < N; ++k) {
        const float da = (aS[k] - aL[k]) / dx;
        const int64_t step = FixedStep(da * kFixedOne);
        const float startF = (aL[k] + (firstF - xL) * da) * kFixedOne;
        if (firstFits && FitsFixed32(startF)) {
            // As a 32-bit filler would: value at the first pixel, then steps.
            span.start[k] = int64_t(int32_t(startF)) + skip * step;
        } else {
            // The first pixel lies far outside: evaluate at x0 directly.
            span.start[k] = FixedStart((aL[k] + (float(span.x0) - xL) * da) * kFixedOne);
        }
        span.step[k] = step;
    }
}

} // namespace detail

// Walks the triangle ABC over a width x height target and calls
// drawSpan(const Span&) for every non-empty clipped row. N attributes (2 or 3).
template <int N, class DrawSpan>
void WalkTriangle(Vertex a, Vertex b, Vertex c, int width, int height, DrawSpan&& drawSpan)
{
    if (width <= 0 || height <= 0)
        return;
    // Three compare-and-swap steps; strict tests keep equal rows in order.
    if (c.y < b.y)
        std::swap(b, c);
    if (a.y > b.y)
        std::swap(a, b);
    if (c.y < b.y)
        std::swap(b, c);
    if (a.y == c.y)
        return;

    const float firstRow = std::floor(a.y + 0.5f);
    const float lastRow = std::floor(c.y + 0.5f);
    if (!(firstRow <= lastRow)) // also rejects NaN
        return;
    const double maxRow = double(height - 1);
    if (double(lastRow) < 0.0 || double(firstRow) > maxRow)
        return;
    const int yBegin = firstRow < 0.0f ? 0 : int(firstRow);
    const int yEnd = double(lastRow) > maxRow ? height - 1 : int(lastRow);

    const float longDy = c.y - a.y;
    const float xMiddle = a.x + (b.y - a.y) * (c.x - a.x) / longDy;
    const bool shortOnLeft = b.x < xMiddle;
    const double maxCol = double(width - 1);

    Span span;
    for (int y = yBegin; y <= yEnd; ++y) {
        const float yf = float(y);
        float xL, aL[3];
        detail::Lerp<N>(a, c, (yf - a.y) / longDy, xL, aL);

        float xS, aS[3];
        if (yf <= b.y) {
            if (a.y == b.y)
                continue;
            detail::Lerp<N>(a, b, (yf - a.y) / (b.y - a.y), xS, aS);
        } else {
            if (b.y == c.y)
                continue;
            detail::Lerp<N>(b, c, (yf - b.y) / (c.y - b.y), xS, aS);
        }
        if (xL == xS)
            continue;

        const float left = shortOnLeft ? xS : xL;
        const float right = shortOnLeft ? xL : xS;
        const double first = double(std::floor(left)) + 1.0;
        const double last = double(std::floor(right));
        if (!(last >= first)) // also rejects NaN
            continue;
        if (last < 0.0 || first > maxCol)
            continue;
        span.y = y;
        span.x0 = first < 0.0 ? 0 : int(first);
        span.x1 = last > maxCol ? width - 1 : int(last);
        detail::FixAttributes<N>(span, first, xL, xS - xL, aL, aS);
        drawSpan(static_cast<const Span&>(span));
    }
}

} // namespace omz_mapping
