/*
 * Checks the neighbourhood filters, Fade and the smooth lines of OMZ_Surface in three ways:
 * against slow models that repeat the integer arithmetic step by step, against results worked out
 * by hand, and by comparing the plain form with the one used when AVX2 is allowed. Displacement
 * tests fill the source with pixels that encode their own position, so an output pixel names the
 * place it was read from. A scoped object turns AVX2 off and allows it again when it ends. The
 * last test feeds extreme arguments to surfaces of many sizes and looks at no pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "OmzKernel.h"
#include "foundation/OmzCpu.h"
#include "support/TestFiles.h"

namespace {

using Surface = std::unique_ptr<OMZ_Surface>;

// Runs the neighbourhood filters in their plain form (or their best form)
// while it lives.
struct FilterPath {
    // The destructor allows AVX2 again whatever was set before, so these objects should not be
    // nested: the end of the inner one would also end the plain form of the outer one.
    explicit FilterPath(bool plain) { OMZ_CpuAllowAvx2(!plain); }
    ~FilterPath() { OMZ_CpuAllowAvx2(true); }
};

Surface Make(int w, int h, uint32_t fill = 0) { return Surface(omztest::MakeSurface(w, h, fill)); }

// There is no range check, so x and y must lie inside the surface.
uint32_t& At(OMZ_Surface& s, int x, int y) { return s.pixels[y * s.width + x]; }

// A pixel that tells where it came from.
uint32_t Code(int x, int y) { return uint32_t(x) | (uint32_t(y) << 12); }
// The column takes bits 0 to 11 and the row starts at bit 12, so positions stay distinct up to a
// width of 4096. Position (42, 5) is stored as 0x502A.
Surface Coded(int w, int h)
{
    Surface s = Make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            At(*s, x, y) = Code(x, y);
    return s;
}

// Random RGB pixels drawn from a small palette with many equal brightnesses,
// so that tie rules matter.
Surface Noise(int w, int h, unsigned seed, bool fewValues)
{
    // Pure blue, green and red all add up to 255, the last three entries to 96, and 0x800080 and
    // 0x008080 to 256. 0x7F7F81 is 383, just one below the 384 of mid grey.
    static const uint32_t palette[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0x800080,
                                       0x008080, 0x7F7F81, 0xFFFFFF, 0x102030, 0x302010, 0x203010};
    std::mt19937 rng(seed);
    Surface s = Make(w, h);
    for (int i = 0; i < w * h; ++i)
        s->pixels[i] = fewValues ? palette[rng() % 12] : (rng() & 0x00FFFFFFu);
    return s;
}

std::vector<uint32_t> Pixels(const OMZ_Surface& s) { return std::vector<uint32_t>(s.pixels, s.pixels + s.PixelCount()); }

// ---------------------------------------------------------------------------
// Straightforward models of the filters, written pixel by pixel from their
// definitions, to check the optimised kernels bit for bit.

uint32_t Chan(uint32_t p, int i) { return (p >> (16 - 8 * i)) & 0xFF; }

void ModelRadialBlur(std::vector<uint32_t>& px, int W, int H, int cx, int cy, float level)
{
    // The centre stays within 2..W-2 and 2..H-2, so a side must be at least 4 long for both limits
    // to hold.
    cx = std::min(std::max(cx, 2), W - 2);
    cy = std::min(std::max(cy, 2), H - 2);
    // g is the fourth root of the level. v is the pixel's own weight in 65536ths and t the weight
    // of its neighbours in 256ths. At level 1 they are about 1507 and 255, so nearly all of the
    // result comes from the neighbours.
    const float g = std::sqrt(std::sqrt(level));
    const float v = float((1 - 0.977 * g) * 65536);
    const uint32_t t = uint32_t(int(g * 255));
    auto P = [&](int x, int y) -> uint32_t& { return px[size_t(y) * W + x]; };
    auto finish = [&](uint32_t p, const uint32_t n[3]) {
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            // Above a level of about 1.1 v is negative. Going through int64_t makes the conversion
            // well defined, and the value then wraps in 32 bits. A sum that is still negative ends
            // as a huge number, which the clamp turns into 255.
            const uint32_t s = uint32_t(int64_t(v * float(Chan(p, i))));
            uint32_t c = (s + n[i]) >> 16;
            out |= std::min(c, 255u) << (16 - 8 * i);
        }
        return out;
    };
    // The rays need no order among themselves: each reads only its own pixels and the centre,
    // which is not written. Along a ray the walk must go outward, because each pixel takes in the
    // already blurred one before it.
    const int rays[8][2] = {{1, 1}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};
    for (const auto& r : rays)
        for (int k = 1; k <= 511; ++k) {
            const int x = cx + k * r[0], y = cy + k * r[1];
            if (x < 0 || x >= W || y < 0 || y >= H)
                continue;
            const uint32_t nb = P(x - r[0], y - r[1]);
            uint32_t n[3];
            // A pixel on a ray has one neighbour, weighted 65278 / 65536 on top of t. The mask
            // drops the fraction before the sum, which is part of the rounding to be matched.
            for (int i = 0; i < 3; ++i)
                n[i] = (((Chan(nb, i) * t) >> 8) * 65278u) & 0xFFFF0000u;
            P(x, y) = finish(P(x, y), n);
        }
    const int quads[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}; // (sx, sy)
    // Must come after the rays, since pixels beside an axis or a diagonal read ray pixels. Rows
    // and columns both run away from the centre, so the inner neighbours already hold their final
    // values.
    for (const auto& q : quads) {
        const int sx = q[0], sy = q[1];
        for (int y = cy + sy; y >= 0 && y < H; y += sy)
            for (int x = cx + sx; x >= 0 && x < W; x += sx) {
                const uint32_t dx = uint32_t(std::abs(x - cx)), dy = uint32_t(std::abs(y - cy));
                if (dx == dy)
                    continue;
                // The line to the centre crosses the previous row or column between two pixels,
                // and m splits the weight between them. For dx = 1, dy = 4 it crosses at 0.75, so
                // m = 16384 gives the diagonal neighbour d a quarter and the straight neighbour a
                // three quarters.
                const uint32_t d = P(x - sx, y - sy);
                const uint32_t a = dx < dy ? P(x, y - sy) : P(x - sx, y);
                const uint32_t m = dx < dy ? dx * 65536 / dy : dy * 65536 / dx;
                uint32_t n[3];
                for (int i = 0; i < 3; ++i)
                    n[i] = ((((Chan(d, i) * t) >> 8) * m) & 0xFFFF0000u) +
                           ((((Chan(a, i) * t) >> 8) * (65536 - m)) & 0xFFFF0000u);
                P(x, y) = finish(P(x, y), n);
            }
    }
}

template <bool kMax>
std::vector<uint32_t> ModelExtreme(const OMZ_Surface& src, int W, int H, int rx, int ry)
{
    rx = std::min(std::max(rx, 1), 100);
    ry = std::min(std::max(ry, 1), 100);
    struct E {
        int b;
        uint32_t p;
    };
    const int sw = src.width, sh = src.height;
    // Stands for a place outside the source. Its brightness is worse than that of any real pixel,
    // as -1 is below 0 and 768 is above 3 * 255 = 765, so it wins only when the whole window is
    // outside, and the output is then 0.
    const E none{kMax ? -1 : 768, 0};
    // The comparison is strict, so an equally bright newcomer never replaces the current best. The
    // tie results rest on this.
    auto better = [](int a, int b) { return kMax ? a > b : a < b; };
    auto entry = [&](int c, int row) {
        if (row < 0 || row >= sh)
            return none;
        const uint32_t p = src.pixels[c + row * sw];
        return E{int(Chan(p, 0) + Chan(p, 1) + Chan(p, 2)), p};
    };
    // Returns the lowest slot among equals, which in a ring need not be the oldest entry. The list
    // must not be empty; the radius limit of at least 1 ensures two slots.
    auto first = [&](const std::vector<E>& v) {
        size_t best = 0;
        for (size_t k = 1; k < v.size(); ++k)
            if (better(v[k].b, v[best].b))
                best = k;
        return int(best);
    };
    // Each source column keeps its last 2 * ry rows in a ring, and ext holds the slot of the best
    // one. The start fill covers rows -ry to ry - 1.
    std::vector<std::vector<E>> ring(size_t(sw), std::vector<E>(size_t(2 * ry)));
    std::vector<int> ext(static_cast<size_t>(sw), 0);
    for (int c = 0; c < sw; ++c) {
        for (int k = 0; k < 2 * ry; ++k)
            ring[c][k] = entry(c, k - ry);
        ext[c] = first(ring[c]);
    }
    int phase = 0;
    // Has to run once per column and row, because it puts row y + ry - 1 into the slot for this
    // phase. A full rescan is needed only when the best entry was the one overwritten; otherwise
    // comparing with the newcomer is enough.
    auto update = [&](int c, int y) {
        if (c < 0 || c >= sw)
            return none;
        const E e = entry(c, y + ry - 1);
        ring[c][phase] = e;
        if (ext[c] == phase)
            ext[c] = first(ring[c]);
        else if (better(e.b, ring[c][ext[c]].b))
            ext[c] = phase;
        return ring[c][ext[c]];
    };
    std::vector<uint32_t> out(size_t(W) * H);
    for (int y = 0; y < H; ++y) {
        // Holds the winners of columns x - rx to x + rx - 1, again as a ring. Moving from x - 1 to
        // x replaces the column that falls out on the left, in slot (x - 1) % (2 * rx), with
        // column x + rx - 1.
        std::vector<E> arr(size_t(2 * rx));
        for (int k = 0; k < 2 * rx; ++k)
            arr[k] = update(k - rx, y);
        int best = first(arr);
        out[size_t(y) * W] = arr[best].p;
        for (int x = 1; x < W; ++x) {
            const int s = (x - 1) % (2 * rx);
            arr[s] = update(rx + x - 1, y);
            if (s == best)
                best = first(arr);
            else if (better(arr[s].b, arr[best].b))
                best = s;
            out[size_t(y) * W + x] = arr[best].p;
        }
        // Advances only after the whole row, since all columns share one phase.
        phase = (phase + 1) % (2 * ry);
    }
    return out;
}

// ---------------------------------------------------------------------------
// RadialBlur

TEST(RadialBlur, LevelZeroKeepsColoursAndDropsTheTopByteButAtTheCentre)
{
    Surface s = Noise(512, 256, 1, false);
    // Taken before the top bytes are set, so it shows what pixel 0 must return to. The centre is
    // not rewritten and keeps its 0xAB, which is then masked off for the full comparison.
    const std::vector<uint32_t> before = Pixels(*s);
    s->pixels[100 * 512 + 200] |= 0xAB000000u; // the centre
    s->pixels[0] |= 0xAB000000u;
    s->RadialBlur(200, 100, 0.0f);
    EXPECT_EQ(s->pixels[100 * 512 + 200], before[100 * 512 + 200] | 0xAB000000u);
    s->pixels[100 * 512 + 200] &= 0x00FFFFFFu;
    EXPECT_EQ(Pixels(*s), before);
}

TEST(RadialBlur, LevelOneSmearsAWhitePixelAlongItsRay)
{
    struct Case {
        int dx, dy;
    } rays[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (const Case& r : rays) {
        Surface s = Make(512, 256, 0);
        At(*s, 100 + r.dx, 100 + r.dy) = 0xFFFFFF;
        s->RadialBlur(100, 100, 1.0f);
        // The white pixel keeps 1507 * 255 >> 16 = 5. The next one gets 5 * 255 >> 8 = 4, and 4 *
        // 65278 >> 16 = 3; the one after gets 2 and then 1; the fourth gets 1 * 255 >> 8 = 0. Each
        // step rounds down, so the trail ends quickly.
        const uint32_t expected[] = {5, 3, 1, 0};
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(At(*s, 100 + k * r.dx, 100 + k * r.dy), expected[k - 1] * 0x010101u) << r.dx << "," << r.dy;
        EXPECT_EQ(At(*s, 100, 100), 0u);
    }
}

TEST(RadialBlur, CentreIsClampedTwoPixelsInside)
{
    // The same seed gives two equal surfaces, so any difference afterwards comes from the centre.
    // On 512x256 the limits are 2..510 and 2..254.
    Surface a = Noise(512, 256, 2, false), b = Noise(512, 256, 2, false);
    a->RadialBlur(0, 300, 0.6f);
    b->RadialBlur(2, 254, 0.6f);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    a = Noise(512, 256, 3, false);
    b = Noise(512, 256, 3, false);
    a->RadialBlur(-7000, -9, 0.6f);
    b->RadialBlur(2, 2, 0.6f);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    // Blurs the results of the previous pair again, which works because they were just found
    // equal.
    a->RadialBlur(9000, 9000, 0.6f);
    b->RadialBlur(510, 254, 0.6f);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
}

TEST(RadialBlur, MatchesThePixelByPixelModel)
{
    // The 4x4 case leaves (2, 2) as the only possible centre. Levels 1.7 and 3.0 make the pixel's
    // own weight negative, and widths such as 13, 21 and 517 leave a remainder after whole groups
    // of eight.
    struct Case {
        int w, h, cx, cy;
        float level;
    } cases[] = {
        {512, 256, 256, 128, 1.0f}, {512, 256, 37, 201, 0.35f}, {512, 256, 500, 10, 0.8f},
        {512, 256, 3, 3, 1.7f},     {512, 256, 128, 250, 0.05f}, {64, 40, 50, 7, 0.9f},
        {4, 4, 2, 2, 1.0f},         {13, 9, 6, 5, 0.6f},         {21, 300, 10, 150, 0.7f},
        {517, 261, 100, 30, 0.45f}, {700, 300, 300, 150, 1.0f},  {600, 20, 300, 10, 3.0f},
    };
    for (bool plain : {true, false}) {
        FilterPath path(plain);
        for (const Case& c : cases) {
            // The seed depends only on the case, so both forms blur the same picture. The model
            // works on its own copy, taken before the surface is blurred in place.
            Surface s = Noise(c.w, c.h, unsigned(c.cx + c.cy), false);
            std::vector<uint32_t> model = Pixels(*s);
            ModelRadialBlur(model, c.w, c.h, c.cx, c.cy, c.level);
            s->RadialBlur(c.cx, c.cy, c.level);
            EXPECT_EQ(Pixels(*s), model) << c.w << "x" << c.h << " at " << c.cx << "," << c.cy << " level " << c.level
                                         << (plain ? " plain" : "");
        }
    }
}

TEST(RadialBlur, LevelsThatAreNotNumbersOrNegativeBlurNothing)
{
    // These levels act like level 0. The noise has empty top bytes, so the comparison can cover
    // whole pixels, whether or not the top byte is dropped.
    for (float level : {std::nanf(""), -1.0f, -std::numeric_limits<float>::infinity()}) {
        Surface s = Noise(512, 256, 4, false);
        const std::vector<uint32_t> before = Pixels(*s);
        s->RadialBlur(256, 128, level);
        EXPECT_EQ(Pixels(*s), before);
    }
}

// ---------------------------------------------------------------------------
// Max and Min

TEST(MaxMin, SingleWhitePixelCoversTheWindowBehindIt)
{
    // The target starts with a colour that is not expected anywhere, so a pixel left unwritten
    // fails. With radius 1 a window covers x - 1 and x, which is why the white pixel shows at 10
    // and 11 but not at 9.
    Surface src = Make(512, 256, 0), dst = Make(512, 256, 0x123456);
    At(*src, 10, 10) = 0xFFFFFF;
    dst->Max(src.get(), 1, 1);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const bool inside = x >= 10 && x <= 11 && y >= 10 && y <= 11;
            ASSERT_EQ(At(*dst, x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

TEST(MaxMin, TopRowLeavesTheWindowEarlyNearTheTop)
{
    // With ry = 3 row 0 belongs to the windows of rows 0..3, but the first
    // updates overwrite it one row early.
    Surface src = Make(512, 256, 0), dst = Make(512, 256);
    // Row 0 starts in slot 3 of the six, and the update for y = 3 writes row 5 there, so it is
    // seen for y = 0 to 2 only.
    At(*src, 10, 0) = 0xFFFFFF;
    dst->Max(src.get(), 1, 3);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(At(*dst, 10, y), y <= 2 ? 0xFFFFFFu : 0u) << y;
    // The mirror case for Min also shows that rows above the surface do not count as black: they
    // would win here for y = 3 and beyond.
    Surface dark = Make(512, 256, 0xFFFFFF);
    At(*dark, 10, 0) = 0;
    dst->Min(dark.get(), 1, 3);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(At(*dst, 10, y), y <= 2 ? 0u : 0xFFFFFFu) << y;
}

TEST(MaxMin, EquallyBrightPixelsKeepTheFirstFound)
{
    Surface src = Make(512, 256, 0), dst = Make(512, 256);
    // Blue and red are equally bright at 255. Blue in column 5 is covered by x = 4 to 7 and red in
    // column 6 by x = 5 to 8, so red appears only at x = 8, once blue has gone.
    At(*src, 5, 40) = 0x0000FF;
    At(*src, 6, 40) = 0xFF0000;
    dst->Max(src.get(), 2, 1);
    // Windows of x cover columns x-2 .. x+1: blue arrives first and stays
    // until it leaves the window.
    const uint32_t expected[] = {0, 0, 0, 0, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000, 0};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(At(*dst, x, 40), expected[x]) << x;
}

TEST(MaxMin, RadiiAreClampedToOneAndAHundred)
{
    Surface src = Noise(512, 256, 5, false);
    // Each pair of radii is followed by the pair it must behave like: -5 rises to 1 and 150 falls
    // to 100.
    struct Case {
        int rx, ry, crx, cry;
    } cases[] = {{0, 0, 1, 1}, {-5, 150, 1, 100}, {150, 3, 100, 3}};
    for (const Case& c : cases) {
        Surface a = Make(512, 256), b = Make(512, 256);
        a->Max(src.get(), c.rx, c.ry);
        b->Max(src.get(), c.crx, c.cry);
        EXPECT_EQ(Pixels(*a), Pixels(*b));
        a->Min(src.get(), c.rx, c.ry);
        b->Min(src.get(), c.crx, c.cry);
        EXPECT_EQ(Pixels(*a), Pixels(*b));
    }
}

TEST(MaxMin, MatchTheRingModel)
{
    // Sources smaller than the target leave windows partly or wholly outside, larger ones are read
    // only in part, and radius 100 on 512x256 makes windows 200 wide. The last column picks the
    // small palette, which forces ties.
    struct Case {
        int sw, sh, w, h, rx, ry;
        bool few;
    } cases[] = {
        {512, 256, 512, 256, 1, 1, true},   {512, 256, 512, 256, 5, 5, true},   {512, 256, 512, 256, 3, 9, false},
        {512, 256, 512, 256, 100, 100, true}, {512, 256, 512, 256, 17, 60, true}, {600, 30, 600, 30, 7, 4, true},
        {100, 20, 512, 40, 6, 3, true},     {700, 50, 300, 60, 9, 2, true},     {3, 2, 20, 9, 4, 4, true},
        {1, 1, 1, 1, 1, 1, true},           {1, 7, 5, 3, 2, 2, true},           {13, 9, 13, 9, 2, 3, true},
        {517, 261, 517, 261, 3, 4, true},   {1030, 300, 1030, 300, 8, 5, true}, {512, 256, 509, 251, 100, 1, true},
    };
    for (bool plain : {true, false}) {
        FilterPath path(plain);
        for (const Case& c : cases) {
            Surface src = Noise(c.sw, c.sh, unsigned(c.rx * 7 + c.ry), c.few);
            // The fill makes unwritten pixels visible. Min then reuses the same target, which
            // still holds the Max result.
            Surface dst = Make(c.w, c.h, 0xDEADBEEF);
            dst->Max(src.get(), c.rx, c.ry);
            EXPECT_EQ(Pixels(*dst), ModelExtreme<true>(*src, c.w, c.h, c.rx, c.ry))
                << "Max " << c.sw << "x" << c.sh << " " << c.rx << "," << c.ry << (plain ? " plain" : "");
            dst->Min(src.get(), c.rx, c.ry);
            EXPECT_EQ(Pixels(*dst), ModelExtreme<false>(*src, c.w, c.h, c.rx, c.ry))
                << "Min " << c.sw << "x" << c.sh << " " << c.rx << "," << c.ry << (plain ? " plain" : "");
        }
    }
}

TEST(MaxMin, InPlaceMatchesACopy)
{
    // The expected picture comes from an untouched copy, so the test fails if the in-place run
    // reads pixels it has already replaced.
    Surface a = Noise(512, 256, 6, true);
    Surface copy = Make(512, 256);
    copy->Copy(a.get());
    Surface expected = Make(512, 256);
    expected->Max(copy.get(), 4, 2);
    a->Max(a.get(), 4, 2);
    EXPECT_EQ(Pixels(*a), Pixels(*expected));
}

// ---------------------------------------------------------------------------
// Dispersion and Dispersion2

TEST(Dispersion, NoDisplacementCopiesTheSource)
{
    Surface src = Coded(512, 256);
    // Only the blue byte of the map matters, so 0xFFFFFF00 displaces nothing although its other
    // bytes are full. A null map, a level of 0 or below and a level that is not a number also give
    // a plain copy.
    Surface noBlue = Make(512, 256, 0xFFFFFF00), fullBlue = Make(512, 256, 0x000000FF);
    struct Case {
        OMZ_Surface* map;
        float level;
    } cases[] = {{noBlue.get(), 1.0f}, {fullBlue.get(), 0.0f}, {fullBlue.get(), -3.0f},
                 {fullBlue.get(), std::nanf("")}, {nullptr, 1.0f}};
    for (const Case& c : cases) {
        Surface dst = Make(512, 256, 7);
        dst->Dispersion(src.get(), c.map, c.level);
        EXPECT_EQ(Pixels(*dst), Pixels(*src));
    }
}

TEST(Dispersion, FullBlueAtLevelOneMoves31DownAndRight)
{
    // The shift is (255 * 255) >> 11 = 31, the same for both axes. Near the right and bottom edges
    // it stops at the last column and row and does not wrap.
    Surface src = Coded(512, 256), map = Make(512, 256, 0xFF);
    Surface dst = Make(512, 256);
    dst->Dispersion(src.get(), map.get(), 1.0f);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(At(*dst, x, y), Code(std::min(x + 31, 511), std::min(y + 31, 255)));
    // Blue 128 at level 0.5: (127 * 128) >> 11 = 7.
    map = Make(512, 256, 0x80);
    dst->Dispersion(src.get(), map.get(), 0.5f);
    EXPECT_EQ(At(*dst, 100, 50), Code(107, 57));
}

TEST(Dispersion, SmallerSourceAndMapAreClampedToWhatTheyHold)
{
    // At (0, 0) the shift of 31 fits the 40 columns but not the 20 rows, so the row stops at 19.
    Surface src = Coded(40, 20), map = Make(30, 10, 0xFF), dst = Make(512, 256);
    dst->Dispersion(src.get(), map.get(), 1.0f);
    EXPECT_EQ(At(*dst, 0, 0), Code(31, 19));
    EXPECT_EQ(At(*dst, 35, 5), Code(35, 5));   // off the map: not displaced
    EXPECT_EQ(At(*dst, 300, 200), Code(39, 19)); // off the source: its last pixel
}

// The map is read as a run of pixels with the target's row length: target
// pixel (x, y) takes map pixel x + y * 512 whatever the map's own width, and
// blue 0 past the map's last pixel.
TEST(Dispersion, MapIsReadWithTheTargetsRowLength)
{
    Surface src = Coded(512, 256);
    // A 256x256 map has as many pixels as the first 128 target rows, so the lower half is not
    // displaced. A 100x50 map ends within row 9, after 392 pixels, and 1000x300 has more than the
    // target needs.
    const int sizes[][2] = {{256, 256}, {100, 50}, {1000, 300}, {1, 1}, {513, 7}};
    for (const auto& sz : sizes) {
        Surface map = Noise(sz[0], sz[1], unsigned(sz[0] + sz[1]), false);
        Surface dst = Make(512, 256);
        dst->Dispersion(src.get(), map.get(), 0.75f);
        const size_t count = size_t(sz[0]) * size_t(sz[1]);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x) {
                // The running index uses the target's 512 and not the map's width. The factor 191
                // below is 0.75 * 255 cut to a whole number, so the largest shift is (191 * 255)
                // >> 11 = 23.
                const size_t i = size_t(x) + size_t(y) * 512;
                const int blue = i < count ? int(map->pixels[i] & 0xFF) : 0;
                const int d = (191 * blue) >> 11;
                ASSERT_EQ(At(*dst, x, y), Code(std::min(x + d, 511), std::min(y + d, 255)))
                    << sz[0] << "x" << sz[1] << " at " << x << "," << y;
            }
    }
}

// Both forms, on maps ending mid-row and mid-group, sources smaller and
// larger than the target, odd widths, and in place.
TEST(Dispersion, BothFormsAgree)
{
    struct Case {
        int srcW, srcH, mapW, mapH, w, h;
        float level;
    } cases[] = {
        {512, 256, 512, 256, 512, 256, 0.7f}, {512, 256, 100, 37, 512, 256, 1.0f}, {40, 20, 30, 10, 517, 261, 1.0f},
        {1030, 3, 9, 9, 1024, 5, 3.0f},        {7, 1, 7, 1, 7, 1, 0.5f},          {13, 9, 1, 1, 9, 13, 100.0f},
        {600, 300, 1000, 300, 515, 259, 0.3f},
    };
    for (const Case& c : cases)
        for (bool inPlace : {false, true}) {
            Surface map = Noise(c.mapW, c.mapH, unsigned(c.mapW * 7 + c.mapH), false);
            Surface result[2];
            for (int form = 0; form < 2; ++form) {
                FilterPath path(form == 0);
                // Made anew for each form from the same seed, because the in-place run destroys
                // its source. In place, the target has the source's size and the last two sizes of
                // the case are not used.
                Surface src = Noise(c.srcW, c.srcH, unsigned(c.srcW + c.srcH), false);
                if (inPlace) {
                    src->Dispersion(src.get(), map.get(), c.level);
                    // The result moves out before src goes out of scope, so the surface lives on
                    // for the comparison after the loop.
                    result[form] = std::move(src);
                } else {
                    result[form] = Make(c.w, c.h, 5);
                    result[form]->Dispersion(src.get(), map.get(), c.level);
                }
            }
            EXPECT_EQ(Pixels(*result[1]), Pixels(*result[0]))
                << c.w << "x" << c.h << " from " << c.srcW << "x" << c.srcH << (inPlace ? " in place" : "");
        }
}

TEST(Dispersion2, WavesTheInteriorAndLeavesTheBorder)
{
    Surface src = Coded(512, 256), map = Make(512, 256, 0), dst = Make(512, 256, 0xAB);
    At(*map, 20, 30) = 100; // dx = trunc(100 sin 2.0) >> 2 = 22, dy = trunc(100 cos 3.0) >> 2 = -25
    // Row 1 lies in the two-pixel border, where the target keeps its old 0xAB whatever the map
    // says.
    At(*map, 300, 1) = 255; // border: ignored
    dst->Dispersion2(src.get(), map.get(), 0.0f);
    EXPECT_EQ(At(*dst, 20, 30), Code(42, 5));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            if (x == 20 && y == 30)
                continue;
            const bool border = x < 2 || y < 2 || x > 509 || y > 253;
            ASSERT_EQ(At(*dst, x, y), border ? 0xABu : Code(x, y)) << x << "," << y;
        }
    // Displacements past the edges are clamped.
    Surface strong = Make(512, 256, 0xFF);
    dst->Dispersion2(src.get(), strong.get(), 0.0f);
    for (int y = 2; y < 254; ++y)
        for (int x = 2; x < 510; ++x) {
            // The product is cut toward zero, but the shift then rounds down, so -98 >> 2 is -25
            // and not -24. Replacing the shift with a division by 4 would change the negative
            // displacements.
            const int dx = int(255 * std::sin(0.1 * x)) >> 2, dy = int(255 * std::cos(0.1 * y)) >> 2;
            ASSERT_EQ(At(*dst, x, y), Code(std::min(std::max(x + dx, 0), 511), std::min(std::max(y + dy, 0), 255)));
        }
}

// ---------------------------------------------------------------------------
// Parasitize

TEST(Parasitize, ShiftsRowsByTheWave)
{
    Surface s = Coded(512, 256);
    s->Parasitize(1.0f);
    // k = y - 128: shifts 42 (k = +-1), 25 (k = 2), 0 (k = 0), -10 (k = 8).
    struct Case {
        int y, shift;
    } cases[] = {{129, 42}, {127, 42}, {130, 25}, {128, 0}, {136, -10}, {131, 4}};
    for (const Case& c : cases)
        for (int x = 0; x < 512; ++x) {
            // A positive shift moves the row to the right, so x takes its pixel from x - shift.
            // With shift 42 columns 0 to 41 have no source and keep their own pixels; with -10 the
            // last ten do.
            int from = x - c.shift;
            if (from < 0 || from > 511)
                from = x; // the uncovered end keeps its pixels
            ASSERT_EQ(At(*s, x, c.y), Code(from, c.y)) << "row " << c.y << " x " << x;
        }
}

TEST(Parasitize, TooSmallOrInvalidLevelsDoNothing)
{
    for (float level : {0.0009f, 0.0f, -2.0f, std::nanf("")}) {
        Surface s = Coded(512, 256);
        s->Parasitize(level);
        EXPECT_EQ(Pixels(*s), Pixels(*Coded(512, 256)));
    }
    // Shifts of the whole width or more keep the row.
    Surface narrow = Coded(1, 256);
    // The surface is one pixel wide, so any shift other than 0 reaches at least the whole width.
    narrow->Parasitize(1.0f);
    EXPECT_EQ(Pixels(*narrow), Pixels(*Coded(1, 256)));
}

// ---------------------------------------------------------------------------
// PutBobBlur

TEST(PutBobBlur, ZeroFrequencyCopiesTheSource)
{
    Surface src = Coded(512, 256), dst = Make(512, 256);
    dst->PutBobBlur(src.get(), 3, 4, 1.2f, 0.0f);
    EXPECT_EQ(Pixels(*dst), Pixels(*src));
}

TEST(PutBobBlur, DisplacesByTheTurnedWave)
{
    // Source positions wrap around instead of stopping at the edge: row 249 for target row 0 is
    // seven rows above the top, and column 500 for column 0 is twelve to the left.
    Surface src = Coded(512, 256), dst = Make(512, 256);
    struct Case {
        float angle, frequency;
        int x, y, sx, sy;
    } cases[] = {
        {0.5f, 0.3f, 0, 0, 1, 249},    {0.5f, 0.3f, 17, 5, 1, 254},    {0.5f, 0.3f, 300, 100, 284, 111},
        {0.5f, 0.3f, 511, 255, 496, 245}, {0.5f, 0.3f, 100, 200, 100, 187}, {2.0f, 1.7f, 0, 0, 500, 1},
        {2.0f, 1.7f, 17, 5, 1, 247},   {2.0f, 1.7f, 300, 100, 285, 85}, {2.0f, 1.7f, 511, 255, 502, 8},
        {2.0f, 1.7f, 100, 200, 115, 207},
    };
    for (const Case& c : cases) {
        dst->PutBobBlur(src.get(), 0, 0, c.angle, c.frequency);
        EXPECT_EQ(At(*dst, c.x, c.y), Code(c.sx, c.sy)) << c.angle << " " << c.frequency << " at " << c.x << "," << c.y;
    }
}

TEST(PutBobBlur, SmallSourceWrapsAroundItsOwnSize)
{
    Surface src = Coded(100, 60), dst = Make(512, 256);
    dst->PutBobBlur(src.get(), 0, 0, 0.7f, 0.9f);
    for (int i = 0; i < dst->PixelCount(); ++i) {
        // Splits the pixel back into the column and the row it was read from. Both must lie inside
        // the 100x60 source, whose sides are not powers of two.
        const uint32_t p = dst->pixels[i];
        ASSERT_LT(p & 0xFFF, 100u);
        ASSERT_LT(p >> 12, 60u);
    }
}

// The vector form reads the same source pixels as the plain one.
TEST(PutBobBlur, BothFormsAgree)
{
    const int sizes[][4] = {{512, 256, 512, 256}, {64, 32, 517, 261}, {1, 1, 13, 9},
                            {100, 60, 512, 256}, {1024, 512, 1030, 3}, {512, 256, 7, 1}};
    const float waves[][2] = {{0.5f, 0.3f}, {2.0f, 1.7f}, {-4.0f, 12.5f}, {100.0f, 0.01f}, {0.0f, 3000.0f}};
    for (const auto& sz : sizes)
        for (const auto& wave : waves) {
            Surface src = Coded(sz[0], sz[1]);
            Surface plain = Make(sz[2], sz[3]), best = Make(sz[2], sz[3]);
            {
                // The inner braces end this object before the second call, which therefore runs
                // with AVX2 allowed again.
                FilterPath path(true);
                plain->PutBobBlur(src.get(), 0, 0, wave[0], wave[1]);
            }
            best->PutBobBlur(src.get(), 0, 0, wave[0], wave[1]);
            EXPECT_EQ(Pixels(*best), Pixels(*plain)) << sz[0] << "x" << sz[1] << " into " << sz[2] << "x" << sz[3]
                                                     << " angle " << wave[0] << " frequency " << wave[1];
        }
}

// ---------------------------------------------------------------------------
// Fade

TEST(Fade, MixesPerChannel)
{
    // For the mixed case k = 64: red is (191 * 16 + 64 * 48) >> 8 = 23 = 0x17, and the top bytes
    // of both sources are ignored. White to white gives 0xFE at t = 1, since (-255 + 256 * 255) >>
    // 8 = 254. A weight that is not a number gives the same result as t = 0.
    struct Case {
        uint32_t a, b;
        float t;
        uint32_t expected;
    } cases[] = {
        {0x000000, 0xFFFFFF, 0.5f, 0x7F7F7F}, {0xFFFFFF, 0x000000, 0.5f, 0x7E7E7E},
        {0xFF8040, 0x000000, 0.0f, 0xFE7F3F}, {0x000000, 0xFF8040, 1.0f, 0xFF8040},
        {0xFFFFFF, 0xFFFFFF, 1.0f, 0xFEFEFE}, {0xAB102030, 0xCD302010, 0.25f, 0x00171F27},
        {0x000000, 0xFFFFFF, 2.0f, 0xFFFFFF}, {0xFFFFFF, 0x000000, 2.0f, 0x000000},
        {0x808080, 0x000000, -1.0f, 0xFFFFFF}, {0x102030, 0xFFFFFF, std::nanf(""), 0x0F1F2F},
    };
    for (const Case& c : cases) {
        // 27 pixels leave three over after groups of eight, so the end of the run is checked as
        // well.
        Surface a = Make(9, 3, c.a), b = Make(9, 3, c.b), dst = Make(9, 3, 0x55);
        dst->Fade(a.get(), b.get(), c.t);
        for (int i = 0; i < dst->PixelCount(); ++i)
            ASSERT_EQ(dst->pixels[i], c.expected) << std::hex << c.a << " " << c.b << " " << c.t;
    }
}

TEST(Fade, DifferentSizesDrawNothing)
{
    // One row of difference is enough to refuse the call, whichever source has it, and a null
    // source is refused too. The target must keep its fill.
    Surface a = Make(8, 4, 0xFFFFFF), b = Make(8, 5, 0xFFFFFF), dst = Make(8, 4, 0x55);
    dst->Fade(a.get(), b.get(), 0.5f);
    dst->Fade(b.get(), a.get(), 0.5f);
    dst->Fade(nullptr, a.get(), 0.5f);
    dst->Fade(a.get(), nullptr, 0.5f);
    EXPECT_EQ(Pixels(*dst), Pixels(*Make(8, 4, 0x55)));
}

// ---------------------------------------------------------------------------
// LineSub and LineAntialias

std::vector<std::pair<int, int>> Lit(const OMZ_Surface& s, uint32_t background)
{
    // Compares with the given background, so unlike a test for zero it also finds black pixels on
    // a coloured surface. Each pixel is listed once, in row order.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.pixels[y * s.width + x] != background)
                out.push_back({x, y});
    return out;
}

TEST(LineSub, RoundsEndPointsToWholePixels)
{
    using Points = std::vector<std::pair<int, int>>;
    // Both ends are drawn, and each is rounded first: 10.4 becomes 10 and 15.6 becomes 16, giving
    // seven pixels in either direction. In the case from (0, 0) to (6, 3) a tie steps at once, so
    // the second pixel is (1, 1).
    struct Case {
        float x1, y1, x2, y2;
        Points expected;
    } cases[] = {
        {10.4f, 20, 15.6f, 20, {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}, {15, 20}, {16, 20}}},
        {15.6f, 20, 10.4f, 20, {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}, {15, 20}, {16, 20}}},
        {100, 10.4f, 100, 12.6f, {{100, 10}, {100, 11}, {100, 12}, {100, 13}}},
        {0, 0, 6, 3, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
        {3, 3, 3, 3, {{3, 3}}},
        {-3, -1.2f, 2, -1.2f, {}},
        {509, 255, 520, 255, {{509, 255}, {510, 255}, {511, 255}}},
    };
    for (const Case& c : cases) {
        Surface s = Make(512, 256, 0);
        s->LineSub(c.x1, c.y1, c.x2, c.y2, 0xFF00FF);
        Points lit = Lit(*s, 0);
        // Both lists are sorted by row and then column, so the expected points may be written in
        // any order.
        std::sort(lit.begin(), lit.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        Points expected = c.expected;
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(lit, expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        for (auto p : lit)
            EXPECT_EQ(At(*s, p.first, p.second), 0xFF00FFu);
    }
}

TEST(LineSub, LongLinesAreClippedToTheSurface)
{
    Surface s = Make(512, 256, 0);
    s->LineSub(-1000, 128, 5000, 128, 1);
    EXPECT_EQ(Lit(*s, 0).size(), 512u);
    Surface small = Make(20, 10, 0);
    // Only the part inside 20x10 may remain, which is ten pixels as the height runs out first.
    // Clipping must not shift the line, so each pixel still has x equal to y.
    small->LineSub(-1e6f, -1e6f, 1e6f, 1e6f, 1); // the diagonal through the origin
    const auto lit = Lit(*small, 0);
    ASSERT_EQ(lit.size(), 10u);
    for (auto p : lit)
        EXPECT_EQ(p.first, p.second);
}

TEST(LineAntialias, AddsAFivePixelGreyProfile)
{
    Surface s = Make(512, 256, 0);
    s->LineAntialias(10, 20, 20, 20, 255);
    // Offset 128 within the pixel: weights 62, 190, 190, 62 on rows 19..22.
    for (int x = 0; x < 30; ++x)
        for (int y = 16; y < 25; ++y) {
            uint32_t expected = 0;
            if (x >= 10 && x <= 20)
                expected = y == 19 || y == 22 ? 62 : (y == 20 || y == 21 ? 190 : 0);
            ASSERT_EQ(At(*s, x, y), expected * 0x010101u) << x << "," << y;
        }
    // A second pass adds to the first: the outer rows reach 62 + 62 = 124, while the inner ones
    // would reach 380 and stop at 255.
    s->LineAntialias(10, 20, 20, 20, 255);
    EXPECT_EQ(At(*s, 12, 19), 124 * 0x010101u);
    EXPECT_EQ(At(*s, 12, 20), 0xFFFFFFu);

    // Vertical lines spread across columns; coloured pixels turn grey from their blue byte.
    Surface v = Make(512, 256, 0x00FF0010);
    // An intensity of 1000 gives the same 62 and 190 as 255 does. The result starts from the blue
    // byte 0x10 and is written to all three channels, so the red 0xFF disappears: column 99
    // becomes 0x4E4E4E.
    v->LineAntialias(100, 50, 100, 60, 1000);
    EXPECT_EQ(At(*v, 99, 55), (0x10 + 62) * 0x010101u);
    EXPECT_EQ(At(*v, 100, 55), (0x10 + 190) * 0x010101u);
    EXPECT_EQ(At(*v, 97, 55), 0x00FF0010u);
    EXPECT_EQ(At(*v, 100, 61), 0x00FF0010u);
}

TEST(LineAntialias, NoIntensityOrTooCloseToTheEdgeDrawsNothing)
{
    Surface s = Make(512, 256, 0);
    s->LineAntialias(10, 20, 20, 20, 0);
    s->LineAntialias(10, 20, 20, 20, -40);
    // The limits fit a line that needs two pixels free on each side: 1 - 2 is above the surface,
    // 254 + 2 and 510 + 2 are past its end, and 253 + 2 = 255 is the last row, so the final line
    // is drawn.
    s->LineAntialias(10, 1, 300, 1.4f, 255);   // row 1: too close to the top
    s->LineAntialias(10, 254, 300, 254, 255);  // row 254: too close to the bottom
    s->LineAntialias(510, 10, 510, 100, 255);  // column 510: too close to the right
    EXPECT_TRUE(Lit(*s, 0).empty());
    s->LineAntialias(10, 253, 300, 253, 255);
    EXPECT_FALSE(Lit(*s, 0).empty());
}

// ---------------------------------------------------------------------------
// Every operation against hostile arguments: nothing outside any surface is
// touched (the sanitizer build checks it) and nothing crashes.

TEST(FilterSafety, ExtremeArgumentsAndOddSizes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float floats[] = {std::nanf(""), inf, -inf, 3e38f, -3e38f, 1e9f, -1e9f, 0.0f, 0.5f, 1.0f, 7.0f, 70000.0f};
    const int ints[] = {INT32_MIN, -1, 0, 1, 255, 300, INT32_MAX};
    std::vector<Surface> surfaces;
    const int sizes[][2] = {{0, 0}, {1, 1}, {3, 2}, {2, 300}, {7, 5}, {600, 40}, {512, 256}};
    // The order matters, because the calls below use indices 3, 5 and 6 as the 2x300, 600x40 and
    // 512x256 surfaces. A first size of 0 stands for a default-made surface without pixels.
    for (const auto& sz : sizes)
        surfaces.push_back(sz[0] ? Noise(sz[0], sz[1], 9, false) : Surface(new OMZ_Surface()));
    for (Surface& t : surfaces) {
        // The inner loop also reaches t itself, so the filters run in place as well. The pictures
        // are not reset between calls, and each filter works on whatever the last one left.
        for (Surface& o : surfaces) {
            for (float f : floats) {
                t->Dispersion(o.get(), surfaces[3].get(), f);
                t->Dispersion(surfaces[6].get(), o.get(), f);
                t->Dispersion2(o.get(), surfaces[6].get(), f);
                t->Dispersion2(surfaces[5].get(), o.get(), f);
                t->PutBobBlur(o.get(), 0, 0, f, 0.7f);
                t->PutBobBlur(o.get(), 0, 0, 0.7f, f);
                // The target is also the second source. Unless o has the same size the call draws
                // nothing, so the blend itself runs only for matching pairs.
                t->Fade(o.get(), t.get(), f);
            }
            for (int r : {INT32_MIN, 0, 3, 150, INT32_MAX}) {
                t->Max(o.get(), r, 2);
                t->Min(o.get(), 2, r);
            }
        }
        t->Max(nullptr, 1, 1);
        t->Min(nullptr, 1, 1);
        t->Dispersion(nullptr, nullptr, 1.0f);
        t->Dispersion2(nullptr, nullptr, 1.0f);
        t->PutBobBlur(nullptr, 0, 0, 1.0f, 1.0f);
        t->Fade(nullptr, nullptr, 1.0f);
        for (float f : floats) {
            t->Parasitize(f);
            // ~c gives a row of the opposite sign without overflow: INT32_MIN becomes INT32_MAX,
            // where -c would not fit an int.
            for (int c : ints)
                t->RadialBlur(c, ~c, f);
            for (float g : floats) {
                t->LineSub(f, g, -g, 10.0f, 0xFFFFFF);
                t->LineSub(g, 3.0f, f, -g, 0xFFFFFF);
                t->LineAntialias(f, g, 100.0f, -g, 255);
                t->LineAntialias(1.0f, f, g, 5.0f, INT32_MAX);
            }
        }
    }
    // No result is compared, so the test passes by getting this far.
    SUCCEED();
}

} // namespace
