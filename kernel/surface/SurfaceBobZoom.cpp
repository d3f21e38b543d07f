// Bobs stretched into a destination rectangle, or zoomed around a point.
//
// Sampling walks the source in 16.16 fixed point: each destination row first
// advances v by the row step, each destination column first advances u by the
// column step (so the first pixel already samples one step in, and the
// truncated step never quite reaches the last source column). Instead of
// testing every pixel, the walk is clipped beforehand to the destination
// pixels that lie on the target and whose texel lies on the source; since the
// coordinates are linear in the step count, the first visible coordinate is
// computed directly and the result is the same as stepping over the hidden
// pixels one by one.
#include <algorithm>
#include <cmath>

#include "surface/BobPixelRules.h"
#include "surface/OmzSurface.h"

using namespace omzbob;

namespace {

// ---- 16.16 fixed point ----
int64_t ToFixed(int64_t v) { return v * 65536; }
// Integer part of a non-negative 16.16 value.
int64_t FixedToInt(int64_t f) { return f >> 16; }

// Source advance per destination pixel, truncated toward zero. Computed in 64
// bits: the same value as 32-bit arithmetic for source spans below 32768, and
// no overflow beyond.
int64_t Step(int64_t s0, int64_t s1, int64_t d0, int64_t d1) { return d1 == d0 ? 1 : ToFixed(s1 - s0) / (d1 - d0); }

bool HasPixels(const OMZ_Surface* s) { return s && s->pixels && s->width > 0 && s->height > 0; }

int64_t FloorDiv(int64_t a, int64_t b) // b > 0
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) // b > 0
{
    const int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

// A range of step counts k (destination pixel d0 + k) along one axis.
struct Span {
    int64_t begin, end;
    bool Empty() const { return begin >= end; }
};

// The steps of destination pixels d0 .. d1 - 1 that lie within 0 .. size - 1.
Span OnTarget(int64_t d0, int64_t d1, int64_t size) { return {std::max<int64_t>(d0, 0) - d0, std::min(d1, size) - d0}; }

// Narrows span to the steps whose coordinate base + (k + 1) * step (16.16)
// lands within source pixels 0 .. size - 1. Magnitudes stay below 2^49:
// |step| * (number of steps) never exceeds the 16.16 source span.
Span OnSource(Span span, int64_t base, int64_t step, int64_t size)
{
    const int64_t limit = ToFixed(size);
    int64_t first = 0, end = 0;
    if (step > 0) {
        first = CeilDiv(-base, step) - 1;
        end = CeilDiv(limit - base, step) - 1;
    } else if (step < 0) {
        first = FloorDiv(base - limit, -step);
        end = FloorDiv(base, -step);
    } else {
        return (base >= 0 && base < limit) ? span : Span{0, 0};
    }
    return {std::max(span.begin, first), std::min(span.end, end)};
}

// Fetches n texels along a source row: u holds the coordinate before the
// first step.
void FetchTexels(uint32_t* out, const uint32_t* srcRow, int64_t n, int64_t u, int64_t step)
{
    for (int64_t i = 0; i < n; ++i) {
        u += step;
        out[i] = srcRow[FixedToInt(u)];
    }
}

// A surface zoomed onto itself: pixel by pixel in drawing order.
template <class R>
void ZoomRowInOrder(uint32_t* d, const uint32_t* srcRow, int64_t n, int64_t u, int64_t step, R rule)
{
    for (int64_t i = 0; i < n; ++i) {
        u += step;
        d[i] = rule(d[i], srcRow[FixedToInt(u)]);
    }
}

// Source rectangle (sx0, sy0)-(sx1, sy1) stretched over destination columns
// dx0 .. dx1 - 1 and rows dy0 .. dy1 - 1; a reversed source span mirrors.
template <class R>
void DrawZoomed(OMZ_Surface& target, const OMZ_Surface* src, int64_t sx0, int64_t sy0, int64_t sx1, int64_t sy1,
                int64_t dx0, int64_t dy0, int64_t dx1, int64_t dy1, R rule)
{
    if (!HasPixels(&target) || !HasPixels(src) || dx1 <= dx0 || dy1 <= dy0)
        return;
    const int64_t sw = src->width, tw = target.width;
    const int64_t gx = Step(sx0, sx1, dx0, dx1), gy = Step(sy0, sy1, dy0, dy1);
    const int64_t uBase = ToFixed(sx0), vBase = ToFixed(sy0);
    const Span cols = OnSource(OnTarget(dx0, dx1, tw), uBase, gx, sw);
    const Span rows = OnSource(OnTarget(dy0, dy1, target.height), vBase, gy, src->height);
    if (cols.Empty() || rows.Empty())
        return;
    if (SharesPixels(target.pixels, tw * int64_t(target.height), src->pixels, sw * int64_t(src->height))) {
        const int64_t uFirst = uBase + cols.begin * gx;
        for (int64_t k = rows.begin; k < rows.end; ++k) {
            const int64_t v = vBase + (k + 1) * gy;
            ZoomRowInOrder(target.pixels + ((dy0 + k) * tw + dx0 + cols.begin), src->pixels + FixedToInt(v) * sw,
                           cols.end - cols.begin, uFirst, gx, rule);
        }
        return;
    }
    // Destination rows that sample the same source row share one fetch of
    // their texels; columns go in chunks so the texels fit a stack buffer.
    const int64_t kChunk = 1024;
    uint32_t texels[kChunk];
    const RowPath path = ChooseRowPath(false);
    for (int64_t c0 = cols.begin; c0 < cols.end; c0 += kChunk) {
        const int64_t n = std::min(kChunk, cols.end - c0);
        const int64_t uFirst = uBase + c0 * gx;
        int64_t fetchedRow = -1;
        for (int64_t k = rows.begin; k < rows.end; ++k) {
            const int64_t row = FixedToInt(vBase + (k + 1) * gy);
            if (row != fetchedRow) {
                FetchTexels(texels, src->pixels + row * sw, n, uFirst, gx);
                fetchedRow = row;
            }
            BlendRow(target.pixels + ((dy0 + k) * tw + dx0 + c0), texels, n, rule, path);
        }
    }
}

// A truncated edge kept within +-2^40: far beyond any surface, yet small
// enough that all the stepping arithmetic stays exact in 64 bits.
int64_t TruncatedEdge(double v)
{
    const double limit = double(int64_t(1) << 40);
    v = std::trunc(v);
    return v < -limit ? -(int64_t(1) << 40) : (v > limit ? (int64_t(1) << 40) : int64_t(v));
}

// Draws src scaled by zoom around (cx, cy) through its rectangle twin, with
// the whole source as source rectangle. A NaN or infinite zoom draws nothing;
// a bob wholly to one side of the target is rejected at once.
template <class R>
void DrawZoomedCentred(OMZ_Surface& target, const OMZ_Surface* src, int cx, int cy, float zoom, R rule)
{
    if (!HasPixels(&target) || !HasPixels(src) || !std::isfinite(zoom))
        return;
    const double hw = double(float(src->width) * zoom) * 0.5;
    const double hh = double(float(src->height) * zoom) * 0.5;
    const int64_t x0 = TruncatedEdge(cx - hw), x1 = TruncatedEdge(cx + hw);
    const int64_t y0 = TruncatedEdge(cy - hh), y1 = TruncatedEdge(cy + hh);
    const int64_t W = target.width, H = target.height;
    if ((x0 < 0 && x1 < 0) || (x0 > W && x1 > W) || (y0 < 0 && y1 < 0) || (y0 > H && y1 > H))
        return;
    DrawZoomed(target, src, 0, 0, src->width - 1, src->height - 1, x0, y0, x1, y1, rule);
}

// The centred members pass on the low byte of their level.
unsigned char LowByte(int level) { return static_cast<unsigned char>(level & 0xFF); }

} // namespace

