/*
 * Checks the bob-drawing calls of OMZ_Surface by running them beside a slow reference model and
 * comparing the resulting pixels exactly. A table pairs each call with its placement, skip, write
 * and level rules; the randomised tests build an Args, pass it to the kernel through the table and
 * to the model through RefDraw, then compare two targets that began as copies of one another.
 * Further tests pin hand-computed pixels, edge rounding and zoom sampling, and feed in null
 * surfaces, extreme coordinates and non-finite zooms. The random generators use fixed seeds. One
 * test switches the AVX2 setting, which is shared with the kernel, and turns it on again at its
 * end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "foundation/OmzCpu.h"
#include "support/TestFiles.h"

namespace {

using Surface = std::unique_ptr<OMZ_Surface>;
// The returned pointer is owned here and released with plain delete, so MakeSurface has to hand
// over an object created with new.
Surface Make(int w, int h, uint32_t fill) { return Surface(omztest::MakeSurface(w, h, fill)); }
// Copies the pixels into a vector so that gtest compares contents rather than addresses.
std::vector<uint32_t> PixelsOf(const OMZ_Surface& s) { return std::vector<uint32_t>(s.pixels, s.pixels + s.PixelCount()); }

// ---------------------------------------------------------------------------
// Reference model: every member written out pixel by pixel, exactly as the
// drawing rules read, with a bounds test on every target pixel and on every
// texel. The kernel must match it bit for bit.
// ---------------------------------------------------------------------------

enum class Placement { TopLeft, Centred, Rect, CentredZoom };
// Tells which source pixels leave the target alone. Key looks at the three colour channels only,
// Zero at the whole 32-bit word, and NonPositive at the word as a signed number, so it drops zero
// and anything with alpha 128 or more.
enum class Skip { Key, Zero, NonPositive, None };
// Tells how a pixel that was not skipped combines with the target. Replace is the one rule that
// keeps the source's alpha byte; the others leave 0 there.
enum class Write { Replace, Add, Scale, AddScaled, SubScaled, IncScaled, Alpha };
// Tells how the level argument is narrowed before it scales a channel. Byte is cut by the cast in
// the table's lambda, while for LowByte the full int is passed and the kernel does the cut.
enum class LevelKind { None, Int, ClampedInt, Byte, LowByte };

// One bag of arguments for all placements; a call reads just the fields it needs. The default
// level 256 scales by exactly one, since (c * 256) >> 8 is c, and the default rectangles are
// empty, so a zoom test has to set the destination.
struct Args {
    int x = 0, y = 0;
    int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0, dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;
    float zoom = 1.0f;
    int level = 256;
};

// Binds one kernel call to the rules the model applies in its place. A wrong rule in a row shows
// up as a pixel mismatch under that row's name.
struct Member {
    const char* name;
    Placement placement;
    Skip skip;
    Write write;
    LevelKind level;
    // The source is a pointer while the target is a reference, which lets the tests pass a null
    // source or the target itself.
    std::function<void(OMZ_Surface&, OMZ_Surface*, const Args&)> call;
};

// Built once on first use and kept for the whole run, so the references that Find returns stay
// valid. The tests that loop over the table cover only the calls listed in it.
const std::vector<Member>& Members()
{
    using S = OMZ_Surface;
    using A = const Args&;
    // The skip rule does not follow from the write rule, so take care when copying a row:
    // PutBobAdd skips zero words, but PutBobAddZoom also skips pixels with alpha 128 or more.
    static const std::vector<Member> members = {
        {"PutBob", Placement::TopLeft, Skip::Key, Write::Replace, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBob(s, a.x, a.y); }},
        {"PutBobByCenter", Placement::Centred, Skip::Key, Write::Replace, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobByCenter(s, a.x, a.y); }},
        {"PutBobAdd", Placement::TopLeft, Skip::Zero, Write::Add, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobAdd(s, a.x, a.y); }},
        {"PutBobAddByCenter", Placement::Centred, Skip::Zero, Write::Add, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobAddByCenter(s, a.x, a.y); }},
        {"PutBobMix", Placement::TopLeft, Skip::Zero, Write::Scale, LevelKind::Int,
         [](S& t, S* s, A a) { t.PutBobMix(s, a.x, a.y, a.level); }},
        {"PutBobByCenterMix", Placement::Centred, Skip::Zero, Write::Scale, LevelKind::Int,
         [](S& t, S* s, A a) { t.PutBobByCenterMix(s, a.x, a.y, a.level); }},
        {"PutBobAddMix", Placement::TopLeft, Skip::Zero, Write::AddScaled, LevelKind::Int,
         [](S& t, S* s, A a) { t.PutBobAddMix(s, a.x, a.y, a.level); }},
        {"PutBobAddByCenterMix", Placement::Centred, Skip::Zero, Write::AddScaled, LevelKind::ClampedInt,
         [](S& t, S* s, A a) { t.PutBobAddByCenterMix(s, a.x, a.y, a.level); }},
        {"PutBobIncMix", Placement::TopLeft, Skip::NonPositive, Write::IncScaled, LevelKind::Int,
         [](S& t, S* s, A a) { t.PutBobIncMix(s, a.x, a.y, a.level); }},
        {"PutBobIncByCenterMix", Placement::Centred, Skip::NonPositive, Write::IncScaled, LevelKind::Int,
         [](S& t, S* s, A a) { t.PutBobIncByCenterMix(s, a.x, a.y, a.level); }},
        {"PutBobZoom", Placement::Rect, Skip::Key, Write::Replace, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobZoom(s, a.sx0, a.sy0, a.sx1, a.sy1, a.dx0, a.dy0, a.dx1, a.dy1); }},
        {"PutBobAddZoom", Placement::Rect, Skip::NonPositive, Write::Add, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobAddZoom(s, a.sx0, a.sy0, a.sx1, a.sy1, a.dx0, a.dy0, a.dx1, a.dy1); }},
        {"PutBobZoomMix", Placement::Rect, Skip::Zero, Write::Scale, LevelKind::Byte,
         [](S& t, S* s, A a) {
             // The cast wraps modulo 256, so level 300 arrives as 44. EffectiveLevel makes the
             // same cut for Byte, which keeps the model in step.
             t.PutBobZoomMix(s, a.sx0, a.sy0, a.sx1, a.sy1, a.dx0, a.dy0, a.dx1, a.dy1, (unsigned char)a.level);
         }},
        {"PutBobAddZoomMix", Placement::Rect, Skip::Zero, Write::AddScaled, LevelKind::Byte,
         [](S& t, S* s, A a) {
             t.PutBobAddZoomMix(s, a.sx0, a.sy0, a.sx1, a.sy1, a.dx0, a.dy0, a.dx1, a.dy1, (unsigned char)a.level);
         }},
        {"PutBobSubZoomMix", Placement::Rect, Skip::NonPositive, Write::SubScaled, LevelKind::Byte,
         [](S& t, S* s, A a) {
             t.PutBobSubZoomMix(s, a.sx0, a.sy0, a.sx1, a.sy1, a.dx0, a.dy0, a.dx1, a.dy1, (unsigned char)a.level);
         }},
        {"PutBobIncZoomMix", Placement::Rect, Skip::NonPositive, Write::IncScaled, LevelKind::Byte,
         [](S& t, S* s, A a) {
             t.PutBobIncZoomMix(s, a.sx0, a.sy0, a.sx1, a.sy1, a.dx0, a.dy0, a.dx1, a.dy1, (unsigned char)a.level);
         }},
        {"PutBobZoomByCenter", Placement::CentredZoom, Skip::Key, Write::Replace, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobZoomByCenter(s, a.x, a.y, a.zoom); }},
        {"PutBobAddZoomByCenter", Placement::CentredZoom, Skip::NonPositive, Write::Add, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobAddZoomByCenter(s, a.x, a.y, a.zoom); }},
        {"PutBobZoomByCenterMix", Placement::CentredZoom, Skip::Zero, Write::Scale, LevelKind::LowByte,
         [](S& t, S* s, A a) { t.PutBobZoomByCenterMix(s, a.x, a.y, a.zoom, a.level); }},
        {"PutBobAddZoomByCenterMix", Placement::CentredZoom, Skip::Zero, Write::AddScaled, LevelKind::LowByte,
         [](S& t, S* s, A a) { t.PutBobAddZoomByCenterMix(s, a.x, a.y, a.zoom, a.level); }},
        {"PutBobSubZoomByCenterMix", Placement::CentredZoom, Skip::NonPositive, Write::SubScaled,
         LevelKind::LowByte, [](S& t, S* s, A a) { t.PutBobSubZoomByCenterMix(s, a.x, a.y, a.zoom, a.level); }},
        {"PutBobIncZoomByCenterMix", Placement::CentredZoom, Skip::NonPositive, Write::IncScaled,
         LevelKind::LowByte, [](S& t, S* s, A a) { t.PutBobIncZoomByCenterMix(s, a.x, a.y, a.zoom, a.level); }},
        {"PutBobAlpha", Placement::TopLeft, Skip::None, Write::Alpha, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobAlpha(s, a.x, a.y); }},
        {"PutBobByCenterAlpha", Placement::Centred, Skip::None, Write::Alpha, LevelKind::None,
         [](S& t, S* s, A a) { t.PutBobByCenterAlpha(s, a.x, a.y); }},
    };
    return members;
}

// Looks a row up by its exact name. A misspelt name throws, so a worked example fails instead of
// passing without having drawn.
const Member& Find(const std::string& name)
{
    for (const Member& m : Members())
        if (name == m.name)
            return m;
    throw std::runtime_error("no member " + name);
}

// Gives the level the model really scales with. For 300 the result is 255 under ClampedInt, 44
// under Byte and LowByte, and 300 under Int; for -1 it is 0, 255 and -1.
int EffectiveLevel(LevelKind kind, int level)
{
    switch (kind) {
    case LevelKind::ClampedInt: return level < 0 ? 0 : (level > 255 ? 255 : level);
    case LevelKind::Byte: return (unsigned char)level;
    case LevelKind::LowByte: return level & 0xFF;
    default: return level;
    }
}

// Decides from the source pixel alone. With 0xFF0A0A0A, Key skips because all three channels are
// at most 10, Zero draws because the word is not zero, and NonPositive skips because the top bit
// makes it negative.
bool RefSkips(Skip skip, uint32_t s)
{
    switch (skip) {
    case Skip::Key: return ((s >> 16) & 0xFF) <= 10 && ((s >> 8) & 0xFF) <= 10 && (s & 0xFF) <= 10;
    case Skip::Zero: return s == 0;
    case Skip::NonPositive: return int32_t(s) <= 0;
    case Skip::None: return false;
    }
    return false;
}

// Computes the new target pixel from the old one, d, and the source, s. Apart from Replace, the
// result is put together from the red, green and blue channels alone, so its alpha byte ends up 0
// whatever either pixel held.
uint32_t RefWrite(Write write, int level, uint32_t d, uint32_t s)
{
    if (write == Write::Replace)
        return s;
    const int a = int(s >> 24);
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        // Channels are held in 64 bits because the level may be as large as INT_MAX, and 255 times
        // that does not fit in an int.
        const int64_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        // The mask wraps instead of saturating, and that matters for levels outside 0 to 256. A
        // negative level turns into a large value: 255 * -1 = -255, shifted right by 8 gives -1,
        // and masked gives 255.
        const int64_t t = ((sc * level) >> 8) & 0xFF; // bits 8-15 of the product
        int64_t c = 0;
        switch (write) {
        case Write::Add: c = std::min<int64_t>(255, dc + sc); break;
        case Write::Scale: c = t; break;
        case Write::AddScaled: c = std::min<int64_t>(255, dc + t); break;
        case Write::SubScaled: c = std::max<int64_t>(0, dc - t); break;
        case Write::IncScaled: c = std::max(dc, t); break;
        // The weights add up to 255 but the shift divides by 256, so the result is slightly dark
        // and never exceeds 254.
        case Write::Alpha: c = (sc * a + dc * (255 - a)) >> 8; break;
        default: break;
        }
        // Each rule leaves c between 0 and 255, so the shifted value cannot spill into the
        // neighbouring channel.
        out |= uint32_t(c) << shift;
    }
    return out;
}

// All model writes go through here. The target position is 64-bit, so a column such as INT_MAX + 4
// is rejected as out of range instead of wrapping back into view.
void RefApply(const Member& m, int level, OMZ_Surface& t, int64_t q, int64_t r, uint32_t s)
{
    if (q < 0 || q >= t.width || r < 0 || r >= t.height || RefSkips(m.skip, s))
        return;
    // The old pixel is read at this moment rather than from a saved copy, so a pixel written
    // earlier in the same draw is seen again when source and target are one surface.
    uint32_t& d = t.pixels[r * t.width + q];
    d = RefWrite(m.write, level, d, s);
}

// Walks the source row by row from the left. The order has no effect for separate surfaces, but it
// defines the expected result when a surface is drawn onto itself.
void RefTopLeft(const Member& m, int level, OMZ_Surface& t, const OMZ_Surface& src, int64_t x, int64_t y)
{
    for (int v = 0; v < src.height; ++v)
        for (int u = 0; u < src.width; ++u)
            RefApply(m, level, t, x + u, y + v, src.pixels[v * src.width + u]);
}

// The stepping walk, one destination pixel after the other.
void RefRect(const Member& m, int level, OMZ_Surface& t, const OMZ_Surface& src, int64_t sx0, int64_t sy0,
             int64_t sx1, int64_t sy1, int64_t dx0, int64_t dy0, int64_t dx1, int64_t dy1)
{
    // The step is 16.16 fixed point and the division truncates toward zero: 99 columns over 100
    // pixels give 64880, not 64880.64. The value 1 for an empty span only avoids dividing by zero,
    // as the loop below then has nothing to walk.
    const int64_t gx = dx1 == dx0 ? 1 : (sx1 - sx0) * 65536 / (dx1 - dx0);
    const int64_t gy = dy1 == dy0 ? 1 : (sy1 - sy0) * 65536 / (dy1 - dy0);
    int64_t v = sy0 * 65536;
    // A reversed destination, with dy1 below dy0, runs no iterations; the inner loop treats dx1
    // and dx0 alike. Only the source span can be reversed to mirror a picture.
    for (int64_t r = dy0; r < dy1; ++r) {
        // The step is added before the sample is taken, so the first pixel reads sy0 plus one step
        // rather than sy0 itself. Columns do the same below.
        v += gy;
        int64_t u = sx0 * 65536;
        for (int64_t q = dx0; q < dx1; ++q) {
            u += gx;
            // The shift rounds down, so -0.5 becomes texel -1 and is dropped by the next test. A
            // division by 65536 would give 0 and draw an additional edge texel.
            const int64_t tu = u >> 16, tv = v >> 16;
            if (tu < 0 || tu >= src.width || tv < 0 || tv >= src.height)
                continue; // only texels that exist are drawn
            RefApply(m, level, t, q, r, src.pixels[tv * src.width + tu]);
        }
    }
}

// Narrows the level once, turns the placement into a position or rectangle, and leaves clipping to
// RefRect and RefApply. All arithmetic on positions is 64-bit or double.
void RefDraw(const Member& m, OMZ_Surface& t, const OMZ_Surface& src, const Args& a)
{
    const int level = EffectiveLevel(m.level, a.level);
    const int W = t.width, H = t.height;
    switch (m.placement) {
    case Placement::TopLeft: RefTopLeft(m, level, t, src, a.x, a.y); return;
    case Placement::Rect: RefRect(m, level, t, src, a.sx0, a.sy0, a.sx1, a.sy1, a.dx0, a.dy0, a.dx1, a.dy1); return;
    case Placement::Centred: {
        // Each edge is truncated toward zero separately, which is not the same as rounding down
        // once the position is negative. Here x1 and y1 serve only the rejection test; the size
        // drawn is that of the source.
        const int64_t x0 = int64_t(a.x - src.width * 0.5), x1 = int64_t(a.x + src.width * 0.5);
        const int64_t y0 = int64_t(a.y - src.height * 0.5), y1 = int64_t(a.y + src.height * 0.5);
        // Rejects when both edges lie beyond the same side of the target. The comparison with W
        // and H is strict, so an edge exactly at W passes and its pixels are dropped in RefApply.
        if ((x0 < 0 && x1 < 0) || (x0 > W && x1 > W) || (y0 < 0 && y1 < 0) || (y0 > H && y1 > H))
            return;
        RefTopLeft(m, level, t, src, x0, y0);
        return;
    }
    case Placement::CentredZoom: {
        // An int times a float is a float product, and only the halving is done in double.
        // Changing the order or the types can move an edge by one pixel.
        const double hw = src.width * a.zoom * 0.5, hh = src.height * a.zoom * 0.5;
        // The conversion to int64_t needs a finite value in range, so the tests with NaN, infinite
        // or huge zooms compare with fixed pixels or none, and do not call this model. A negative
        // zoom puts x0 at or beyond x1, and then nothing is drawn.
        const int64_t x0 = int64_t(a.x - hw), x1 = int64_t(a.x + hw);
        const int64_t y0 = int64_t(a.y - hh), y1 = int64_t(a.y + hh);
        if ((x0 < 0 && x1 < 0) || (x0 > W && x1 > W) || (y0 < 0 && y1 < 0) || (y0 > H && y1 > H))
            return;
        // The source span ends at the last texel, not one past it, so even zoom 1 resamples. A
        // width of 5 gives step 52428, about 0.8, and the columns read texels 0, 1, 2, 3, 3. A
        // width of 1 gives step 0 and repeats texel 0.
        RefRect(m, level, t, src, 0, 0, src.width - 1, src.height - 1, x0, y0, x1, y1);
        return;
    }
    }
}

// Pixels that exercise every skip test: zero, near-black, alpha >= 128.
uint32_t RandomPixel(std::mt19937& rng)
{
    // Plain random words would almost never be zero or near-black, so those get cases of their
    // own. Remainders modulo 11 run from 0 to 10, right up to the Key limit; cases 2 and 3 fix the
    // sign that NonPositive looks at.
    switch (rng() % 6) {
    case 0: return 0;
    case 1: return (rng() & 0xFF000000u) | ((rng() % 11) << 16) | ((rng() % 11) << 8) | (rng() % 11);
    case 2: return 0x80000000u | (rng() & 0x7FFFFFFFu);
    case 3: return rng() & 0x7FFFFFFFu;
    default: return rng();
    }
}

Surface RandomSurface(std::mt19937& rng, int w, int h)
{
    Surface s = Make(w, h, 0);
    for (int i = 0; i < s->PixelCount(); ++i)
        s->pixels[i] = RandomPixel(rng);
    return s;
}

// Both ends are included, so Between(rng, -16, 20) picks among 37 values. It needs lo <= hi and a
// span that fits in an int.
int Between(std::mt19937& rng, int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); }

// Picks the corners of a rectangle independently, so reversed source spans and empty or reversed
// destinations turn up as well. With sourceInside set, both source corners are existing texels;
// otherwise they may lie up to 6 outside.
Args RandomArgs(std::mt19937& rng, int sw, int sh, bool sourceInside)
{
    Args a;
    a.x = Between(rng, -16, 20);
    a.y = Between(rng, -16, 20);
    const int slack = sourceInside ? 0 : 6;
    a.sx0 = Between(rng, -slack, sw - 1 + slack);
    a.sx1 = Between(rng, -slack, sw - 1 + slack);
    a.sy0 = Between(rng, -slack, sh - 1 + slack);
    a.sy1 = Between(rng, -slack, sh - 1 + slack);
    // These ranges reach past both sides of the small targets used with them, so clipping occurs
    // at either edge. The end can go further than the start, which favours rectangles that draw
    // something.
    a.dx0 = Between(rng, -12, 16);
    a.dx1 = Between(rng, -12, 24);
    a.dy0 = Between(rng, -12, 16);
    a.dy1 = Between(rng, -12, 24);
    // Runs from about -3.1 to 4.1, and dividing by 97 gives mostly awkward fractions that exercise
    // the rounding of the edges.
    a.zoom = float(Between(rng, -300, 400)) / 97.0f;
    // Values where the level kinds part ways. For example, 65536 + 77 scales by 77 as a byte, by
    // 255 when clamped, and by the full 65613 as an int. The 13 in the next line is the length of
    // this list.
    const int levels[] = {0, 1, 128, 255, 256, 257, 300, 511, -1, -200, 65536 + 77, INT_MAX, INT_MIN};
    a.level = rng() % 3 == 0 ? levels[rng() % 13] : Between(rng, -300, 600);
    return a;
}

// ---------------------------------------------------------------------------
// Every member against the reference model on random surfaces and arguments.
// ---------------------------------------------------------------------------

TEST(SurfaceBobs, EveryMemberMatchesThePixelByPixelModel)
{
    // One generator runs through the whole table, so adding or moving a row changes the inputs of
    // the rows after it.
    std::mt19937 rng(1234);
    for (const Member& m : Members()) {
        for (int trial = 0; trial < 400; ++trial) {
            const int sw = Between(rng, 1, 11), sh = Between(rng, 1, 11);
            Surface src = RandomSurface(rng, sw, sh);
            Surface target = RandomSurface(rng, Between(rng, 1, 13), Between(rng, 1, 13));
            Surface expected = Make(target->width, target->height, 0);
            // Taken before the kernel draws, so both sides start from the same pixels; most write
            // rules mix the old target into the result.
            expected->Copy(target.get());
            const Args a = RandomArgs(rng, sw, sh, trial % 2 == 0);
            m.call(*target, src.get(), a);
            RefDraw(m, *expected, *src, a);
            ASSERT_EQ(PixelsOf(*target), PixelsOf(*expected)) << m.name << " trial " << trial;
        }
    }
}

// With source and target the same, later pixels read what earlier ones wrote. The model goes row
// by row from the left, so a kernel loop that loads several pixels before storing the first must
// still give that result.
TEST(SurfaceBobs, DrawingASurfaceOntoItselfFollowsMemoryOrder)
{
    std::mt19937 rng(99);
    for (const Member& m : Members()) {
        for (int trial = 0; trial < 100; ++trial) {
            Surface target = RandomSurface(rng, Between(rng, 1, 12), Between(rng, 1, 12));
            Surface expected = Make(target->width, target->height, 0);
            expected->Copy(target.get());
            const Args a = RandomArgs(rng, target->width, target->height, true);
            m.call(*target, target.get(), a);
            // The model also gets one surface in both roles; passing a separate copy as the source
            // would hide the overlap.
            RefDraw(m, *expected, *expected, a);
            ASSERT_EQ(PixelsOf(*target), PixelsOf(*expected)) << m.name << " trial " << trial;
        }
    }
}

// Long rows, so vectorised row loops run their wide bodies and their tails.
TEST(SurfaceBobs, WideRowsMatchTheModel)
{
    std::mt19937 rng(7);
    for (const Member& m : Members()) {
        Surface src = RandomSurface(rng, 203, 5);
        Surface target = RandomSurface(rng, 190, 7);
        Surface expected = Make(190, 7, 0);
        expected->Copy(target.get());
        Args a = RandomArgs(rng, 203, 5, true);
        // For the top-left calls, column -5 lines source columns 5 to 194 up with all 190 target
        // columns: 23 groups of eight and a tail of 6.
        a.x = -5;
        // Columns -3 to 210 cover the target's full width and are clipped at both ends. The
        // vertical arguments stay random.
        a.dx0 = -3;
        a.dx1 = 211;
        a.zoom = 0.97f;
        m.call(*target, src.get(), a);
        RefDraw(m, *expected, *src, a);
        ASSERT_EQ(PixelsOf(*target), PixelsOf(*expected)) << m.name;
    }
}

// Every member through the AVX2 forms (when the processor has them) and the
// plain ones, on sizes around the vector widths, the demo frame and a larger
// one, placed inside, clipped, and over whole rows (which go as one run).
TEST(SurfaceBobs, EveryPathMatchesTheModelAcrossSizes)
{
    // Source size, target size and position. Widths such as 17, 31 and 33 sit one off a multiple
    // of eight, the number of pixels in an AVX2 register.
    struct Case {
        int sw, sh, tw, th, x, y;
    } cases[] = {
        {1, 1, 1, 1, 0, 0},       {3, 3, 3, 3, 0, 0},        {17, 3, 17, 5, 0, 1},   {33, 9, 31, 7, -1, -2},
        {9, 4, 40, 6, 30, 3},     {512, 256, 512, 256, 0, 0}, {512, 256, 512, 256, 0, -7},
        {512, 256, 512, 256, 3, 5}, {600, 301, 600, 301, 0, 0},   {601, 300, 530, 280, -40, -10},
    };
    // Sparse: a skipped source pixel only every 37th, so that most groups
    // of eight have none.
    for (int form = 0; form < 4; ++form) {
        // The four forms are AVX2 dense, AVX2 sparse, plain dense and plain sparse.
        const bool avx2 = form < 2, sparse = form % 2 == 1;
        SCOPED_TRACE(avx2 ? "AVX2 forms allowed" : "plain forms");
        SCOPED_TRACE(sparse ? "sparse skipped pixels" : "dense skipped pixels");
        // The setting outlives the loop and the last two forms turn it off, hence the call after
        // the loop that allows AVX2 again.
        OMZ_CpuAllowAvx2(avx2);
        // Seeding again for each form makes the AVX2 and plain runs draw the same random pixels.
        std::mt19937 rng(31);
        for (const Case& c : cases) {
            Surface src = RandomSurface(rng, c.sw, c.sh);
            // Setting the top bit of each colour channel rules out a Key or Zero skip. Alpha is
            // left as it was, so NonPositive still skips pixels with alpha 128 or more.
            if (sparse)
                for (int i = 0; i < src->PixelCount(); ++i)
                    if (i % 37 != 5)
                        src->pixels[i] |= 0x00808080u;
            const Surface original = RandomSurface(rng, c.tw, c.th);
            for (const Member& m : Members()) {
                Surface target = Make(c.tw, c.th, 0), expected = Make(c.tw, c.th, 0);
                target->Copy(original.get());
                expected->Copy(original.get());
                Args a;
                a.x = c.x;
                a.y = c.y;
                a.sx1 = c.sw - 1;
                a.sy1 = c.sh - 1;
                a.dx0 = c.x;
                a.dy0 = c.y;
                a.dx1 = c.x + c.tw;
                a.dy1 = c.y + c.th;
                // 200 lies between 0 and 255, so all level kinds leave it unchanged.
                a.level = 200;
                if (m.placement == Placement::Centred || m.placement == Placement::CentredZoom) {
                    // Moves the centre so that the left edge falls at or next to c.x. Width 17 at
                    // 0 gives trunc(8 - 8.5) = 0, while width 9 at 30 gives trunc(34 - 4.5) = 29.
                    a.x = c.x + c.sw / 2;
                    a.y = c.y + c.sh / 2;
                }
                m.call(*target, src.get(), a);
                RefDraw(m, *expected, *src, a);
                ASSERT_EQ(PixelsOf(*target), PixelsOf(*expected))
                    << m.name << " " << c.sw << "x" << c.sh << " onto " << c.tw << "x" << c.th << " at " << c.x
                    << "," << c.y;
            }
        }
    }
    OMZ_CpuAllowAvx2(true);
}

// ---------------------------------------------------------------------------
// Worked examples.
// ---------------------------------------------------------------------------

TEST(SurfaceBobs, PixelRuleExamples)
{
    // The level column matters only for calls that take one. To trace an Alpha row: source
    // 0x80FF0000 has alpha 128, so red is 255 * 128 >> 8 = 0x7F and the target's green is 255 *
    // 127 >> 8 = 0x7E.
    struct Case {
        const char* member;
        int level;
        uint32_t source, before, after;
    } cases[] = {
        {"PutBob", 0, 0x000A0A0A, 0x00123456, 0x00123456},     // all channels 10: transparent
        {"PutBob", 0, 0x000A0A0B, 0x00123456, 0x000A0A0B},     // one channel above 10: drawn
        {"PutBob", 0, 0xFF0A0A0A, 0x00123456, 0x00123456},     // alpha ignored by the key
        {"PutBob", 0, 0xAB0A0B0A, 0x00123456, 0xAB0A0B0A},     // replace keeps all 32 bits
        {"PutBobAdd", 0, 0x00808080, 0x00909090, 0x00FFFFFF},  // saturates per channel
        {"PutBobAdd", 0, 0x00000000, 0xAB909090, 0xAB909090},  // zero: untouched, alpha too
        {"PutBobAdd", 0, 0x7F010203, 0xAB102030, 0x00112233},  // written alpha is 0
        {"PutBobMix", 128, 0x00FF8040, 0x00FFFFFF, 0x007F4020}, // half the source, target ignored
        {"PutBobMix", 256, 0xAB123456, 0x00FFFFFF, 0x00123456}, // copies the colour, clears alpha
        {"PutBobAddMix", 128, 0x00FF0080, 0x00F00010, 0x00FF0050},
        {"PutBobIncMix", 256, 0xFF808080, 0x00000000, 0x00000000}, // negative: skipped
        {"PutBobIncMix", 256, 0x7F808080, 0x00104090, 0x00808090}, // drawn, lighten
        {"PutBobIncMix", 300, 0x00FF0000, 0x00000000, 0x002A0000}, // 255*300 = 0x12AD4: wraps
        {"PutBobAlpha", 0, 0x00000000, 0x00FF0001, 0x00FE0000},    // alpha 0 still darkens
        {"PutBobAlpha", 0, 0xFFFFFFFF, 0x00000000, 0x00FEFEFE},    // opaque white gives 254
        {"PutBobAlpha", 0, 0x80FF0000, 0x0000FF00, 0x007F7E00},
        {"PutBobAddByCenterMix", 300, 0x00FF0000, 0x00000000, 0x00FE0000}, // clamped to 255
        {"PutBobAddByCenterMix", -5, 0x00FF0000, 0x00010000, 0x00010000},  // clamped to 0
        {"PutBobIncByCenterMix", 300, 0x00FF0000, 0x00000000, 0x002A0000}, // not clamped: wraps
    };
    for (const Case& c : cases) {
        Surface src = Make(1, 1, c.source);
        Surface target = Make(1, 1, c.before);
        // The default position is (0, 0). A centred 1x1 source starts at trunc(-0.5) = 0, so both
        // placements hit the single pixel.
        Args a;
        a.level = c.level;
        Find(c.member).call(*target, src.get(), a);
        EXPECT_EQ(target->pixels[0], c.after) << c.member << " " << std::hex << c.source;
    }
}

TEST(SurfaceBobs, ZoomPixelRules)
{
    // The same idea for rectangle calls. In the first Sub row the scaled channel is 0x80 * 128 >>
    // 8 = 0x40, so 0xF0 falls to 0xB0, and 0x10 and 0x30 stop at 0.
    struct Case {
        const char* member;
        int level;
        uint32_t source, before, after;
    } cases[] = {
        {"PutBobZoom", 0, 0x000A0A0A, 0x00123456, 0x00123456},
        {"PutBobZoom", 0, 0xAB0A0B0A, 0x00123456, 0xAB0A0B0A},
        {"PutBobAddZoom", 0, 0x80010101, 0x00101010, 0x00101010}, // alpha >= 128: skipped
        {"PutBobAddZoom", 0, 0x7F808080, 0x00909090, 0x00FFFFFF},
        {"PutBobZoomMix", 255, 0x00FFFFFF, 0x00000000, 0x00FEFEFE}, // a byte level gives at most 254
        {"PutBobZoomMix", 255, 0xFF000000, 0x00123456, 0x00000000}, // non-zero: drawn, black
        {"PutBobAddZoomMix", 128, 0x00808080, 0x00F01010, 0x00FF5050},
        {"PutBobSubZoomMix", 128, 0x00808080, 0x00F01030, 0x00B00000},
        {"PutBobSubZoomMix", 128, 0x80808080, 0x00F01030, 0x00F01030},
        {"PutBobIncZoomMix", 255, 0x00FF1000, 0x00204080, 0x00FE4080},
    };
    for (const Case& c : cases) {
        Surface src = Make(1, 1, c.source);
        Surface target = Make(1, 1, c.before);
        Args a;
        // The destination is one pixel and the source span is left at zero length, so the step is
        // 0 and texel (0, 0) is read.
        a.dx1 = a.dy1 = 1;
        a.level = c.level;
        Find(c.member).call(*target, src.get(), a);
        EXPECT_EQ(target->pixels[0], c.after) << c.member << " " << std::hex << c.source;
    }
    // The centred zoom members pass the low byte of their level on.
    Surface src = Make(1, 1, 0x00FFFFFF);
    Surface target = Make(1, 1, 0);
    // 384 has low byte 128, and 255 * 128 >> 8 is 0x7F. At zoom 2 the rectangle runs from -1 to 1,
    // so its second column and row land on the pixel.
    target->PutBobZoomByCenterMix(src.get(), 0, 0, 2.0f, 256 + 128);
    EXPECT_EQ(target->pixels[0], 0x007F7F7Fu);
}

TEST(SurfaceBobs, PlacementClipsToTheTarget)
{
    Surface src = Make(4, 4, 0);
    // The low byte holds the pixel's index, and red at 16 keeps the pixels above the Key limit, so
    // all of them are drawn.
    for (int i = 0; i < 16; ++i)
        src->pixels[i] = 0x00100000u + uint32_t(i);
    Surface target = Make(4, 4, 0x00FFFFFF);
    target->PutBob(src.get(), -3, -3);
    EXPECT_EQ(target->pixels[0], 0x0010000Fu); // source (3, 3)
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(target->pixels[i], 0x00FFFFFFu) << i;

    Surface far = Make(4, 4, 0x00FFFFFF);
    // -4 and 4 are the nearest positions at which a 4x4 source is wholly out of view. The int
    // limits check that adding the size to the position does not wrap it back in.
    for (int p : {INT_MIN, -4, 4, INT_MAX}) {
        far->PutBob(src.get(), p, 0);
        far->PutBob(src.get(), 0, p);
    }
    EXPECT_EQ(PixelsOf(*far), std::vector<uint32_t>(16, 0x00FFFFFFu));
}

TEST(SurfaceBobs, CentringTruncatesEachEdge)
{
    // sw = 5 centred on column 10 starts at trunc(7.5) = 7.
    Surface src = Make(5, 1, 0x00FFFFFF);
    Surface target = Make(20, 1, 0);
    target->PutBobByCenter(src.get(), 10, 0);
    for (int q = 0; q < 20; ++q)
        EXPECT_EQ(target->pixels[q], (q >= 7 && q < 12) ? 0x00FFFFFFu : 0u) << q;
    // Toward zero, not down: centred on column 1, trunc(-1.5) = -1.
    Surface t2 = Make(20, 1, 0);
    t2->PutBobByCenter(src.get(), 1, 0);
    // The source spans columns -1 to 3, so four of its five pixels show. Rounding down would start
    // at -2 and show three.
    for (int q = 0; q < 20; ++q)
        EXPECT_EQ(t2->pixels[q], q < 4 ? 0x00FFFFFFu : 0u) << q;
}

TEST(SurfaceBobs, ZoomStepNeverReachesTheLastColumn)
{
    // Each source pixel holds its own column and row.
    Surface src = Make(100, 100, 0);
    // Row goes into green and column into blue, so a sampled pixel tells where it came from. Red
    // 0x40 keeps it from being skipped by the Key rule.
    for (int v = 0; v < 100; ++v)
        for (int u = 0; u < 100; ++u)
            src->pixels[v * 100 + u] = 0x00400000u | uint32_t(v << 8) | uint32_t(u);
    Surface target = Make(100, 100, 0);
    target->PutBobZoom(src.get(), 0, 0, 99, 99, 0, 0, 100, 100);
    EXPECT_EQ(target->pixels[0], 0x00400000u);          // column 0, row 0
    EXPECT_EQ(target->pixels[99] & 0xFF, 98u);           // destination column 99 samples column 98
    EXPECT_EQ(target->pixels[99 * 100 + 99], 0x00406262u); // row 98, column 98
    // 64880 is 99 * 65536 / 100 truncated, and k + 1 reflects the step taken before the first
    // sample. For k = 99 the position is 6488000, which shifts down to 98.
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(target->pixels[k] & 0xFF, uint32_t(((k + 1) * 64880) >> 16)) << k;
}

TEST(SurfaceBobs, ZoomMirrorsAReversedSourceSpan)
{
    Surface src = Make(4, 1, 0);
    // Blue records the source column, and red 0x80 keeps the Key rule from skipping columns 0 to
    // 3.
    for (int u = 0; u < 4; ++u)
        src->pixels[u] = 0x00800000u | uint32_t(u);
    Surface target = Make(4, 1, 0);
    // Step -3/4 in 16.16: u = 3 - 0.75 (k + 1) samples columns 2, 1, 0, 0.
    target->PutBobZoom(src.get(), 3, 0, 0, 0, 0, 0, 4, 1);
    EXPECT_EQ(PixelsOf(*target), (std::vector<uint32_t>{0x00800002, 0x00800001, 0x00800000, 0x00800000}));
}

TEST(SurfaceBobs, EmptyOrReversedRectanglesDrawNothing)
{
    Surface src = Make(4, 4, 0x00FFFFFF);
    Surface target = Make(8, 8, 0);
    // In order: no width, reversed columns, no height. The zero zoom below puts both edges at 4,
    // and zoom -2 gives a left edge of 8 and a right edge of 0.
    target->PutBobZoom(src.get(), 0, 0, 3, 3, 5, 0, 5, 8);
    target->PutBobZoom(src.get(), 0, 0, 3, 3, 6, 0, 2, 8);
    target->PutBobZoom(src.get(), 0, 0, 3, 3, 0, 4, 8, 4);
    target->PutBobZoomByCenter(src.get(), 4, 4, 0.0f);
    target->PutBobZoomByCenter(src.get(), 4, 4, -2.0f); // edges swap: reversed rectangle
    EXPECT_EQ(PixelsOf(*target), std::vector<uint32_t>(64, 0u));
}

TEST(SurfaceBobs, ZoomOutsideTheSourceDrawsOnlyExistingTexels)
{
    Surface src = Make(2, 2, 0x00FFFFFF);
    Surface target = Make(8, 8, 0);
    // Source rectangle (-2, -2)-(4, 4) over 6 x 6: texels -1 .. 3 along each axis.
    target->PutBobZoom(src.get(), -2, -2, 4, 4, 0, 0, 6, 6);
    // The step is exactly 1, so column q reads texel q - 1. Column 0 asks for texel -1 and columns
    // from 3 on ask for texels past the source, so they stay blank instead of repeating the
    // border.
    for (int r = 0; r < 8; ++r)
        for (int q = 0; q < 8; ++q) {
            const bool inside = (q == 1 || q == 2) && (r == 1 || r == 2); // texels 0 and 1
            EXPECT_EQ(target->pixels[r * 8 + q], inside ? 0x00FFFFFFu : 0u) << q << "," << r;
        }
}

// ---------------------------------------------------------------------------
// Hostile arguments: nothing outside a surface is touched, no undefined
// behaviour, and huge rectangles finish at once because they are clipped.
// ---------------------------------------------------------------------------

TEST(SurfaceBobs, NullAndEmptySurfacesAreIgnored)
{
    Surface src = Make(3, 3, 0x00FFFFFF);
    Surface target = Make(3, 3, 0x00123456);
    // One surface is default-constructed and the other has a negative width with a positive
    // height, so a check of the height alone would let it through.
    OMZ_Surface empty;
    OMZ_Surface negative(-3, 5);
    Args a;
    // The rectangles cover the whole of the 3x3 surfaces, so it is the surface, not the arguments,
    // that makes each call draw nothing.
    a.sx1 = a.sy1 = 2;
    a.dx1 = a.dy1 = 3;
    for (const Member& m : Members()) {
        m.call(*target, nullptr, a);
        m.call(*target, &empty, a);
        m.call(*target, &negative, a);
        m.call(empty, src.get(), a);
        m.call(negative, src.get(), a);
        m.call(empty, &empty, a);
    }
    EXPECT_EQ(PixelsOf(*target), std::vector<uint32_t>(9, 0x00123456u));
}

TEST(SurfaceBobs, NanOrInfiniteZoomDrawsNothing)
{
    Surface src = Make(3, 3, 0x00FFFFFF);
    Surface target = Make(8, 8, 0);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const Member& m : Members()) {
        // The other placements do not read zoom and would draw normally, which would spoil the
        // check for an untouched target.
        if (m.placement != Placement::CentredZoom)
            continue;
        for (float zoom : bad) {
            Args a;
            a.x = a.y = 4;
            a.zoom = zoom;
            m.call(*target, src.get(), a);
        }
    }
    EXPECT_EQ(PixelsOf(*target), std::vector<uint32_t>(64, 0u));

    // A huge but finite zoom is clamped, not undefined: the step truncates to
    // 0 and the whole target shows the first texel.
    src->pixels[0] = 0x00ABCDEF;
    target->PutBobZoomByCenter(src.get(), 4, 4, 1e30f);
    EXPECT_EQ(PixelsOf(*target), std::vector<uint32_t>(64, 0x00ABCDEFu));
}

// No pixels are compared, since the point is that the calls return without touching foreign
// memory. Address and undefined-behaviour sanitizers make such errors far easier to see here.
TEST(SurfaceBobs, ExtremeArgumentsStayInsideTheSurfaces)
{
    Surface src = Make(5, 4, 0x00FFFFFF);
    // Non-zero, positive as a signed number and above the Key limit, so no skip rule drops it and
    // the write code is reached.
    src->pixels[0] = 0x7F804020;
    const int coords[] = {INT_MIN, INT_MIN + 1, -70000, -1, 0, 3, 70000, INT_MAX - 1, INT_MAX};
    const float zooms[] = {0.0f, -0.0f, 1e-30f, 1.0f, 1e6f, -1e6f, 1e30f, 3.4e38f, -3.4e38f,
                           std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()};
    const int levels[] = {INT_MIN, -1, 0, 255, 256, INT_MAX};
    std::mt19937 rng(5);
    auto pick = [&rng, &coords]() { return coords[rng() % (sizeof(coords) / sizeof(coords[0]))]; };
    for (const Member& m : Members()) {
        // The target is fresh for each member but keeps its pixels across the trials.
        Surface target = Make(16, 9, 0x00102030);
        for (int trial = 0; trial < 300; ++trial) {
            Args a;
            a.x = pick();
            a.y = pick();
            a.sx0 = pick();
            a.sy0 = pick();
            a.sx1 = pick();
            a.sy1 = pick();
            a.dx0 = pick();
            a.dy0 = pick();
            a.dx1 = pick();
            a.dy1 = pick();
            a.zoom = zooms[rng() % (sizeof(zooms) / sizeof(zooms[0]))];
            a.level = levels[rng() % 6];
            m.call(*target, src.get(), a);
        }
        // A rectangle covering all of int range is clipped, not walked.
        Args huge;
        huge.sx1 = 4;
        huge.sy1 = 3;
        // The span is 2^32 - 1 along each axis, which does not fit in an int, and visiting every
        // pixel of it would never finish in practice.
        huge.dx0 = huge.dy0 = INT_MIN;
        huge.dx1 = huge.dy1 = INT_MAX;
        huge.x = huge.y = 8;
        // Half the width is 5 * 3e9 / 2 = 7.5e9, so the centred rectangle's edges also lie far
        // outside the int range.
        huge.zoom = 3e9f;
        m.call(*target, src.get(), huge);
    }
}

// Far-away but valid placements give the same pixels as the model computes
// for the visible part: the clipped walk matches the full walk.
TEST(SurfaceBobs, ClippedZoomMatchesTheFullWalk)
{
    std::mt19937 rng(11);
    const Member& m = Find("PutBobAddZoomMix");
    for (int trial = 0; trial < 200; ++trial) {
        Surface src = RandomSurface(rng, 40, 30);
        Surface target = RandomSurface(rng, 9, 7);
        Surface expected = Make(9, 7, 0);
        expected->Copy(target.get());
        Args a;
        // Both source corners are existing texels and the samples stay between them, so only the
        // target's edges clip.
        a.sx0 = Between(rng, 0, 39);
        a.sx1 = Between(rng, 0, 39);
        a.sy0 = Between(rng, 0, 29);
        a.sy1 = Between(rng, 0, 29);
        // Up to 400 columns can lie left of the target. Starting at column 0 then has to give the
        // position the full walk reaches there, sx0 * 65536 + 401 * step for dx0 = -400; being one
        // step out would shift the samples.
        a.dx0 = Between(rng, -400, 5);
        a.dx1 = Between(rng, 3, 400);
        a.dy0 = Between(rng, -400, 5);
        a.dy1 = Between(rng, 3, 400);
        // Staying within a byte means that the cast in the call changes nothing, so a mismatch
        // points at the walk rather than the level.
        a.level = Between(rng, 0, 255);
        m.call(*target, src.get(), a);
        RefDraw(m, *expected, *src, a);
        ASSERT_EQ(PixelsOf(*target), PixelsOf(*expected)) << trial;
    }
}

} // namespace
