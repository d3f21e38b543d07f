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
//
// WalkTriangleScalar is the plain form, one attribute at a time. On x86-64
// WalkTriangle carries a vertex's [x, attr0, attr1, attr2] in one SSE vector
// and gives exactly the same spans: every lane goes through the same IEEE
// single-precision operations in the same order (the build contracts nothing
// into fused multiply-adds), and a row whose values do not all convert
// directly falls back to the plain conversions.
#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/OmzCpu.h"
#include "surface/MappingFixedPoint.h"

#ifdef OMZ_X86_SIMD
#include <emmintrin.h>
#endif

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

// Sorts ABC by y and finds the rows to walk, yBegin..yEnd (clipped to the
// target), and on which side the short edges AB and BC lie. False when no row
// of the target can be covered.
inline bool SetUpRows(Vertex& a, Vertex& b, Vertex& c, int width, int height, int& yBegin, int& yEnd,
                      bool& shortOnLeft)
{
    if (width <= 0 || height <= 0)
        return false;
    // Three compare-and-swap steps; strict tests keep equal rows in order.
    if (c.y < b.y)
        std::swap(b, c);
    if (a.y > b.y)
        std::swap(a, b);
    if (c.y < b.y)
        std::swap(b, c);
    if (a.y == c.y)
        return false;

    const float firstRow = std::floor(a.y + 0.5f);
    const float lastRow = std::floor(c.y + 0.5f);
    if (!(firstRow <= lastRow)) // also rejects NaN
        return false;
    const double maxRow = double(height - 1);
    if (double(lastRow) < 0.0 || double(firstRow) > maxRow)
        return false;
    yBegin = firstRow < 0.0f ? 0 : int(firstRow);
    yEnd = double(lastRow) > maxRow ? height - 1 : int(lastRow);

    const float longDy = c.y - a.y;
    const float xMiddle = a.x + (b.y - a.y) * (c.x - a.x) / longDy;
    shortOnLeft = b.x < xMiddle;
    return true;
}

// Clips the row between the long edge at xL and the short edge at xS to the
// target: false when no pixel is covered, else span.x0, span.x1 and the
// unclipped first covered pixel.
inline bool ClipRow(Span& span, float xL, float xS, bool shortOnLeft, int width, double& first)
{
    if (xL == xS)
        return false;
    const double maxCol = double(width - 1);
    const float left = shortOnLeft ? xS : xL;
    const float right = shortOnLeft ? xL : xS;
    first = double(std::floor(left)) + 1.0;
    const double last = double(std::floor(right));
    if (!(last >= first)) // also rejects NaN
        return false;
    if (last < 0.0 || first > maxCol)
        return false;
    span.x0 = first < 0.0 ? 0 : int(first);
    span.x1 = last > maxCol ? width - 1 : int(last);
    return true;
}

} // namespace detail

// Walks the triangle ABC over a width x height target and calls
// drawSpan(const Span&) for every non-empty clipped row. N attributes (2 or 3).
// The plain form: the reference for WalkTriangle.
template <int N, class DrawSpan>
void WalkTriangleScalar(Vertex a, Vertex b, Vertex c, int width, int height, DrawSpan&& drawSpan)
{
    int yBegin, yEnd;
    bool shortOnLeft;
    if (!detail::SetUpRows(a, b, c, width, height, yBegin, yEnd, shortOnLeft))
        return;
    const float longDy = c.y - a.y;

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
        double first;
        if (!detail::ClipRow(span, xL, xS, shortOnLeft, width, first))
            continue;
        span.y = y;
        detail::FixAttributes<N>(span, first, xL, xS - xL, aL, aS);
        drawSpan(static_cast<const Span&>(span));
    }
}

#ifdef OMZ_X86_SIMD

namespace detail {

// [x, attr0, attr1, attr2] of a vertex.
inline __m128 Lanes(const Vertex& v) { return _mm_setr_ps(v.x, v.attr[0], v.attr[1], v.attr[2]); }

// Lanes of v that truncate to a signed 32-bit integer (NaN does not).
inline __m128 Fits32(__m128 v)
{
    return _mm_and_ps(_mm_cmpge_ps(v, _mm_set1_ps(-2147483648.0f)), _mm_cmplt_ps(v, _mm_set1_ps(2147483648.0f)));
}

// ClipRow with the long edge point L and the short edge point S in lanes.
// When both row ends lie within 2^22 of the origin the floors come from one
// truncation and the clip runs in integers, exactly as ClipRow's doubles
// would; other rows take ClipRow.
inline bool ClipRowLanes(Span& span, __m128 l, __m128 s, bool shortOnLeft, int width, double& first)
{
    const float xL = _mm_cvtss_f32(l), xS = _mm_cvtss_f32(s);
    if (xL == xS)
        return false;
    const __m128 ends = shortOnLeft ? _mm_unpacklo_ps(s, l) : _mm_unpacklo_ps(l, s); // left, right
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), ends);
    if ((_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(4194304.0f))) & 3) != 3) // also NaN
        return ClipRow(span, xL, xS, shortOnLeft, width, first);
    // Truncation takes negative fractions up: one less where it did.
    const __m128i whole = _mm_cvttps_epi32(ends);
    const __m128i floors = _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), ends)));
    const int firstCol = _mm_cvtsi128_si32(floors) + 1;
    const int lastCol = _mm_cvtsi128_si32(_mm_shuffle_epi32(floors, 0x55));
    if (lastCol < firstCol || lastCol < 0 || firstCol > width - 1)
        return false;
    span.x0 = firstCol < 0 ? 0 : firstCol;
    span.x1 = lastCol > width - 1 ? width - 1 : lastCol;
    first = double(firstCol);
    return true;
}

