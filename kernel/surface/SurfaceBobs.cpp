// Bobs drawn unscaled: at a top-left position or centred on a point.
//
// Source pixel (u, v) lands on target (x + u, y + v). The visible part is
// clipped once as a rectangle, then a plain row loop applies the member's
// pixel rule in memory order (a surface drawn onto itself gives the same
// result as a pixel-by-pixel walk). When the visible rows span both arrays'
// whole width they follow each other in memory and go as one long row.
#include <algorithm>
#include <cmath>

#include "surface/BobPixelRules.h"
#include "surface/OmzSurface.h"

using namespace omzbob;

namespace {

bool HasPixels(const OMZ_Surface* s) { return s && s->pixels && s->width > 0 && s->height > 0; }

// Positions are 64-bit so that centring near the int limits cannot overflow.
template <class R>
void DrawAt(OMZ_Surface& target, const OMZ_Surface* src, int64_t x, int64_t y, R rule)
{
    if (!HasPixels(&target) || !HasPixels(src))
        return;
    const int64_t sw = src->width, sh = src->height, tw = target.width, th = target.height;
    const int64_t u0 = std::max<int64_t>(0, -x), u1 = std::min(sw, tw - x);
    const int64_t v0 = std::max<int64_t>(0, -y), v1 = std::min(sh, th - y);
    if (u0 >= u1 || v0 >= v1)
        return;
    const RowPath path = ChooseRowPath(SharesPixels(target.pixels, tw * th, src->pixels, sw * sh));
    if (u1 - u0 == tw && tw == sw) {
        // Whole rows of both arrays: the visible part is one run in memory.
        BlendRow(target.pixels + (y + v0) * tw, src->pixels + v0 * sw, (v1 - v0) * sw, rule, path);
        return;
    }
    for (int64_t v = v0; v < v1; ++v)
        BlendRow(target.pixels + ((y + v) * tw + x + u0), src->pixels + (v * sw + u0), u1 - u0, rule, path);
}

// Top-left corner of a bob centred on (cx, cy): the halves are taken in
// floating point and each edge truncated toward zero. Returns false when the
// bob lies wholly to one side of the target (quick rejection).
bool CentredCorner(const OMZ_Surface& target, const OMZ_Surface* src, int cx, int cy, int64_t& x0, int64_t& y0)
{
    if (!HasPixels(&target) || !HasPixels(src))
        return false;
    const double hw = src->width * 0.5, hh = src->height * 0.5;
    // |cx| < 2^31 and the halves < 2^30: the results fit 64 bits exactly.
    x0 = int64_t(std::trunc(cx - hw));
    y0 = int64_t(std::trunc(cy - hh));
    const int64_t x1 = int64_t(std::trunc(cx + hw)), y1 = int64_t(std::trunc(cy + hh));
    const int64_t W = target.width, H = target.height;
    return !((x0 < 0 && x1 < 0) || (x0 > W && x1 > W) || (y0 < 0 && y1 < 0) || (y0 > H && y1 > H));
}

template <class R>
void DrawCentred(OMZ_Surface& target, const OMZ_Surface* src, int cx, int cy, R rule)
{
    int64_t x0 = 0, y0 = 0;
    if (CentredCorner(target, src, cx, cy, x0, y0))
        DrawAt(target, src, x0, y0, rule);
}

} // namespace

// ---- The members: placement x skip test x write rule ----

void OMZ_Surface::PutBob(OMZ_Surface* src, int x, int y)
{
    DrawAt(*this, src, x, y, MakeRule<SkipKey>(WriteReplace{}));
}
void OMZ_Surface::PutBobByCenter(OMZ_Surface* src, int cx, int cy)
{
    DrawCentred(*this, src, cx, cy, MakeRule<SkipKey>(WriteReplace{}));
}
void OMZ_Surface::PutBobAdd(OMZ_Surface* src, int x, int y)
{
    DrawAt(*this, src, x, y, MakeRule<SkipZero>(WriteAdd{}));
}
void OMZ_Surface::PutBobAddByCenter(OMZ_Surface* src, int cx, int cy)
{
    DrawCentred(*this, src, cx, cy, MakeRule<SkipZero>(WriteAdd{}));
}
void OMZ_Surface::PutBobMix(OMZ_Surface* src, int x, int y, int level)
{
    DrawAt(*this, src, x, y, MakeRule<SkipZero>(WriteScale{Level(level)}));
}
void OMZ_Surface::PutBobByCenterMix(OMZ_Surface* src, int cx, int cy, int level)
{
    DrawCentred(*this, src, cx, cy, MakeRule<SkipZero>(WriteScale{Level(level)}));
}
void OMZ_Surface::PutBobAddMix(OMZ_Surface* src, int x, int y, int level)
{
    DrawAt(*this, src, x, y, MakeRule<SkipZero>(WriteAddScaled{Level(level)}));
}
void OMZ_Surface::PutBobAddByCenterMix(OMZ_Surface* src, int cx, int cy, int level)
{
    // The one centred member that clamps its level to a byte first.
    const int clamped = std::min(255, std::max(0, level));
    DrawCentred(*this, src, cx, cy, MakeRule<SkipZero>(WriteAddScaled{Level(clamped)}));
}
void OMZ_Surface::PutBobIncMix(OMZ_Surface* src, int x, int y, int level)
{
    DrawAt(*this, src, x, y, MakeRule<SkipNonPositive>(WriteIncScaled{Level(level)}));
}
void OMZ_Surface::PutBobIncByCenterMix(OMZ_Surface* src, int cx, int cy, int level)
{
    DrawCentred(*this, src, cx, cy, MakeRule<SkipNonPositive>(WriteIncScaled{Level(level)}));
}
void OMZ_Surface::PutBobAlpha(OMZ_Surface* src, int x, int y)
{
    DrawAt(*this, src, x, y, MakeRule<SkipNone>(WriteAlpha{}));
}
void OMZ_Surface::PutBobByCenterAlpha(OMZ_Surface* src, int cx, int cy)
{
    DrawCentred(*this, src, cx, cy, MakeRule<SkipNone>(WriteAlpha{}));
}
