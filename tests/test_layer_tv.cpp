/*
 * Checks the TV rotozoom layer against a slow, plain model of its pixel rule. FrameOf turns
 * centre, angle and radius into three points, Reference walks a 512 x 256 target from them in
 * 16.16 fixed point, Sample splits a position into source pixel and 8-bit phase, and RowColour
 * picks the stripe colour. Some tests compare hand-worked pixels, others whole pictures, and one
 * compares the renderer's two code paths with each other. The remaining tests go through the layer
 * object: properties, saving, drawing, dragging and extreme values. SetFloat moves a static frame
 * counter, which is shared between the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "OmzKernel.h"
#include "foundation/OmzCpu.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;
using omztest::Surf;
using omztest::kInf;
using omztest::kNaN;

// Each channel follows its own formula in x and y, so a wrong source pixel or swapped channels
// tend to show up. The top byte is 0xCD while Sample returns zero there, so a renderer that let it
// through would fail the comparison.
void FillPattern(OMZ_Surface* s)
{
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
            s->pixels[y * s->width + x] = uint32_t((x * 29 + y * 3) & 255) << 16 |
                                          uint32_t((x * 11 ^ y * 5) & 255) << 8 | uint32_t((x * y + 7) & 255) |
                                          0xCD000000u;
}

// An index past the end throws from at(), and a property that is not a float gives null.
// FactoryAndProperties asserts on that null; the other callers dereference the result directly.
COmzProp<float>* FloatProp(COmzModifiable* m, size_t index)
{
    return dynamic_cast<COmzProp<float>*>(m->GetProperties().at(index));
}

// The default is stored before the static frame moves on by one, so a Draw after this call runs at
// a new frame with the value already in place.
void SetFloat(COmzModifiable* m, size_t index, float value)
{
    FloatProp(m, index)->SetDefaultValue(value);
    COmzPropBase::SetFrame(COmzPropBase::m_siFrame + 1.0f);
}

// ---- The rendering rule, written out plainly -------------------------------

int Limit(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// Rises from 0 at f = s to 255 at f = s + 63. Up(62, 0) is 62 * 255 / 63 = 250.
int Up(int f, int s) { return Limit((f - s) * 255 / 63); }
// Mirror of Up: division truncates toward zero, so within a band Down equals 255 - Up. Down(130,
// 127) is 255 - 12 = 243.
int Down(int f, int s) { return Limit(255 + (s - f) * 255 / 63); }
int Ch(uint32_t p, int shift) { return int((p >> shift) & 255); }
// Dividing by 256 rather than 255 means even the full weight 255 darkens a little: 255 becomes 254
// and 0x5A becomes 0x59. A weighted channel must therefore not be swapped for a plain copy at the
// ends of a band.
int W(int c, int w) { return (c * w) >> 8; }

// Splits one source pixel into four phase bands starting at 0, 63, 127 and 191, through which red,
// green and blue fade in turn. Odd rows run the same sequence half a pixel later, so their first
// half still belongs to the pixel on the left.
void RowColour(const OMZ_Surface* s, int row, int h, int f, int rgb[3])
{
    const uint32_t* line = s->pixels + row * s->width;
    // Columns left of zero are mirrored and then repeated: with width 37, h = -40 reads column 3.
    const uint32_t t = line[std::abs(h) % s->width];
    if (row % 2 == 0) {
        const uint32_t n = line[std::abs(h + 1) % s->width];
        if (f <= 62) {
            rgb[0] = Ch(t, 16), rgb[1] = W(Ch(t, 8), Up(f, 0)), rgb[2] = 0;
        } else if (f <= 126) {
            rgb[0] = W(Ch(t, 16), Down(f, 63)), rgb[1] = Ch(t, 8), rgb[2] = W(Ch(t, 0), Up(f, 63));
        } else if (f <= 190) {
            rgb[0] = 0, rgb[1] = W(Ch(t, 8), Down(f, 127)), rgb[2] = Ch(t, 0);
        } else {
            // This band has 65 phases, one more than a ramp covers. At f = 255 the ramps reach 259
            // and -4, which Limit brings back to 255 and 0.
            rgb[0] = W(Ch(n, 16), Up(f, 191)), rgb[1] = 0, rgb[2] = W(Ch(t, 0), Down(f, 191));
        }
    } else {
        const uint32_t l = line[std::abs(h - 1) % s->width];
        if (f <= 62) {
            rgb[0] = 0, rgb[1] = W(Ch(l, 8), Down(f, 0)), rgb[2] = Ch(l, 0);
        } else if (f <= 126) {
            rgb[0] = W(Ch(t, 16), Up(f, 63)), rgb[1] = 0, rgb[2] = W(Ch(l, 0), Down(f, 63));
        } else if (f <= 190) {
            rgb[0] = Ch(t, 16), rgb[1] = W(Ch(t, 8), Up(f, 127)), rgb[2] = 0;
        } else {
            rgb[0] = W(Ch(t, 16), Down(f, 191)), rgb[1] = Ch(t, 8), rgb[2] = W(Ch(t, 0), Up(f, 191));
        }
    }
}

// Takes the position in 16.16 fixed point: the high half is the source pixel, the next 8 bits are
// the phase, and the lowest 8 bits are dropped.
uint32_t Sample(const OMZ_Surface* s, int32_t u, int32_t v)
{
    const int h = u >> 16, f = (u >> 8) & 255;
    // The shift rounds down, so a small negative v lies in row -1, which mirrors to row 1, while
    // the phase g still grows with v.
    const int ty = std::abs(v >> 16) % s->height, g = (v >> 8) & 255;
    int a[3], b[3];
    RowColour(s, ty, h, f, a);
    // Up to phase 170 the row is shown unmixed. Above that, k runs from 3 at g = 171 to 255 at g =
    // 255, and the row below, wrapping from the last to row 0, takes over.
    if (g > 170) {
        const int k = 3 * (g - 170);
        RowColour(s, (ty + 1) % s->height, h, f, b);
        for (int c = 0; c < 3; ++c)
            a[c] = Limit(((255 - k) * a[c] + k * b[c]) >> 8);
    }
    // The top byte stays zero whatever the source pixel holds there.
    return uint32_t(a[0] << 16 | a[1] << 8 | a[2]);
}

// Drops the fraction toward zero. The scaled value has to fit in 32 bits, as the far frame below
// does: -3e4 * 65536 is about -1.97e9.
int32_t Trunc(float v) { return int32_t(v); }

// Returns the target row by row, 512 pixels each, so entry j * 512 + i is column i of row j.
// Targets compared with it must have that size.
std::vector<uint32_t> Reference(const OMZ_Surface* s, float p0x, float p0y, float p1x, float p1y, float p2x,
                                float p2y)
{
    // p1 - p0 is the distance covered by 256 columns and p2 - p0 by 256 rows. One step in 16.16 is
    // thus the difference times 65536 / 256 = 256.
    const int32_t dxc = Trunc((p1x - p0x) * 256), dyc = Trunc((p1y - p0y) * 256);
    const int32_t dxr = Trunc((p2x - p0x) * 256), dyr = Trunc((p2y - p0y) * 256);
    // The sums are kept in 64 bits so that adding steps cannot overflow; the cast to int32_t
    // before Sample wraps far positions.
    int64_t U = Trunc(p0x * 65536), V = Trunc(p0y * 65536);
    std::vector<uint32_t> out;
    for (int j = 0; j < 256; ++j) {
        // Both steps are added before sampling, so the top left pixel lies one row step and one
        // column step away from p0, not on it.
        U += dxr, V += dyr;
        int64_t u = U, v = V;
        for (int i = 0; i < 512; ++i) {
            u += dxc, v += dyc;
            out.push_back(Sample(s, int32_t(u), int32_t(v)));
        }
    }
    return out;
}

// The three points the layer derives from its properties.
struct Frame {
    // Order is p0x, p0y, p1x, p1y, p2x, p2y, as Render and Reference take them.
    float p[6];
};
// The points lie on a circle around the centre, about a quarter turn either side of p0, so the two
// edges from p0 are nearly perpendicular and r * 1.41 long. The rounded 1.57f and 4.71f matter:
// the layer test demands identical pixels, and more exact angles could change the truncated steps.
Frame FrameOf(float cx, float cy, float a, float r)
{
    return {{cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(a + 1.57f), cy + r * std::sin(a + 1.57f),
             cx + r * std::cos(a + 4.71f), cy + r * std::sin(a + 4.71f)}};
}

// ---- Tests -------------------------------------------------------------------

TEST(RotozoomTV, FactoryAndProperties)
{
    DemoPtr d;
    COmzModifiable* m = d->AddLayerRotozoomTV();
    EXPECT_EQ(m->GetClass(), "COmzLayerRotozoomTV");
    EXPECT_EQ(m->GetName().rfind("TV ", 0), 0u);
    struct P {
        OMZ_PROP_ID id;
        float def;
        bool range;
        float min, max;
    };
    const P props[] = {{PROP_CENTER_X, 0, false, 0, 0},
                       {PROP_CENTER_Y, 0, false, 0, 0},
                       {PROP_ANGLE, 0, true, 0.0f, 6.28f},
                       {PROP_RADIUS, 2.0f, true, 0.1f, 128.0f}};
    // The size is asserted first because the loop reads indices 2 to 5, which the later tests also
    // use for centre x, centre y, angle and radius.
    ASSERT_EQ(m->GetProperties().size(), 6u);
    EXPECT_EQ(m->GetProperties()[1]->GetPropId(), PROP_VISIBLE);
    for (size_t i = 0; i < 4; ++i) {
        COmzProp<float>* p = FloatProp(m, 2 + i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPropId(), props[i].id);
        EXPECT_EQ(p->GetDefaultValue(), props[i].def);
        EXPECT_TRUE(p->GetAnimable() && p->GetInterpolate());
        EXPECT_EQ(p->HasRange(), props[i].range);
        if (props[i].range) {
            EXPECT_EQ(p->GetMin(), props[i].min);
            EXPECT_EQ(p->GetMax(), props[i].max);
        }
    }
}

// Loads into a second demo, so nothing can survive from the first except through the text. Keys on
// the angle and a changed radius put both kinds of value into it.
TEST(RotozoomTV, SavesAndLoadsBackUnchanged)
{
    DemoPtr d;
    COmzModifiable* m = d->AddLayerRotozoomTV();
    FloatProp(m, 4)->AddKey(0, OMZ_FloatToWord(0.0f));
    FloatProp(m, 4)->AddKey(100, OMZ_FloatToWord(6.28f));
    FloatProp(m, 5)->SetDefaultValue(64.5f);
    std::string first, second;
    ASSERT_TRUE(d->Save(first));
    EXPECT_NE(first.find("<COmzLayerRotozoomTV>"), std::string::npos);
    DemoPtr e;
    ASSERT_TRUE(e->LoadFromText(first, "tv"));
    ASSERT_TRUE(e->Save(second));
    EXPECT_EQ(first, second);
}

TEST(RotozoomTV, EvenRowPhasesOfAUniformColour)
{
    // One source pixel spread over 256 target columns: column i has phase
    // f = i + 1 on source row 0, whose vertical phase is 1.
    const uint32_t c = 0x5A7BC3;
    Surf src(16, 16, c), dst(512, 256);
    COmzLayerRotozoomTV::Render(src, dst, 0, 0, 1, 0, 0, 1);
    const uint32_t r = 0x5A, g = 0x7B, b = 0xC3;
    EXPECT_EQ(dst->pixels[129], (g * 243 >> 8) << 8 | b); // f = 130: down(130, 127) = 243
    // Here u has reached 65536, so h is 1 and f is 0. The colour is uniform, so the change of
    // source pixel does not show, and green has weight Up(0, 0) = 0.
    EXPECT_EQ(dst->pixels[255], r << 16);                 // f = 0 (256 wraps)
    EXPECT_EQ(dst->pixels[61], r << 16 | (g * Up(62, 0) >> 8) << 8);
    EXPECT_EQ(dst->pixels[62], (r * 255 >> 8) << 16 | g << 8); // f = 63: down = 255, up = 0
    EXPECT_EQ(dst->pixels[190], (r * Up(191, 191) >> 8) << 16 | (b * 255 >> 8));
}

TEST(RotozoomTV, ScanLinePhasesMixTheNextRow)
{
    // Rows of alternating colours; target row j has vertical phase j + 1 and
    // horizontal phase 130 at column 129 (green and blue stripes).
    Surf src(4, 3);
    for (int x = 0; x < 4; ++x) {
        src->pixels[x] = 0x00FF00;     // row 0
        src->pixels[4 + x] = 0x0000FF; // row 1 (odd: phase 130 shows red and green)
        src->pixels[8 + x] = 0xFFFFFF; // row 2, the last: mixes with row 0
    }
    Surf dst(512, 256);
    COmzLayerRotozoomTV::Render(src, dst, 0, 0, 1, 0, 0, 1);
    const uint32_t green = 255 * 243 >> 8;    // 242: the green stripe at phase 130
    const uint32_t row0 = green << 8;
    EXPECT_EQ(dst->pixels[169 * 512 + 129], row0);                        // g = 170
    // k is 3, and row 1 gives black at this phase because its only colour, blue, is off there:
    // (252 * 242 + 3 * 0) >> 8 = 238.
    EXPECT_EQ(dst->pixels[170 * 512 + 129], ((255 - 3) * green >> 8) << 8); // g = 171, next row dark here
    EXPECT_EQ(dst->pixels[254 * 512 + 129], 0u);                          // g = 255: all of row 1
    // From source row 2 down: row j has v = 2 + (j + 1)/256, and at g = 255
    // (j = 254) the last row takes 255/256 of row 0.
    COmzLayerRotozoomTV::Render(src, dst, 0, 2.0f, 1, 2.0f, 0, 3.0f);
    EXPECT_EQ(dst->pixels[254 * 512 + 129], (255 * green >> 8) << 8);
    EXPECT_EQ(dst->pixels[100 * 512 + 129], green << 8 | 0xFF);
}

TEST(RotozoomTV, MatchesThePlainRuleAtManyFrames)
{
    Surf src(512, 256);
    FillPattern(src);
    // Sizes that are not powers of two catch wrapping done with a bit mask instead of a remainder.
    Surf odd(37, 11);
    FillPattern(odd);
    const float frames[][4] = {
        {0, 0, 0, 2},            // defaults: huge stripes near the corner
        {256, 128, 0.7f, 128},   // about 0.71 source pixel per target pixel
        {-300, -77, 2.5f, 40},   // mirrored about 0
        {1e4f, -3e4f, 5.9f, 90}, // far away, positions wrap
        {12, 5, 3.14f, 0.1f},
        {0, 0, 0, 0}, // a single source point everywhere
    };
    for (const auto& fr : frames)
        for (OMZ_Surface* s : {src.s, odd.s}) {
            SCOPED_TRACE(::testing::Message() << fr[0] << " " << fr[1] << " " << fr[2] << " " << fr[3] << " w "
                                              << s->width);
            const Frame f = FrameOf(fr[0], fr[1], fr[2], fr[3]);
            // The fill has a non-zero top byte, which Sample never returns, so a pixel left
            // unwritten fails the comparison.
            Surf dst(512, 256, 0xDEADBEEF);
            COmzLayerRotozoomTV::Render(s, dst, f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5]);
            const std::vector<uint32_t> expected = Reference(s, f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5]);
            const std::vector<uint32_t> got = dst.Pixels();
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], expected[i]) << "pixel " << i % 512 << ", " << i / 512;
        }
}

// The AVX2 form against the plain one on random walks: angles, radii from
// tiny to huge, centres near and far outside, sources down to 1 x 1 and
// targets of every width up to 17 (the plain ends) and the demo frame.
TEST(RotozoomTV, Avx2FormMatchesThePlainForm)
{
    // A fixed seed makes each run repeat the same cases, so a failing trace can be reproduced.
    uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // Keeps 24 random bits, which a float holds exactly, and scales them to a fraction from 0 up
    // to just below 1.
    auto uniform = [&next](float lo, float hi) { return lo + (hi - lo) * float(next() >> 8) / float(1 << 24); };
    const int sources[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 5}, {37, 11}, {64, 64}, {512, 256}};
    std::vector<std::pair<int, int>> targets;
    for (int w = 1; w <= 17; ++w)
        targets.push_back({w, 1 + w % 5});
    targets.push_back({512, 256});
    const float radii[] = {0.0f, 0.01f, 0.5f, 2.0f, 40.0f, 128.0f, 500.0f, 1e4f, 3e5f, 1e7f}; // the last saturates steps
    for (const auto& size : sources) {
        Surf src(size[0], size[1]);
        for (int i = 0; i < src->PixelCount(); ++i)
            src->pixels[i] = next();
        for (const auto& t : targets)
            for (int round = 0; round < 12; ++round) {
                // Every third round puts the centre up to 1e5 away, beyond the roughly 32768
                // pixels that 16.16 positions can hold.
                const float spread = round % 3 == 0 ? 1e5f : 600.0f;
                const float cx = uniform(-spread, spread), cy = uniform(-spread, spread);
                // Rounds 0 to 9 index radii directly, so this bound must match the length of that
                // table.
                const float r = round < 10 ? radii[round] : uniform(0.0f, 300.0f);
                Frame f = FrameOf(cx, cy, uniform(0.0f, 6.3f), r);
                if (round == 11) // any three points, not a square frame
                    for (float& p : f.p)
                        p = uniform(-2000.0f, 2000.0f);
                SCOPED_TRACE(::testing::Message() << "source " << size[0] << "x" << size[1] << " target " << t.first
                                                  << "x" << t.second << " round " << round);
                // The two fills differ, so a pixel that neither form writes is reported as a
                // mismatch instead of passing as equal.
                Surf plain(t.first, t.second, 0xDEADBEEF), avx2(t.first, t.second, 0x12345678);
                OMZ_CpuAllowAvx2(false);
                COmzLayerRotozoomTV::Render(src, plain, f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5]);
                // Set before the comparison, so a failing ASSERT, which returns from the test at
                // once, does not leave AVX2 refused for later tests.
                OMZ_CpuAllowAvx2(true);
                COmzLayerRotozoomTV::Render(src, avx2, f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5]);
                const std::vector<uint32_t> a = plain.Pixels(), b = avx2.Pixels();
                for (size_t i = 0; i < a.size(); ++i)
                    ASSERT_EQ(a[i], b[i]) << "pixel " << i % size_t(t.first) << ", " << i / size_t(t.first);
            }
    }
}

// Compares Draw with a direct Render call on the same three points, which ties the property
// indices and FrameOf to what the layer does. The source surface must come out unchanged.
TEST(RotozoomTV, LayerRendersIntoBackFromItsProperties)
{
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerRotozoomTV());
    SetFloat(l, 2, 200);
    SetFloat(l, 3, 90);
    SetFloat(l, 4, 1.2f);
    SetFloat(l, 5, 100);
    Surf out(512, 256), back(512, 256), expected(512, 256);
    FillPattern(out);
    const std::vector<uint32_t> before = out.Pixels();
    const Frame f = FrameOf(200, 90, 1.2f, 100);
    COmzLayerRotozoomTV::Render(out, expected, f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5]);
    EXPECT_TRUE(l->Draw(out, back));
    EXPECT_EQ(back.Pixels(), expected.Pixels());
    EXPECT_EQ(out.Pixels(), before);
    // Without a separate back surface nothing is drawn.
    EXPECT_FALSE(l->Draw(out, nullptr));
    EXPECT_FALSE(l->Draw(out, out));
    EXPECT_EQ(out.Pixels(), before);
}

TEST(RotozoomTV, CentreDragMovesTheCentre)
{
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerRotozoomTV());
    FloatProp(l, 2)->SetAnimable(false);
    FloatProp(l, 3)->SetAnimable(false);
    FloatProp(l, 2)->SetDefaultValue(100);
    FloatProp(l, 3)->SetDefaultValue(40);
    // The pointer starts 10 pixels right of and below the centre, and that offset is kept: moving
    // by (20, 40) takes the centre from (100, 40) to (120, 80), not to the pointer.
    l->BeginDrag(110, 50);
    l->Drag(130, 90, OMZ_BUTTON_RIGHT);
    EXPECT_EQ(FloatProp(l, 2)->GetValue(), 120.0f);
    EXPECT_EQ(FloatProp(l, 3)->GetValue(), 80.0f);
    Surf marks(512, 256, 0xFFFFFF);
    l->DrawEditMarks(marks);
    EXPECT_NE(marks.Pixels(), std::vector<uint32_t>(512 * 256, 0xFFFFFF));
}

// Checks return values and survival, not pixels. Values are not reset between properties, so by
// index 5 all four hold v, while earlier steps mix v with the previous value.
TEST(RotozoomTV, AnyValuesAndSizesStayInside)
{
    const float values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e9f, -0.5f, 0.0f, 128.0f};
    const int sizes[][2] = {{1, 1}, {2, 3}, {5, 1}, {1, 7}, {700, 300}};
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerRotozoomTV());
    for (float v : values)
        for (size_t prop = 2; prop < 6; ++prop)
            for (const auto& size : sizes) {
                SetFloat(l, prop, v);
                // The back surface differs in shape from the source, such as 303 x 700 for 700 x
                // 300, so mixing up the two sizes would run out of bounds.
                Surf out(size[0], size[1]), back(size[1] + 3, size[0]);
                FillPattern(out);
                EXPECT_TRUE(l->Draw(out, back));
                l->DrawEditMarks(out);
            }
    // An empty surface on either side makes Draw return false; with an empty source there is no
    // width or height to take a remainder by.
    Surf empty(0, 0), back(512, 256);
    EXPECT_FALSE(l->Draw(empty, back));
    EXPECT_FALSE(l->Draw(back, empty));
}

} // namespace