// ---- The members: placement x skip test x write rule ----

void OMZ_Surface::PutBobZoom(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1)
{
    DrawZoomed(*this, src, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, MakeRule<SkipKey>(WriteReplace{}));
}
void OMZ_Surface::PutBobAddZoom(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                                int dy1)
{
    DrawZoomed(*this, src, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, MakeRule<SkipNonPositive>(WriteAdd{}));
}
void OMZ_Surface::PutBobZoomMix(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                                int dy1, unsigned char level)
{
    DrawZoomed(*this, src, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, MakeRule<SkipZero>(WriteScale{Level(level)}));
}
void OMZ_Surface::PutBobAddZoomMix(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                                   int dy1, unsigned char level)
{
    DrawZoomed(*this, src, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, MakeRule<SkipZero>(WriteAddScaled{Level(level)}));
}
void OMZ_Surface::PutBobSubZoomMix(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                                   int dy1, unsigned char level)
{
    DrawZoomed(*this, src, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1,
               MakeRule<SkipNonPositive>(WriteSubScaled{Level(level)}));
}
void OMZ_Surface::PutBobIncZoomMix(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                                   int dy1, unsigned char level)
{
    DrawZoomed(*this, src, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1,
               MakeRule<SkipNonPositive>(WriteIncScaled{Level(level)}));
}
void OMZ_Surface::PutBobZoomByCenter(OMZ_Surface* src, int cx, int cy, float zoom)
{
    DrawZoomedCentred(*this, src, cx, cy, zoom, MakeRule<SkipKey>(WriteReplace{}));
}
void OMZ_Surface::PutBobAddZoomByCenter(OMZ_Surface* src, int cx, int cy, float zoom)
{
    DrawZoomedCentred(*this, src, cx, cy, zoom, MakeRule<SkipNonPositive>(WriteAdd{}));
}
void OMZ_Surface::PutBobZoomByCenterMix(OMZ_Surface* src, int cx, int cy, float zoom, int level)
{
    DrawZoomedCentred(*this, src, cx, cy, zoom, MakeRule<SkipZero>(WriteScale{Level(LowByte(level))}));
}
void OMZ_Surface::PutBobAddZoomByCenterMix(OMZ_Surface* src, int cx, int cy, float zoom, int level)
{
    DrawZoomedCentred(*this, src, cx, cy, zoom, MakeRule<SkipZero>(WriteAddScaled{Level(LowByte(level))}));
}
void OMZ_Surface::PutBobSubZoomByCenterMix(OMZ_Surface* src, int cx, int cy, float zoom, int level)
{
    DrawZoomedCentred(*this, src, cx, cy, zoom, MakeRule<SkipNonPositive>(WriteSubScaled{Level(LowByte(level))}));
}
void OMZ_Surface::PutBobIncZoomByCenterMix(OMZ_Surface* src, int cx, int cy, float zoom, int level)
{
    DrawZoomedCentred(*this, src, cx, cy, zoom, MakeRule<SkipNonPositive>(WriteIncScaled{Level(LowByte(level))}));
}
