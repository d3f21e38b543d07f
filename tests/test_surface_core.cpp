/*
 * Runs the pixel operations of OMZ_Surface on small or random surfaces and compares the result
 * with fixed values or with the same rule worked out channel by channel in 64-bit integers. The
 * rule tables and Fade are checked twice, with AVX2 allowed and then off, through a helper that
 * flips a switch outside the surfaces and leaves it on, as later tests expect. Lines are compared
 * as sets of lit coordinates, with short lists or with an unclipped walk that leaves the clipping
 * to Plot.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OmzKernel.h"
#include "foundation/OmzCpu.h"
#include "support/TestFiles.h"

namespace {

using Surface = std::unique_ptr<OMZ_Surface>;
// The unique_ptr takes ownership of the raw pointer, so a failed ASSERT that leaves a test early
// still frees the surface.
Surface Make(int w, int h, uint32_t fill) { return Surface(omztest::MakeSurface(w, h, fill)); }

TEST(SurfaceCore, ConstructionAndEmptySurfaces)
{
    OMZ_Surface s(4, 3);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 3);
    EXPECT_NE(s.pixels, nullptr);
    EXPECT_EQ(s.GetRefCount(), 0);

    OMZ_Surface empty;
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.pixels, nullptr);
    // The count must be 0 and not -12, because loops and copies are bounded by it.
    OMZ_Surface negative(-4, 3);
    EXPECT_EQ(negative.PixelCount(), 0);
    // Whole-surface operations on empty surfaces do nothing and read nothing.
    for (OMZ_Surface* e : {&empty, &negative}) {
        e->Clear();
        e->InverseVideo();
        e->Sub(3);
        e->Add(3);
        e->Mul(100);
        // Copy is tried in both directions: here the empty target sets the limit, and in the call
        // on s below the empty source does.
        e->Copy(&s);
        e->Plot(0, 0, 1);
        e->Line(-5, -5, 5, 5, 1);
        s.Copy(e);
    }
    // 2^30 pixels still fit an int, but at four bytes each they make 2^32 bytes, one more than 32
    // bits can hold.
    EXPECT_THROW(OMZ_Surface(1 << 15, 1 << 15), std::bad_alloc);
}

TEST(SurfaceCore, ClearZeroesEveryByte)
{
    Surface s = Make(512, 256, 0xFFFFFFFF);
    s->Clear();
    for (int i = 0; i < s->PixelCount(); ++i)
        ASSERT_EQ(s->pixels[i], 0u);
}

TEST(SurfaceCore, InverseVideoInvertsEveryPixel)
{
    // The rule is one subtraction on the whole word, 0x00FFFFFF - p. No colour channel borrows
    // from the next, as none exceeds 0xFF, but the top byte is negated: 0 - 0xFF wraps to 0x01 in
    // pixel 0.
    Surface s = Make(3, 3, 0x00102030);
    s->pixels[0] = 0xFF102030;
    s->InverseVideo();
    EXPECT_EQ(s->pixels[0], 0x01EFDFCFu);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(s->pixels[i], 0x00EFDFCFu) << "pixel " << i;
}

TEST(SurfaceCore, ChannelArithmetic)
{
    // Sub and Mul clear the top byte, even for Mul 256, which keeps the colours. Add clears it
    // only for amounts of 1 or more and otherwise leaves the whole pixel alone. Mul is a multiply
    // and a shift by 8: 0xFF * 128 >> 8 = 0x7F.
    struct Case {
        const char* op;
        int amount;
        uint32_t before, after;
    } cases[] = {
        {"Sub", 16, 0x00081020, 0x00000010}, {"Sub", 16, 0xAB081020, 0x00000010},
        {"Add", 16, 0x00F81020, 0x00FF2030}, {"Add", 16, 0x77F81020, 0x00FF2030},
        {"Add", 0, 0xAB123456, 0xAB123456},  {"Add", -5, 0xAB123456, 0xAB123456},
        {"Mul", 128, 0x00FF8001, 0x007F4000}, {"Mul", 256, 0xAB123456, 0x00123456},
        {"Mul", 257, 0x00FF8001, 0x00FF8001},
    };
    for (const Case& c : cases) {
        Surface s = Make(2, 1, c.before);
        // Copied into a string so that == compares the text; on the const char* it would compare
        // addresses.
        const std::string op = c.op;
        if (op == "Sub")
            s->Sub(c.amount);
        else if (op == "Add")
            s->Add(c.amount);
        else
            s->Mul(c.amount);
        EXPECT_EQ(s->pixels[0], c.after) << op << " " << c.amount << " of " << std::hex << c.before;
    }
    // Amounts beyond the meaningful ranges clamp without overflow.
    Surface s = Make(1, 1, 0x00808080);
    s->Add(0x7FFFFFFF);
    EXPECT_EQ(s->pixels[0], 0x00FFFFFFu);
    // The smallest int, whose negation does not fit an int, so Sub cannot simply be Add of the
    // opposite amount. The pixel is already white and has to stay white.
    s->Sub(-0x7FFFFFFF - 1);
    EXPECT_EQ(s->pixels[0], 0x00FFFFFFu);
    s->Mul(-1000);
    EXPECT_EQ(s->pixels[0], 0u);
    s->pixels[0] = 0x00010101;
    // A channel of 1 gives 0x7FFFFFFF >> 8 = 8388607, which clamps to 255.
    s->Mul(0x7FFFFFFF);
    EXPECT_EQ(s->pixels[0], 0x00FFFFFFu);
}

// Every channel value against the per-channel rule, for amounts in and far
// beyond the meaningful ranges.
TEST(SurfaceCore, ChannelArithmeticForEveryValue)
{
    // The values sit on both sides of the limits where a narrower type would go wrong: 65536, for
    // example, becomes 0 when cut to 16 bits.
    const int amounts[] = {INT32_MIN, -70000, -300, -256, -255, -1, 0, 1, 16, 128, 254, 255,
                           256, 257, 1000, 65535, 65536, 65537, INT32_MAX};
    auto clamp = [](int64_t c) { return uint32_t(c < 0 ? 0 : (c > 255 ? 255 : c)); };
    for (int amount : amounts) {
        for (int op = 0; op < 3; ++op) {
            Surface s = Make(256, 1, 0);
            // Red rises, green falls and blue rises at half speed, so the three channels of a
            // pixel mostly differ and a mix-up between them shows. The top byte 0xAB reveals
            // whether an operation keeps or clears it.
            for (int c = 0; c < 256; ++c)
                s->pixels[c] = 0xAB000000u | uint32_t(c) << 16 | uint32_t(255 - c) << 8 | uint32_t(c / 2);
            if (op == 0)
                s->Sub(amount);
            else if (op == 1)
                s->Add(amount);
            else
                s->Mul(amount);
            for (int c = 0; c < 256; ++c) {
                const int64_t ch[3] = {c, 255 - c, c / 2};
                uint32_t expect = 0;
                for (int k = 0; k < 3; ++k) {
                    // 64 bits are needed because 255 * INT32_MAX overflows an int.
                    int64_t v = ch[k];
                    if (op == 0)
                        v = v - amount;
                    else if (op == 1)
                        v = v + amount;
                    else
                        v = (v * amount) >> 8;
                    // Red goes in first and is pushed up by the two later shifts, so it ends in
                    // bits 16 to 23 and the top byte stays 0.
                    expect = expect << 8 | clamp(v);
                }
                if (op == 1 && amount < 1)
                    expect = 0xAB000000u | uint32_t(c) << 16 | uint32_t(255 - c) << 8 | uint32_t(c / 2);
                ASSERT_EQ(s->pixels[c], expect) << "op " << op << " amount " << amount << " channel " << c;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The whole-surface operations against their rules written out channel by
// channel, on random pixels of every size class, through the AVX2 forms (when
// the processor has them) and through the plain ones.
// ---------------------------------------------------------------------------

int64_t ChannelOf(uint32_t p, int shift) { return (p >> shift) & 0xFF; }
uint32_t Clamp255(int64_t c) { return uint32_t(c < 0 ? 0 : (c > 255 ? 255 : c)); }

// Applies a per-channel rule to blue, green and red; the alpha byte is 0.
uint32_t PerChannel(const std::function<int64_t(int64_t)>& rule, uint32_t p)
{
    // The rule may return any 64-bit value, negative ones included; the clamp comes before the
    // shift, so no channel can spill into its neighbour.
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= Clamp255(rule(ChannelOf(p, shift))) << shift;
    return out;
}

// One operation with a fixed amount, and the value it must give for a single pixel. The name does
// more than label failures: the test picks the cases for large frames by it, so renaming a case
// changes what is covered.
struct PointCase {
    std::string name;
    std::function<void(OMZ_Surface&)> run;
    std::function<uint32_t(uint32_t)> expect;
};

std::vector<PointCase> PointCases()
{
    std::vector<PointCase> cases;
    cases.push_back({"InverseVideo", [](OMZ_Surface& s) { s.InverseVideo(); },
                     [](uint32_t p) { return 0x00FFFFFFu - p; }});
    for (int a : {INT_MIN, -300, -256, -255, -16, -1, 0, 1, 16, 128, 254, 255, 256, 1000, INT_MAX}) {
        // The amount is captured by value because the lambdas run after this loop has ended. The
        // rule's int64_t parameter makes c - a a 64-bit subtraction, so INT_MIN is harmless.
        cases.push_back({"Sub " + std::to_string(a), [a](OMZ_Surface& s) { s.Sub(a); },
                         [a](uint32_t p) { return PerChannel([a](int64_t c) { return c - a; }, p); }});
        cases.push_back({"Add " + std::to_string(a), [a](OMZ_Surface& s) { s.Add(a); }, [a](uint32_t p) {
                             return a < 1 ? p : PerChannel([a](int64_t c) { return c + a; }, p);
                         }});
    }
    // Both sides of the clamp are covered: 255 * 200 >> 8 = 199 fits, while 255 * 300 >> 8 = 298
    // is cut to 255.
    for (int f : {INT_MIN, -5, -1, 0, 1, 100, 128, 200, 255, 256, 257, 300, 1000, 65535, 65536, 70000, INT_MAX})
        cases.push_back({"Mul " + std::to_string(f), [f](OMZ_Surface& s) { s.Mul(f); },
                         [f](uint32_t p) { return PerChannel([f](int64_t c) { return (c * f) >> 8; }, p); }});
    return cases;
}

// Runs a check once with the AVX2 forms allowed and once with them off.
void OnEveryPath(const std::function<void()>& check)
{
    // A failed ASSERT inside the check returns from the check only, so the second pass and the
    // reset after the loop still run.
    for (bool avx2 : {true, false}) {
        SCOPED_TRACE(avx2 ? "AVX2 forms allowed" : "plain forms");
        OMZ_CpuAllowAvx2(avx2);
        check();
    }
    OMZ_CpuAllowAvx2(true);
}

// Widths and heights: empty, one pixel, odd counts around the vector widths,
// the demo frame and a larger one.
const std::pair<int, int> kSizes[] = {{0, 0}, {1, 1}, {3, 3}, {7, 1}, {9, 1}, {15, 1}, {17, 3},
                                      {31, 5}, {33, 2}, {512, 256}, {1031, 517}};

// Fills all 32 bits, top byte included. The generator is passed by reference and moves on, so each
// surface in a pass gets new pixels.
Surface RandomSurface(int w, int h, std::mt19937& rng)
{
    Surface s(new OMZ_Surface(w, h));
    for (int i = 0; i < s->PixelCount(); ++i)
        s->pixels[i] = rng();
    return s;
}

TEST(SurfaceCore, PointOperationsMatchTheirRulesOnEveryPath)
{
    const std::vector<PointCase> cases = PointCases();
    OnEveryPath([&] {
        // Seeded inside the lambda, so both passes see the same surfaces and a difference can only
        // come from the code path.
        std::mt19937 rng(7);
        for (const auto& size : kSizes)
            for (const PointCase& c : cases) {
                // The large frames with a few amounts only, to keep the test quick.
                const bool large = size.first >= 512;
                if (large && c.name != "InverseVideo" && c.name != "Sub 16" && c.name != "Add 16" &&
                    c.name != "Mul 200" && c.name != "Mul 300")
                    continue;
                Surface s = RandomSurface(size.first, size.second, rng);
                // The operation overwrites its input, so the old pixels are saved first for the
                // rule to work from.
                const std::vector<uint32_t> before(s->pixels, s->pixels + s->PixelCount());
                c.run(*s);
                for (size_t i = 0; i < before.size(); ++i)
                    ASSERT_EQ(s->pixels[i], c.expect(before[i]))
                        << c.name << " on " << size.first << "x" << size.second << " pixel " << i << " of "
                        << std::hex << before[i];
            }
    });
}

// Fade: per channel ((255 - k) a + k b) >> 8 with k = trunc(t * 256), clamped.
uint32_t FadeRule(uint32_t a, uint32_t b, int64_t k)
{
    // The weights add up to 255, not 256, so even k = 0 darkens slightly: 255 * 255 >> 8 = 254. At
    // k = 256 the weight of a is -1, which takes one off b unless that channel of a is black.
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= Clamp255(((255 - k) * ChannelOf(a, shift) + k * ChannelOf(b, shift)) >> 8) << shift;
    return out;
}

TEST(SurfaceCore, FadeMatchesItsRuleOnEveryPath)
{
    // Chosen around the truncation: -0.001 and 0 both give k = 0, 0.999 gives 255, and 1.0 and
    // 1.001 both give 256. The outer values give -128 and 384, where the clamp is needed.
    const float weights[] = {-0.5f, -0.001f, 0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 1.001f, 1.5f};
    OnEveryPath([&] {
        std::mt19937 rng(11);
        for (const auto& size : kSizes)
            for (float t : weights)
                for (int into = 0; into < 3; ++into) { // a third surface, a itself, b itself
                    // The large frames with a few weights only, to keep the test quick.
                    if (size.first >= 512 && (into != 0 || (t != 0.3f && t != 1.0f && t != 1.5f)))
                        continue;
                    Surface a = RandomSurface(size.first, size.second, rng);
                    Surface b = RandomSurface(size.first, size.second, rng);
                    // Some black channels, where the end of the fade differs.
                    for (int i = 0; i < a->PixelCount(); i += 3)
                        a->pixels[i] &= 0xFF00FF00u;
                    Surface other = RandomSurface(size.first, size.second, rng);
                    OMZ_Surface* target = into == 0 ? other.get() : (into == 1 ? a.get() : b.get());
                    // Saved after the black channels are set and before Fade runs, since the
                    // target may be a or b itself.
                    const std::vector<uint32_t> pa(a->pixels, a->pixels + a->PixelCount());
                    const std::vector<uint32_t> pb(b->pixels, b->pixels + b->PixelCount());
                    target->Fade(a.get(), b.get(), t);
                    const int64_t k = int64_t(t * 256);
                    for (size_t i = 0; i < pa.size(); ++i)
                        ASSERT_EQ(target->pixels[i], FadeRule(pa[i], pb[i], k))
                            << "t " << t << " into " << into << " on " << size.first << "x" << size.second
                            << " pixel " << i;
                }
    });
}

TEST(SurfaceCore, CopyCarriesAllBitsAndNeverOverreads)
{
    Surface src = Make(4, 4, 0xDEADBEEF);
    Surface dst = Make(4, 4, 0);
    dst->Copy(src.get());
    EXPECT_EQ(dst->pixels[15], 0xDEADBEEFu);
    // Copy moves a run of pixels and not a rectangle: the four pixels of the 2x2 source fill the
    // first row of the 4x4 target, and pixel 4 keeps its old value.
    Surface small = Make(2, 2, 0x11111111);
    dst->Copy(small.get());
    EXPECT_EQ(dst->pixels[3], 0x11111111u);
    EXPECT_EQ(dst->pixels[4], 0xDEADBEEFu);
    dst->Copy(nullptr);
}

std::set<std::pair<int, int>> Drawn(const OMZ_Surface& s)
{
    // Colour 0 counts as not drawn, so lines under test need another colour. A set also hides a
    // pixel that was drawn twice.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.pixels[y * s.width + x])
                out.insert({x, y});
    return out;
}

TEST(SurfaceCore, LineExcludesEndPointAndClipsPixelByPixel)
{
    using P = std::set<std::pair<int, int>>;
    // In the last case the error term starts at 2 * 2 - 4 = 0, and a tie steps at once, so the
    // second pixel is (1, 1) and not (1, 0).
    struct Case {
        int x1, y1, x2, y2, w, h;
        P expected;
    } cases[] = {
        {0, 0, 3, 0, 8, 8, {{0, 0}, {1, 0}, {2, 0}}},
        {0, 0, 0, 0, 8, 8, {}},
        {0, 0, 2, 2, 8, 8, {{0, 0}, {1, 1}}},
        {-5, 10, 5, 10, 4, 12, {{0, 10}, {1, 10}, {2, 10}, {3, 10}}},
        {3, 0, 0, 0, 8, 8, {{3, 0}, {2, 0}, {1, 0}}},
        {0, 0, 1, 3, 8, 8, {{0, 0}, {0, 1}, {1, 2}}},
        {0, 0, 4, 2, 8, 8, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
    };
    for (const Case& c : cases) {
        Surface s = Make(c.w, c.h, 0);
        s->Line(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
        EXPECT_EQ(Drawn(*s), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

// The step-by-step walk of the algorithm, to check the clipped walk against.
void ReferenceLine(OMZ_Surface& s, int x1, int y1, int x2, int y2, uint32_t colour)
{
    // The differences are taken in int, so this is meant for small coordinates only. The loop runs
    // once per step of the longer axis, which leaves out the end point and draws nothing for a
    // line of length zero.
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0), sy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    const bool steep = dy > dx;
    const int major = steep ? dy : dx, minor = steep ? dx : dy;
    int err = 2 * minor - major, x = x1, y = y1;
    for (int i = 0; i < major; ++i) {
        s.Plot(x, y, colour);
        if (err >= 0) {
            (steep ? x : y) += steep ? sx : sy;
            err -= 2 * major;
        }
        (steep ? y : x) += steep ? sy : sx;
        err += 2 * minor;
    }
}

TEST(SurfaceCore, ClippedLineMatchesTheFullWalk)
{
    unsigned seed = 12345;
    auto next = [&seed](int range) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The low
        // 8 bits, which repeat soonest in such a generator, are dropped. With range 40 the result
        // is 0..80 minus 40.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(2 * range + 1)) - range;
    };
    for (int n = 0; n < 3000; ++n) {
        // Separate initialisers run from left to right, which fixes the order of the draws; as
        // function arguments they would have no set order.
        const int x1 = next(40), y1 = next(40), x2 = next(40), y2 = next(40);
        Surface a = Make(16, 12, 0), b = Make(16, 12, 0);
        a->Line(x1, y1, x2, y2, 1);
        ReferenceLine(*b, x1, y1, x2, y2, 1);
        ASSERT_EQ(Drawn(*a), Drawn(*b)) << x1 << "," << y1 << " -> " << x2 << "," << y2;
    }
}

TEST(SurfaceCore, PlotAndLineIgnoreOutsidePixels)
{
    Surface s = Make(4, 4, 0);
    s->Plot(4, 0, 1);
    s->Plot(-1, 0, 1);
    s->Plot(0, 4, 1);
    s->Plot(3, 3, 0xAB000001);
    EXPECT_EQ(Drawn(*s).size(), 1u);
    EXPECT_EQ(s->pixels[15], 0xAB000001u);
    // The ends are 2^32 - 1 apart, which does not fit an int, and a walk from the start would take
    // over four billion steps. Both lines pass through (0, 0).
    s->Line(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, 7);
    s->Line(2147483647, 0, -2147483647 - 1, 0, 7);
    EXPECT_EQ(s->pixels[0], 7u);
}

} // namespace
