/*
 * Checks triangle texture mapping, bilinear sampling, z-buffering and sprite drawing of
 * OMZ_Surface. Some tests send the same vertices and RefCall through RefFill, a slow and literal
 * filler, and KernelFill, which calls the surface methods, then compare the buffers byte for byte.
 * Others draw small shapes and compare single pixels or the list from Covered with values worked
 * out by hand. RefFill can give up halfway through a triangle, so random tests run it on a scratch
 * copy first and pass on to the kernel only the triangles it accepts. The last tests feed extreme,
 * empty and null arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "OmzKernel.h"
#include "surface/MappingBilinear.h"
#include "support/TestFiles.h"
#include "support/TestRandom.h"

namespace {

using Surface = std::unique_ptr<OMZ_Surface>;
Surface Make(int w, int h, uint32_t fill) { return Surface(omztest::MakeSurface(w, h, fill)); }

using omztest::Lcg;
// Equal sizes and seeds must give equal pixels: the comparison tests build their two starting
// targets by calling this twice with the same arguments.
Surface Noise(int w, int h, uint32_t seed) { return omztest::NoiseSurface(w, h, seed); }

// ---------------------------------------------------------------------------
// A plain reference of the documented algorithms: sorts, walks every row and
// every pixel of the unclipped span with 32-bit 16.16 stepping. Only valid for
// moderate inputs (no value overflows 32 bits).

struct RefVertex {
    // Positions are in target pixels, u and v in texels, and z in z-buffer units. All five travel
    // together when the vertices are sorted.
    float x, y, u, v, z;
};

// Takes x and y with 8 fraction bits, so 256 is one texel. The sample reads a 2 by 2 block, hence
// the last column and last row have no full block and give 0, as negative positions do.
uint32_t RefBilinear(const OMZ_Surface& t, int x, int y, bool withAlpha, uint32_t previous)
{
    const int ix = x >> 8, iy = y >> 8, fx = x & 0xFF, fy = y & 0xFF;
    if (x < 0 || y < 0 || ix > t.width - 2 || iy > t.height - 2)
        return 0;
    const uint32_t* p = t.pixels;
    const uint32_t T00 = p[iy * t.width + ix], T10 = p[iy * t.width + ix + 1];
    const uint32_t T01 = p[(iy + 1) * t.width + ix], T11 = p[(iy + 1) * t.width + ix + 1];
    // The weights add up to 255 * 255 = 65025 while the result is divided by 65536, so a flat area
    // darkens slightly: 255 * 65025 >> 16 is 253.
    const int w00 = (255 - fx) * (255 - fy), w10 = fx * (255 - fy), w01 = (255 - fx) * fy, w11 = fx * fy;
    // Without alpha only three channels are computed and the top byte comes from the previous
    // value; an out-of-range sample has already returned 0, top byte included.
    uint32_t out = withAlpha ? 0 : (previous & 0xFF000000u);
    for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8) {
        auto c = [&](uint32_t px) { return int((px >> shift) & 0xFF); };
        const int ch = (w00 * c(T00) + w10 * c(T10) + w01 * c(T01) + w11 * c(T11)) >> 16;
        out |= uint32_t(ch) << shift;
    }
    return out;
}

enum class RefMode { Blend, Copy, Depth };

// Only Blend reads alpha and level. Copy and Depth ignore both, so their table entries hold plain
// zeros.
struct RefCall {
    RefMode mode;
    bool bilinear;
    bool alpha;
    int level;
};

// 16.16 conversion of a 32-bit filler; clears ok when the value does not fit.
int64_t Fix(float value, bool& ok)
{
    const float scaled = value * 65536.0f;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected too. The cast below would be undefined for a value outside this range.
    if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f)) {
        ok = false;
        return 0;
    }
    return int32_t(scaled);
}

// Returns false (with the surfaces partly drawn) when the triangle needs a
// value that does not fit a 32-bit 16.16 filler.
bool RefFill(OMZ_Surface& dst, std::vector<uint16_t>* zb, const OMZ_Surface& tex, RefVertex A, RefVertex B,
             RefVertex C, RefCall call)
{
    bool ok = true;
    // Opacities of 2 or less are never drawn, and texture alpha can only lower the level, so
    // nothing can appear here. Returning before any conversion also keeps such a triangle from
    // being reported as overflowing.
    if (call.mode == RefMode::Blend && call.level < 3)
        return true;
    // Three conditional swaps sort the vertices by y, leaving A at the top and C at the bottom.
    // The edge from A to C is then the long one, crossing every row.
    if (C.y < B.y)
        std::swap(B, C);
    if (A.y > B.y)
        std::swap(A, B);
    if (C.y < B.y)
        std::swap(B, C);
    // A triangle without height has no rows to fill, and the divisions by C.y - A.y below depend
    // on this exit.
    if (A.y == C.y)
        return true;
    const int first = int(std::floor(A.y + 0.5f)), last = int(std::floor(C.y + 0.5f));
    // xM is where the long edge passes the height of B. If B lies left of it, both short edges
    // bound the spans on the left. The side is decided once per triangle, so on rows beyond the
    // ends the extrapolated edges swap places and the span comes out empty.
    const float xM = A.x + (B.y - A.y) * (C.x - A.x) / (C.y - A.y);
    const bool shortLeft = B.x < xM;
    // Interpolates everything but y, which is left at 0 because the row already fixes it.
    auto lerp = [](const RefVertex& p, const RefVertex& q, float t) {
        return RefVertex{p.x + t * (q.x - p.x), 0, p.u + t * (q.u - p.u), p.v + t * (q.v - p.v), p.z + t * (q.z - p.z)};
    };
    for (int y = first; y <= last; ++y) {
        if (y < 0 || y >= dst.height)
            continue;
        const float yf = float(y);
        const RefVertex L = lerp(A, C, (yf - A.y) / (C.y - A.y));
        RefVertex S;
        // A row exactly at B.y belongs to the upper short edge. With a flat top that edge has no
        // height, so the row is skipped; with a flat bottom the same choice keeps the last row.
        if (yf <= B.y) {
            if (A.y == B.y)
                continue;
            S = lerp(A, B, (yf - A.y) / (B.y - A.y));
        } else {
            if (B.y == C.y)
                continue;
            S = lerp(B, C, (yf - B.y) / (C.y - B.y));
        }
        // Edges that meet give a span of no width, and the gradients below divide by this
        // difference.
        if (L.x == S.x)
            continue;
        const float left = shortLeft ? S.x : L.x, right = shortLeft ? L.x : S.x;
        // The left end is exclusive and the right end inclusive: edges at 5 and 9 give columns 6
        // to 9. Two triangles sharing an edge therefore do not both draw a pixel lying exactly on
        // it.
        const int x0 = int(std::floor(left)) + 1, x1 = int(std::floor(right));
        if (x1 < x0)
            continue;
        // Both differences run from L to S, so the sign of the gradient is right whichever of the
        // two edges is on the left.
        const float du = (S.u - L.u) / (S.x - L.x), dv = (S.v - L.v) / (S.x - L.x), dz = (S.z - L.z) / (S.x - L.x);
        // Start values belong to the first pixel of the whole span, even when it lies far left of
        // the target. Adding the truncated steps from there gives the rounding that a clipping
        // filler has to reproduce.
        int64_t u = Fix(L.u + (float(x0) - L.x) * du, ok), v = Fix(L.v + (float(x0) - L.x) * dv, ok);
        int64_t z = Fix(L.z + (float(x0) - L.x) * dz, ok);
        const int64_t su = Fix(du, ok), sv = Fix(dv, ok), sz = Fix(dz, ok);
        for (int x = x0; x <= x1; ++x, u += su, v += sv, z += sz) {
            // The counters are 64 bits wide so that leaving the 32-bit range can be seen instead
            // of wrapping. This comes before the off-target test, so an overflow at an invisible
            // pixel also rejects the triangle.
            for (int64_t value : {u, v, z})
                ok = ok && value >= INT32_MIN && value <= INT32_MAX;
            if (!ok)
                return false;
            if (x < 0 || x >= dst.width)
                continue;
            uint32_t& px = dst.pixels[y * dst.width + x];
            // The shift rounds down, so a coordinate of -0.5 becomes texel -1 and is outside;
            // rounding toward zero would wrongly give texel 0.
            const int tu = int(u >> 16), tv = int(v >> 16);
            const bool inside = tu >= 0 && tu < tex.width && tv >= 0 && tv < tex.height;
            const uint32_t texel = inside ? tex.pixels[tv * tex.width + tu] : 0;
            if (call.mode == RefMode::Depth) {
                const int d = int(z >> 16);
                uint16_t& stored = (*zb)[y * dst.width + x];
                // Depth 0 and below is never drawn, and an equal depth loses, so the first of two
                // coinciding surfaces stays.
                if (d <= 0 || d >= stored)
                    continue;
                // Colour needs a texel inside the texture but the depth below is stored
                // regardless, so parts of a triangle beyond the texture still hide what is drawn
                // later. The shift by 8 turns 16.16 into the sampler's 8 fraction bits.
                if (inside)
                    px = call.bilinear ? RefBilinear(tex, int(u >> 8), int(v >> 8), false, 0) : texel;
                stored = uint16_t(d);
            } else if (call.mode == RefMode::Copy) {
                if (inside)
                    px = call.bilinear ? RefBilinear(tex, int(u >> 8), int(v >> 8), false, 0) : texel;
            } else if (inside) {
                const uint32_t s = call.bilinear ? RefBilinear(tex, int(u >> 8), int(v >> 8), call.alpha, 0) : texel;
                // Dividing by 256 means a full alpha of 255 at level 255 gives opacity 254, and at
                // level 3 gives 2, which is under the threshold.
                const int a = call.alpha ? (int(s >> 24) * call.level) >> 8 : call.level;
                if (a <= 2)
                    continue;
                // Only the three low channels are filled in, so a blended pixel ends with a top
                // byte of 0 whatever the target held.
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int t = (px >> shift) & 0xFF, c = (s >> shift) & 0xFF;
                    out |= uint32_t((t * (255 - a) + c * a) >> 8) << shift;
                }
                px = out;
            }
        }
    }
    return ok;
}

// Blend and Copy go to two overloads of Mapping, told apart by the trailing alpha and level
// arguments. The z-buffer is dereferenced for Depth alone, so the other modes may pass null.
void KernelFill(OMZ_Surface& dst, std::vector<uint16_t>* zb, OMZ_Surface& tex, const RefVertex& A,
                const RefVertex& B, const RefVertex& C, RefCall call)
{
    const int bil = call.bilinear ? 1 : 0;
    switch (call.mode) {
    case RefMode::Blend:
        dst.Mapping(&tex, A.x, A.y, B.x, B.y, C.x, C.y, A.u, A.v, B.u, B.v, C.u, C.v, bil, call.alpha, call.level);
        break;
    case RefMode::Copy:
        dst.Mapping(&tex, A.x, A.y, B.x, B.y, C.x, C.y, A.u, A.v, B.u, B.v, C.u, C.v, bil);
        break;
    case RefMode::Depth:
        dst.MappingZB(zb->data(), &tex, A.x, A.y, B.x, B.y, C.x, C.y, A.u, A.v, A.z, B.u, B.v, B.z, C.u, C.v, C.z,
                      bil);
        break;
    }
}

// Pixels of a surface that differ from `background`, as (x, y) pairs.
std::vector<std::pair<int, int>> Covered(const OMZ_Surface& s, uint32_t background)
{
    // Pixels are listed row by row, so two lists can be compared directly. A pixel drawn in the
    // background colour does not count, so callers pick a texture colour that differs from it.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.pixels[y * s.width + x] != background)
                out.emplace_back(x, y);
    return out;
}

// Draws one triangle with a uniform texture and returns the covered pixels.
std::vector<std::pair<int, int>> Coverage(float xA, float yA, float xB, float yB, float xC, float yC, int w = 32,
                                          int h = 32)
{
    Surface dst = Make(w, h, 0);
    Surface tex = Make(4, 4, 0x00FFFFFF);
    // Every vertex has texture position (1, 1), well inside the 4 by 4 texture, so the shape alone
    // decides which pixels change.
    dst->Mapping(tex.get(), xA, yA, xB, yB, xC, yC, 1, 1, 1, 1, 1, 1, 0);
    return Covered(*dst, 0);
}

// ---------------------------------------------------------------------------
// Bilinear samplers

TEST(SurfaceMappingSampler, WeightsAre255MinusFraction)
{
    Surface s = Make(3, 3, 0xFFFFFFFF);
    // A uniform area of 255 samples as 253, whatever the fraction.
    for (int f : {0, 1, 128, 255}) {
        EXPECT_EQ(s->GetPixelRGB_BiLinear256(f, 255 - f), 0x00FDFDFD) << f;
        PIXEL32 out;
        out.value = 0;
        s->GetPixelRGB_BiLinear256alpha(out, f, 255 - f, true);
        EXPECT_EQ(out.value, 0xFDFDFDFDu);
    }
    // Exact weighting of distinct texels, one channel per byte.
    Surface g = Noise(5, 4, 7);
    // The largest values stop just inside the last usable block of the 5 by 4 texture: column 3
    // with fraction 255, and row 2.
    for (int x : {0, 77, 256 + 13, 3 * 256 + 255})
        for (int y : {0, 200, 2 * 256 + 1}) {
            EXPECT_EQ(uint32_t(g->GetPixelRGB_BiLinear256(x, y)), RefBilinear(*g, x, y, false, 0)) << x << "," << y;
            PIXEL32 out;
            // The distinct top byte shows whether the call without alpha preserves it; the call
            // with alpha must overwrite it.
            out.value = 0xAB123456u;
            g->GetPixelRGB_BiLinear256alpha(out, x, y, false);
            EXPECT_EQ(out.value, RefBilinear(*g, x, y, false, 0xAB000000u));
            g->GetPixelRGB_BiLinear256alpha(out, x, y, true);
            EXPECT_EQ(out.value, RefBilinear(*g, x, y, true, 0));
        }
}

// The vectorised block blend and the portable one agree on every fraction.
TEST(SurfaceMappingSampler, BlockBlendsAgree)
{
    // Each of the 65536 fraction pairs is tried. Every eighth fx uses an all-white block, which
    // gives the largest sums and would expose an overflow in either form.
    Lcg rng{42};
    uint32_t block[4];
    for (int fy = 0; fy < 256; ++fy)
        for (int fx = 0; fx < 256; ++fx) {
            for (uint32_t& t : block)
                t = (fx & 7) == 0 ? 0xFFFFFFFFu : rng.Next();
            ASSERT_EQ(omz_mapping::BlendBlock(block, 2, uint32_t(fx), uint32_t(fy)),
                      omz_mapping::BlendBlockPortable(block, 2, uint32_t(fx), uint32_t(fy)));
        }
}

TEST(SurfaceMappingSampler, LastColumnLastRowAndNegativeAreZero)
{
    Surface s = Make(4, 3, 0xFFFFFFFF);
    // For a 4 by 3 surface the last usable block starts at column 2, row 1, so the first case is
    // the furthest one that still samples. The huge values check that the range test itself copes
    // with the ends of int.
    struct Case {
        int x, y;
        bool zero;
    } cases[] = {{2 * 256 + 255, 1 * 256 + 255, false}, {3 * 256, 0, true},  {0, 2 * 256, true},
                 {-1, 0, true},                         {0, -1, true},       {1 << 30, 0, true},
                 {std::numeric_limits<int>::min(), 0, true}, {0, std::numeric_limits<int>::max(), true}};
    for (const Case& c : cases) {
        EXPECT_EQ(s->GetPixelRGB_BiLinear256(c.x, c.y) == 0, c.zero) << c.x << "," << c.y;
        PIXEL32 out;
        out.value = 0x12345678u;
        s->GetPixelRGB_BiLinear256alpha(out, c.x, c.y, false);
        EXPECT_EQ(out.value == 0, c.zero);
    }
    // Neither a default-constructed surface nor a single texel contains a 2 by 2 block, so even
    // position (0, 0) has to give 0.
    OMZ_Surface empty;
    EXPECT_EQ(empty.GetPixelRGB_BiLinear256(0, 0), 0);
    OMZ_Surface one(1, 1);
    one.pixels[0] = 0xFFFFFFFF;
    EXPECT_EQ(one.GetPixelRGB_BiLinear256(0, 0), 0);
}

// ---------------------------------------------------------------------------
// Triangle coverage

TEST(SurfaceMappingFill, VertexOrderDoesNotMatter)
{
    const float v[3][2] = {{3.3f, 2.4f}, {27.9f, 11.0f}, {9.2f, 29.6f}};
    const auto expected = Coverage(v[0][0], v[0][1], v[1][0], v[1][1], v[2][0], v[2][1]);
    EXPECT_FALSE(expected.empty());
    int order[3] = {0, 1, 2};
    // The order starts out sorted, so the loop visits the five other permutations and then stops.
    while (std::next_permutation(order, order + 3)) {
        const auto got = Coverage(v[order[0]][0], v[order[0]][1], v[order[1]][0], v[order[1]][1],
                                  v[order[2]][0], v[order[2]][1]);
        EXPECT_EQ(got, expected);
    }
}

TEST(SurfaceMappingFill, FillRuleLeftExclusiveRightInclusive)
{
    // A rectangle-ish quad half: left edge x = 5, right edge x = 9, rows 10..20.
    const auto px = Coverage(5, 10, 9, 10, 9, 20);
    const auto px2 = Coverage(5, 10, 5, 20, 9, 20);
    // The two halves together make up the rectangle. Pixels listed twice would not matter, since
    // only the extreme columns are looked at.
    std::vector<std::pair<int, int>> all(px);
    all.insert(all.end(), px2.begin(), px2.end());
    int minX = 100, maxX = -1;
    for (const auto& p : all) {
        minX = std::min(minX, p.first);
        maxX = std::max(maxX, p.first);
    }
    EXPECT_EQ(minX, 6);
    EXPECT_EQ(maxX, 9);
}

TEST(SurfaceMappingFill, RowRangeFromRoundedEnds)
{
    struct Case {
        float yTop, yBottom;
        int firstRow, lastRow;
    } cases[] = {{2.4f, 7.5f, 3, 7}, {2.5f, 8.0f, 3, 8}, {1.0f, 7.0f, 2, 7}, {-3.0f, 40.0f, 0, 31}};
    // Rows run from floor(yA + 0.5) to floor(yC + 0.5), but a row outside
    // [yA, yC] has its extrapolated edges crossed and stays empty, and so does
    // a row through the apex: the covered rows are those with yA < y <= yC.
    for (const Case& c : cases) {
        // Apex at the top, flat bottom.
        const auto px = Coverage(16, c.yTop, -50, c.yBottom, 80, c.yBottom);
        // The base is 130 pixels wide, so even the first row below the apex is broad enough to
        // hold whole pixels and the row limits are not hidden by a thin tip.
        ASSERT_FALSE(px.empty());
        int lo = 100, hi = -1;
        for (const auto& p : px) {
            lo = std::min(lo, p.second);
            hi = std::max(hi, p.second);
        }
        EXPECT_EQ(lo, c.firstRow) << c.yTop;
        EXPECT_EQ(hi, c.lastRow) << c.yBottom;
    }
}

TEST(SurfaceMappingFill, FlatTopSkipsItsRowFlatBottomKeepsIt)
{
    auto rows = [](const std::vector<std::pair<int, int>>& px) {
        int lo = 100, hi = -1;
        for (const auto& p : px) {
            lo = std::min(lo, p.second);
            hi = std::max(hi, p.second);
        }
        return std::make_pair(lo, hi);
    };
    // Rows through an apex are empty (both edges meet there).
    EXPECT_EQ(rows(Coverage(2, 10, 30, 10, 16, 25)), std::make_pair(11, 24));
    // One row below the apex the triangle is 28 / 15 = 1.87 pixels wide, from about 15.07 to
    // 16.93, so column 16 is covered and row 6 counts.
    EXPECT_EQ(rows(Coverage(16, 5, 2, 20, 30, 20)), std::make_pair(6, 20));
    // Degenerate triangles draw nothing.
    EXPECT_TRUE(Coverage(2, 10, 30, 10, 16, 10).empty());
    // This one has height but no width: both edges stay at x = 5, so each row is rejected on its
    // own, unlike the flat case above.
    EXPECT_TRUE(Coverage(5, 2, 5, 12, 5, 30).empty());
}

// The kernel against the plain reference, on random triangles partly outside
// the target and partly outside the texture, for every kind of call.
TEST(SurfaceMappingFill, MatchesReferenceBitForBit)
{
    Surface tex = Noise(19, 13, 3);
    const RefCall calls[] = {
        {RefMode::Blend, false, false, 200}, {RefMode::Blend, true, false, 255}, {RefMode::Blend, false, true, 180},
        {RefMode::Blend, true, true, 255},   {RefMode::Copy, false, false, 0},   {RefMode::Copy, true, false, 0},
        {RefMode::Depth, false, false, 0},   {RefMode::Depth, true, false, 0},
    };
    Lcg rng{12345};
    int skipped = 0;
    const int callCount = int(sizeof(calls) / sizeof(calls[0]));
    // Triangles around the target, then triangles reaching far outside it.
    for (int pass = 0; pass < 2 * callCount; ++pass) {
        // The second round of passes uses the same calls with vertices up to 3000 pixels away, so
        // most of a span may have to be clipped.
        const float reach = pass < callCount ? 15.0f : 3000.0f;
        const RefCall& call = calls[pass % callCount];
        Surface ours = Noise(48, 40, 99), ref = Noise(48, 40, 99);
        std::vector<uint16_t> zOurs(48 * 40, 0xFFFF), zRef(48 * 40, 0xFFFF);
        for (int i = 0; i < 60; ++i) {
            RefVertex v[3];
            for (RefVertex& p : v)
                p = RefVertex{rng.Uniform(-reach, 48 + reach), rng.Uniform(-reach, 40 + reach), rng.Uniform(-3, 22),
                              rng.Uniform(-3, 16), rng.Uniform(-200, 32000)};
            // Triangles steep enough to overflow a 32-bit filler are left out.
            Surface trial = Make(48, 40, 0);
            // The reference draws on a copy because it may stop halfway. The copy replaces the
            // real reference only after success, so a skipped triangle leaves no trace on either
            // side.
            std::memcpy(trial->pixels, ref->pixels, 48 * 40 * 4);
            std::vector<uint16_t> zTrial(zRef);
            if (!RefFill(*trial, &zTrial, *tex, v[0], v[1], v[2], call)) {
                ++skipped;
                continue;
            }
            std::swap(ref, trial);
            zRef.swap(zTrial);
            KernelFill(*ours, &zOurs, *tex, v[0], v[1], v[2], call);
        }
        ASSERT_EQ(0, std::memcmp(ours->pixels, ref->pixels, 48 * 40 * 4)) << int(call.mode) << call.bilinear;
        Surface untouched = Noise(48, 40, 99);
        // Guards against an empty success, where both sides would match because nothing was drawn.
        EXPECT_NE(0, std::memcmp(ours->pixels, untouched->pixels, 48 * 40 * 4));
        ASSERT_EQ(zOurs, zRef);
    }
    // Of the 16 * 60 = 960 triangles fewer than 80 may be left out, so that the comparison keeps
    // its worth.
    EXPECT_LT(skipped, 80);
}

// Far-away vertices: the kernel clips before stepping, yet its pixels equal
// those of stepping from the unclipped first pixel.
TEST(SurfaceMappingFill, ClippedSpansStepLikeUnclippedOnes)
{
    Surface tex = Noise(64, 64, 5);
    // Spans here can start tens of thousands of pixels left of the target. Each truncated step may
    // lose up to 1/65536 of a texel, so 90000 steps can drift by about 1.4 texels; working out u
    // afresh at the first visible pixel would pick other texels.
    const RefVertex tris[][3] = {
        {{-90000, 3, 10, 1, 0}, {200, 1, 50, 20, 0}, {300, 60, 60, 60, 0}},
        {{-10, -50000, 3, 2, 0}, {70, 90, 60, 30, 0}, {-40, 30000, 1, 62, 0}},
        {{-3000.5f, -7.25f, 0, 0, 0}, {4000.25f, 20.5f, 63, 10, 0}, {10.0f, 33000.0f, 30, 63, 0}},
    };
    for (const auto& t : tris)
        for (bool bilinear : {false, true}) {
            Surface ours = Make(40, 30, 0x00102030), ref = Make(40, 30, 0x00102030);
            const RefCall call{RefMode::Blend, bilinear, false, 255};
            KernelFill(*ours, nullptr, *tex, t[0], t[1], t[2], call);
            ASSERT_TRUE(RefFill(*ref, nullptr, *tex, t[0], t[1], t[2], call));
            EXPECT_FALSE(Covered(*ours, 0x00102030).empty());
            ASSERT_EQ(0, std::memcmp(ours->pixels, ref->pixels, 40 * 30 * 4));
        }
}

// ---------------------------------------------------------------------------
// Pixel rules

TEST(SurfaceMappingBlend, OpacityRules)
{
    Surface tex = Make(4, 4, 0x01FFFFFF); // alpha 1
    auto draw = [&](bool alpha, int level) {
        // The top byte of the background is set and blending clears it, so a drawn pixel shows up
        // even if its colour stays black.
        Surface dst = Make(8, 8, 0xAA000000);
        dst->Mapping(tex.get(), 0, 0, 8, 0, 8, 8, 0.5f, 0.5f, 3.5f, 0.5f, 3.5f, 3.5f, 0, alpha, level);
        return dst;
    };
    EXPECT_TRUE(Covered(*draw(false, 2), 0xAA000000).empty());
    // The texels have alpha 1, which would hide them if it were used, so this also shows that
    // texture alpha is ignored when the flag is off.
    EXPECT_FALSE(Covered(*draw(false, 3), 0xAA000000).empty());
    for (int i = 0; i < 16; ++i)
        tex->pixels[i] = 0xFFFFFFFF;
    // Level 3 with texture alpha: 255 * 3 >> 8 = 2, never drawn.
    EXPECT_TRUE(Covered(*draw(true, 3), 0xAA000000).empty());
    // Opacity 255: channels 255 over 0 give 254, and the top byte is cleared.
    EXPECT_EQ(draw(false, 255)->pixels[1 * 8 + 5], 0x00FEFEFEu);
    // Texture alpha 255 at level 255 is opacity 254.
    EXPECT_EQ(draw(true, 255)->pixels[1 * 8 + 5], 0x00FDFDFDu);
    Surface levelled = draw(false, 100);
    EXPECT_EQ(levelled->pixels[1 * 8 + 5], 0x00636363u); // 255 * 100 >> 8 = 99
    // Levels above 255 act as 255; negative levels draw nothing.
    EXPECT_EQ(draw(false, 1000)->pixels[1 * 8 + 5], 0x00FEFEFEu);
    EXPECT_TRUE(Covered(*draw(false, -7), 0xAA000000).empty());
}

TEST(SurfaceMappingBlend, BilinearLastColumnIsTransparentWithAlpha)
{
    Surface tex = Make(4, 4, 0xFFFFFFFF);
    Surface dst = Make(8, 8, 0x00000000);
    // Texture coordinates 3..4: every sample lies in the last column.
    dst->Mapping(tex.get(), 0, 0, 8, 0, 8, 8, 3.0f, 0, 3.9f, 0, 3.9f, 3.9f, 1, true, 255);
    EXPECT_TRUE(Covered(*dst, 0).empty());
    // Without texture alpha it blends black over the target.
    Surface grey = Make(8, 8, 0x00808080);
    grey->Mapping(tex.get(), 0, 0, 8, 0, 8, 8, 3.0f, 0, 3.9f, 0, 3.9f, 3.9f, 1, false, 255);
    // The samples are 0 and the opacity is 255, so nothing of the grey remains: (0x80 * 0 + 0 *
    // 255) >> 8 is 0.
    EXPECT_EQ(grey->pixels[1 * 8 + 5], 0x00000000u);
}

TEST(SurfaceMappingCopy, TopByteRules)
{
    // The plain copy moves the whole 32-bit texel, while the bilinear one yields only three
    // channels and leaves 0 in the top byte.
    Surface tex = Make(4, 4, 0x7F112233);
    Surface plain = Make(8, 8, 0);
    plain->Mapping(tex.get(), 0, 0, 8, 0, 8, 8, 0, 0, 2, 0, 2, 2, 0);
    EXPECT_EQ(plain->pixels[1 * 8 + 5], 0x7F112233u);
    Surface bil = Make(8, 8, 0);
    bil->Mapping(tex.get(), 0, 0, 8, 0, 8, 8, 0, 0, 2, 0, 2, 2, 1);
    EXPECT_EQ(bil->pixels[1 * 8 + 5], 0x00102132u); // 0x11, 0x22, 0x33 weighted by 65025 / 65536
}

// ---------------------------------------------------------------------------
// Z-buffer

TEST(SurfaceMappingDepth, TestAndWrite)
{
    Surface tex = Make(4, 4, 0x00ABCDEF);
    Surface dst = Make(16, 16, 0);
    std::vector<uint16_t> zb(256, 0xFFFF);
    auto draw = [&](float z, float u) {
        // Depth is the same at all three vertices, and u shifts the texture sideways: with u = 100
        // every texel lies beyond the 4 texel width.
        dst->MappingZB(zb.data(), tex.get(), 0, 0, 16, 0, 16, 16, u, 0, z, u + 3, 0, z, u + 3, 3, z, 0);
    };
    draw(1.0f, 0);
    const auto covered = Covered(*dst, 0);
    EXPECT_FALSE(covered.empty());
    for (const auto& p : covered)
        EXPECT_EQ(zb[p.second * 16 + p.first], 1);
    // The same call again: equal depth fails the test.
    std::fill(dst->pixels, dst->pixels + 256, 0u);
    draw(1.0f, 0);
    EXPECT_TRUE(Covered(*dst, 0).empty());

    // Depth below 1 draws nothing; a texel outside the texture still writes depth.
    std::fill(zb.begin(), zb.end(), 0xFFFF);
    // In 16.16 form 0.99 has a whole part of 0, which fails the test, while 1.0 above is the
    // smallest depth that passes.
    draw(0.99f, 0);
    EXPECT_TRUE(Covered(*dst, 0).empty());
    EXPECT_EQ(std::count(zb.begin(), zb.end(), 0xFFFF), 256);
    draw(500.0f, 100.0f);
    EXPECT_TRUE(Covered(*dst, 0).empty());
    EXPECT_EQ(zb[1 * 16 + 5], 500);
}

TEST(SurfaceMappingDepth, UnrepresentableDepthsAreNotDrawn)
{
    Surface tex = Make(4, 4, 0x00ABCDEF);
    // Depth is stepped as a signed 16.16 value, and 32768 * 65536 is 2^31, one more than an int32
    // can hold. So 65535 is refused although the 16-bit buffer could store it.
    for (float z : {32768.0f, 40000.0f, 65535.0f, 1e9f, -1e9f, INFINITY, -INFINITY, NAN}) {
        Surface dst = Make(16, 16, 0);
        std::vector<uint16_t> zb(256, 0xFFFF);
        dst->MappingZB(zb.data(), tex.get(), 0, 0, 16, 0, 16, 16, 0, 0, z, 3, 0, z, 3, 3, z, 0);
        EXPECT_TRUE(Covered(*dst, 0).empty()) << z;
        EXPECT_EQ(std::count(zb.begin(), zb.end(), 0xFFFF), 256) << z;
    }
    // A depth ramp crossing 32768 along x: only the representable part is drawn.
    Surface dst = Make(64, 4, 0);
    std::vector<uint16_t> zb(256, 0xFFFF);
    // Depth rises by 4522 / 201, about 22.5 per pixel, from 32000 at x = -1, and so passes 32768
    // near x = 33. Column 5 must be drawn and column 60 must not.
    dst->MappingZB(zb.data(), tex.get(), -1, -10, 200, -10, -1, 40, 0, 0, 32000, 0, 0, 36522, 0, 0, 32000, 0);
    for (int x = 0; x < 64; ++x) {
        const int d = zb[64 + x];
        if (d != 0xFFFF) {
            EXPECT_LT(d, 32768);
        }
        // Colour and depth have to be written together or not at all.
        EXPECT_EQ(dst->pixels[64 + x] != 0, d != 0xFFFF);
    }
    EXPECT_NE(zb[64 + 5], 0xFFFF);
    EXPECT_EQ(zb[64 + 60], 0xFFFF);
}

// ---------------------------------------------------------------------------
// Sprites

TEST(SurfaceMappingSprite, UnrotatedSpriteLeavesOutItsBorder)
{
    struct Case {
        int w, h;
        float x, y;
    } cases[] = {{10, 8, 20.0f, 16.0f}, {12, 6, 15.5f, 9.25f}};
    for (const Case& c : cases) {
        Surface spr = Make(c.w, c.h, 0xFF00FF00);
        Surface dst = Make(40, 32, 0);
        dst->DrawSprite(spr.get(), false, c.x, c.y, 1.0f, 0.0f, 255, false);
        // The quad spans x + 1 - w/2 .. x + w - 2 - w/2 (and likewise in y); the
        // fill rule covers left < px <= right, and the flat top row is left out.
        const float left = c.x + 1 - c.w / 2.0f, right = c.x + c.w - 2 - c.w / 2.0f;
        const float top = c.y + 1 - c.h / 2.0f, bottom = c.y + c.h - 2 - c.h / 2.0f;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool covered = x > left && x <= right && y > top && y <= bottom;
                EXPECT_EQ(dst->pixels[y * 40 + x], covered ? 0x0000FE00u : 0u) << x << "," << y;
            }
    }
}

TEST(SurfaceMappingSprite, RotatedSpriteMatchesTwoTriangles)
{
    Surface spr = Noise(16, 12, 8);
    Surface a = Make(64, 64, 0x00404040), b = Make(64, 64, 0x00404040);
    const float x = 30.3f, y = 28.7f, zoom = 2.5f, angle = 0.7f;
    a->DrawSprite(spr.get(), true, x, y, zoom, angle, 200, true);
    const float cw = 8, ch = 6, ca = std::cos(angle), sa = std::sin(angle);
    // X and Y turn a texel position about the sprite's centre (8, 6), scale it and move it to (x,
    // y). The corners used are texels 1 and 14 across and 1 and 10 down, which leaves out the
    // border.
    auto X = [&](float u, float v) { return x + zoom * ((u - cw) * ca - (v - ch) * sa); };
    auto Y = [&](float u, float v) { return y + zoom * ((u - cw) * sa + (v - ch) * ca); };
    b->Mapping(spr.get(), X(1, 1), Y(1, 1), X(14, 1), Y(14, 1), X(14, 10), Y(14, 10), 1, 1, 14, 1, 14, 10, 1, true,
               200);
    b->Mapping(spr.get(), X(1, 1), Y(1, 1), X(1, 10), Y(1, 10), X(14, 10), Y(14, 10), 1, 1, 1, 10, 14, 10, 1, true,
               200);
    EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, 64 * 64 * 4));
    EXPECT_FALSE(Covered(*a, 0x00404040).empty());
}

// ---------------------------------------------------------------------------
// Extreme arguments: nothing may crash, read or write outside a buffer, or
// trip the undefined-behaviour checks.

TEST(SurfaceMappingRobustness, ExtremeArgumentsAreHarmless)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // These include floats too large for an int, differences that overflow to infinity, and a
    // value so small that dividing by it explodes.
    const float values[] = {0.0f, 3.5f, -1.0f, 1e9f, -1e9f, 3e38f, -3e38f, inf, -inf, nan, 1e-30f, 2147483648.0f};
    Surface tex = Noise(8, 8, 1);
    OMZ_Surface emptyTex, negativeTex(-3, 5);
    Surface dst = Make(16, 12, 0);
    OMZ_Surface emptyDst;
    std::vector<uint16_t> zb(16 * 12, 0xFFFF);
    Lcg rng{77};
    auto pick = [&]() {
        // Mostly ordinary values, with extreme ones mixed in.
        const uint32_t r = rng.Next();
        // The low two bits choose an ordinary value three times in four; the index is taken from
        // higher bits so that it does not depend on that choice.
        return (r & 3) ? rng.Uniform(-20, 30) : values[(r >> 8) % (sizeof(values) / sizeof(values[0]))];
    };
    OMZ_Surface* textures[] = {tex.get(), &emptyTex, &negativeTex, nullptr};
    // No results are checked in this loop: the test passes if every call returns. The fixed seed
    // makes a failure repeatable.
    for (int i = 0; i < 4000; ++i) {
        float f[15];
        for (float& v : f)
            v = pick();
        OMZ_Surface* t = textures[i % 4];
        OMZ_Surface* target = (i % 17 == 0) ? &emptyDst : dst.get();
        const int level = (i % 5 == 0) ? int(rng.Next()) : 255;
        target->Mapping(t, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], i & 1,
                        (i & 2) != 0, level);
        target->Mapping(t, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], i & 1);
        target->MappingZB(target == dst.get() ? zb.data() : nullptr, t, f[0], f[1], f[2], f[3], f[4], f[5], f[6],
                          f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], i & 1);
        target->DrawSprite(t, (i & 2) != 0, f[0], f[1], f[2], f[3], level, (i & 1) != 0);
        target->GetPixelRGB_BiLinear256(int(rng.Next()), int(rng.Next()));
    }
    // Here the target and texture are valid and only the z-buffer is null.
    dst->MappingZB(nullptr, tex.get(), 0, 0, 16, 0, 16, 12, 0, 0, 5, 7, 0, 5, 7, 7, 5, 0);
    for (OMZ_Surface* s : {&emptyTex, &negativeTex})
        dst->DrawSprite(s, false, 5, 5, 1, 0, 255, true);
}

TEST(SurfaceMappingRobustness, HugeTriangleCoversTheWholeTarget)
{
    Surface tex = Make(4, 4, 0x00336699);
    Surface dst = Make(32, 16, 0);
    // Constant texture coordinates over a triangle far larger than the target.
    dst->Mapping(tex.get(), -1e9f, -1e9f, 1e9f, -1e9f, 0, 1e9f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 0);
    // The texture colour is passed as the background, so the list holds the pixels that were
    // missed, and an empty list means full coverage.
    EXPECT_TRUE(Covered(*dst, 0x00336699).empty());
    std::vector<uint16_t> zb(32 * 16, 0xFFFF);
    dst->Clear();
    dst->MappingZB(zb.data(), tex.get(), -1e9f, -1e9f, 1e9f, -1e9f, 0, 1e9f, 1.5f, 1.5f, 7, 1.5f, 1.5f, 7, 1.5f, 1.5f,
                   7, 0);
    EXPECT_TRUE(Covered(*dst, 0x00336699).empty());
    EXPECT_EQ(std::count(zb.begin(), zb.end(), 7), 32 * 16);
}

} // namespace