// FixAttributes with the long edge point L and the short edge point S in
// lanes. When the first pixel and every start and step lane fit 32 bits the
// conversions are one truncation each; otherwise the plain conversions run.
template <int N>
inline void FixAttributesLanes(Span& span, double first, __m128 l, __m128 s)
{
    const float xL = _mm_cvtss_f32(l);
    const float dx = _mm_cvtss_f32(s) - xL;
    const __m128 da = _mm_div_ps(_mm_sub_ps(s, l), _mm_set1_ps(dx));
    const __m128 one = _mm_set1_ps(kFixedOne);
    const __m128 stepF = _mm_mul_ps(da, one);
    const float firstF = float(first);
    const __m128 startF = _mm_mul_ps(_mm_add_ps(l, _mm_mul_ps(_mm_set1_ps(firstF - xL), da)), one);
    const int attrLanes = ((1 << N) - 1) << 1; // lane 0 holds x
    const bool firstFits = first >= -2147483648.0 && first < 2147483648.0;
    if (firstFits && (_mm_movemask_ps(_mm_and_ps(Fits32(stepF), Fits32(startF))) & attrLanes) == attrLanes) {
        alignas(16) int32_t start[4], step[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(start), _mm_cvttps_epi32(startF));
        _mm_store_si128(reinterpret_cast<__m128i*>(step), _mm_cvttps_epi32(stepF));
        const int64_t skip = int64_t(span.x0) - int64_t(first);
        for (int k = 0; k < N; ++k) {
            span.start[k] = int64_t(start[k + 1]) + skip * step[k + 1];
            span.step[k] = step[k + 1];
        }
        return;
    }
    alignas(16) float aL[4], aS[4];
    _mm_store_ps(aL, l);
    _mm_store_ps(aS, s);
    FixAttributes<N>(span, first, xL, dx, aL + 1, aS + 1);
}

} // namespace detail

// Walks the triangle ABC over a width x height target and calls
// drawSpan(const Span&) for every non-empty clipped row. N attributes (2 or 3).
// Same spans as WalkTriangleScalar, with position and attributes in lanes:
// per row one division gives both edge parameters and one the N slopes.
template <int N, class DrawSpan>
void WalkTriangle(Vertex a, Vertex b, Vertex c, int width, int height, DrawSpan&& drawSpan)
{
    int yBegin, yEnd;
    bool shortOnLeft;
    if (!detail::SetUpRows(a, b, c, width, height, yBegin, yEnd, shortOnLeft))
        return;
    const __m128 la = detail::Lanes(a), lb = detail::Lanes(b), lc = detail::Lanes(c);
    const __m128 longD = _mm_sub_ps(lc, la);

    // Spans are set up a few rows ahead of drawing them: the rows' divisions
    // and conversions then overlap instead of each waiting on the last
    // row's drawing.
    const int kAhead = 8;
    Span spans[kAhead];
    int ready = 0;
    auto drawReady = [&]() {
        for (int i = 0; i < ready; ++i)
            drawSpan(static_cast<const Span&>(spans[i]));
        ready = 0;
    };

    // A row of the half whose short edge runs from p (lanes lp) by lpq: lane 0
    // of t is the long edge's parameter, lane 1 the short edge's.
    auto row = [&](int y, __m128 lp, __m128 lpq, __m128 yFrom, __m128 yDiv) {
        const __m128 t = _mm_div_ps(_mm_sub_ps(_mm_set1_ps(float(y)), yFrom), yDiv);
        const __m128 l = _mm_add_ps(la, _mm_mul_ps(_mm_shuffle_ps(t, t, 0x00), longD));
        const __m128 s = _mm_add_ps(lp, _mm_mul_ps(_mm_shuffle_ps(t, t, 0x55), lpq));
        Span& span = spans[ready];
        double first;
        if (!detail::ClipRowLanes(span, l, s, shortOnLeft, width, first))
            return;
        span.y = y;
        detail::FixAttributesLanes<N>(span, first, l, s);
        if (++ready == kAhead)
            drawReady();
    };

    // Rows at or above b lie between AC and AB, the rest between AC and BC;
    // a flat half has no rows.
    const float longDy = c.y - a.y;
    int y = yBegin;
    if (a.y != b.y) {
        const __m128 yFrom = _mm_set1_ps(a.y);
        const __m128 yDiv = _mm_setr_ps(longDy, b.y - a.y, longDy, longDy);
        const __m128 lab = _mm_sub_ps(lb, la);
        for (; y <= yEnd && float(y) <= b.y; ++y)
            row(y, la, lab, yFrom, yDiv);
    }
    while (y <= yEnd && float(y) <= b.y)
        ++y;
    if (b.y != c.y) {
        const __m128 yFrom = _mm_setr_ps(a.y, b.y, a.y, a.y);
        const __m128 yDiv = _mm_setr_ps(longDy, c.y - b.y, longDy, longDy);
        const __m128 lbc = _mm_sub_ps(lc, lb);
        for (; y <= yEnd; ++y)
            row(y, lb, lbc, yFrom, yDiv);
    }
    drawReady();
}

#else

template <int N, class DrawSpan>
void WalkTriangle(Vertex a, Vertex b, Vertex c, int width, int height, DrawSpan&& drawSpan)
{
    WalkTriangleScalar<N>(a, b, c, width, height, drawSpan);
}

#endif

} // namespace omz_mapping
