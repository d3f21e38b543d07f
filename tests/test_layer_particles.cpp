/*
 * Checks the particle layer by exact comparison with a slow drawing of the same dots. A test
 * usually draws into a surface with DrawDot or the layer's Draw, runs ReferenceDot on a copy of
 * the starting pixels, and compares the two. Two pieces of global state are involved: the current
 * property frame, which SetAngle moves on after each change, and the AVX2 switch, which is turned
 * back on after both drawing forms have run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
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

// Gives neighbouring pixels different colours, so a dot shifted by a pixel shows. The top byte is
// 0x80: drawn pixels lose it and untouched ones keep it, which tells the two apart.
void FillPattern(OMZ_Surface* s)
{
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
            s->pixels[y * s->width + x] =
                uint32_t((x * 5 + y) & 255) << 16 | uint32_t((x ^ y) & 255) << 8 | uint32_t((x + y * 9) & 255) |
                0x80000000u;
}

// Index 2 follows Name and Visible. A shorter list makes at() throw, and a property of another
// kind gives null.
COmzProp<float>* AngleOf(COmzModifiable* m) { return dynamic_cast<COmzProp<float>*>(m->GetProperties().at(2)); }

void SetAngle(COmzModifiable* m, float value)
{
    // The frame must move on after the default changes, or a value already worked out for the
    // current frame could be used again.
    AngleOf(m)->SetDefaultValue(value);
    COmzPropBase::SetFrame(COmzPropBase::m_siFrame + 1.0f);
}

// The dot rule written out plainly, pixel by pixel.
void ReferenceDot(std::vector<uint32_t>& px, int w, int h, int sx, int sy, float s)
{
    // The radius follows the size, 0.5 giving 50. The loops visit the whole square around the
    // centre; the fading opacity makes it round.
    const int R = int(100 * s);
    for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx) {
            const int x = sx + dx, y = sy + dy;
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const int q = int(float(dx * dx + dy * dy) * s * s);
            int I = 127;
            if (q > 39) {
                const float e = float(-512 * (q - 39)) * s * s * s * s / 5000.0f;
                I = int(127.0f * std::exp(e));
            }
            const int a = ((int(float(I) * s) & 255) * 255) >> 8;
            // Faint pixels must be skipped, not blended: even at opacity 0 the blend would darken
            // them, as (200 * 255) >> 8 is 199.
            if (a <= 2)
                continue;
            uint32_t& p = px[size_t(y) * w + x];
            // The dot's colour is full red and green without blue, so blue only fades.
            const uint32_t r = (((p >> 16) & 255) * (255 - a) + 255 * a) >> 8;
            const uint32_t g = (((p >> 8) & 255) * (255 - a) + 255 * a) >> 8;
            const uint32_t b = ((p & 255) * (255 - a)) >> 8;
            p = r << 16 | g << 8 | b;
        }
}

TEST(Particles, FactoryPropertyAndSaving)
{
    DemoPtr d;
    COmzModifiable* m = d->AddLayerParticles();
    EXPECT_EQ(m->GetClass(), "COmzLayerParticles");
    EXPECT_EQ(m->GetName().rfind("Particles ", 0), 0u);
    ASSERT_EQ(m->GetProperties().size(), 3u);
    COmzProp<float>* angle = AngleOf(m);
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(angle->GetPropId(), PROP_ANGLE);
    EXPECT_EQ(angle->GetDefaultValue(), 0.0f);
    EXPECT_TRUE(angle->GetAnimable() && angle->GetInterpolate());
    EXPECT_TRUE(angle->HasRange());
    EXPECT_EQ(angle->GetMin(), 0.0f);
    EXPECT_EQ(angle->GetMax(), 6.28f);

    angle->AddKey(0, OMZ_FloatToWord(0.0f));
    // This key lies beyond the maximum of 6.28. Whatever is stored for it must load back as the
    // same value, since both saved texts have to match.
    angle->AddKey(64, OMZ_FloatToWord(12.56f));
    std::string first, second;
    ASSERT_TRUE(d->Save(first));
    EXPECT_NE(first.find("<COmzLayerParticles>"), std::string::npos);
    DemoPtr e;
    ASSERT_TRUE(e->LoadFromText(first, "particles"));
    ASSERT_TRUE(e->Save(second));
    EXPECT_EQ(first, second);
}

TEST(Particles, ParticleZeroAtAngleZero)
{
    // At t = 0 the sines vanish, so z is 512 and X is 0, while Y is 256. That gives size (512 -
    // 256) / 512 = 0.5, x 256 and y 256 * 256 / 512 + 128 = 256, one row below the frame.
    const COmzLayerParticles::Placement p = COmzLayerParticles::PlaceParticle(0, 0.0f);
    EXPECT_EQ(p.x, 256);
    EXPECT_EQ(p.y, 256);
    EXPECT_EQ(p.size, 0.5f);

    // Radius 50: only rows 206..255 land on the frame.
    Surf frame(512, 256, 0x000000);
    COmzLayerParticles::DrawDot(frame, p.x, p.y, p.size);
    std::vector<uint32_t> expected(512 * 256, 0);
    ReferenceDot(expected, 512, 256, 256, 256, 0.5f);
    EXPECT_EQ(frame.Pixels(), expected);
    for (int x = 0; x < 512; ++x)
        ASSERT_EQ(frame->pixels[205 * 512 + x], 0u);
    // Core opacity (63 * 255) >> 8 = 62: black goes to (255 * 62) >> 8 = 61.
    EXPECT_EQ(frame->pixels[255 * 512 + 256], 0x3D3D00u);
    EXPECT_EQ(frame->pixels[206 * 512 + 256], 0u); // the rim fades out
}

TEST(Particles, DotSizesAtTheEnds)
{
    Surf frame(512, 256, 0x102030);
    // At size 0 the radius is 0 and the one pixel left has opacity 0, so nothing may change.
    COmzLayerParticles::DrawDot(frame, 100, 100, 0.0f);
    EXPECT_EQ(frame.Pixels(), std::vector<uint32_t>(512 * 256, 0x102030));

    // Size 1: radius 100, a core of radius 6 at opacity 126.
    COmzLayerParticles::DrawDot(frame, 200, 128, 1.0f);
    // 129 is 255 - 126, the share the background keeps. Red becomes (16 * 129 + 255 * 126) >> 8 =
    // 133.
    const uint32_t core = ((0x10u * 129 + 255 * 126) >> 8) << 16 | ((0x20u * 129 + 255 * 126) >> 8) << 8 |
                          ((0x30u * 129) >> 8);
    EXPECT_EQ(frame->pixels[128 * 512 + 200], core);
    EXPECT_EQ(frame->pixels[128 * 512 + 206], core); // 36 <= 39
    // Seven pixels out, q is 49, past the flat core, and the opacity has dropped from 126 to 44.
    EXPECT_NE(frame->pixels[128 * 512 + 207], core);
    std::vector<uint32_t> expected(512 * 256, 0x102030);
    ReferenceDot(expected, 512, 256, 200, 128, 1.0f);
    EXPECT_EQ(frame.Pixels(), expected);
}

// Both forms (eight pixels at a time and one by one), on frames whose rows
// end inside, at and past a group of eight.
TEST(Particles, DotsOfEverySizeFollowThePlainRule)
{
    const int frames[][2] = {{512, 256}, {37, 29}, {1, 3}};
    for (bool vectors : {false, true}) {
        // The switch holds for the whole process, so it is turned on again after the loops for the
        // tests that follow.
        OMZ_CpuAllowAvx2(vectors);
        for (const auto& f : frames) {
            const int w = f[0], h = f[1];
            // Some centres lie off the frame, where a dot still reaches in once its radius is
            // large enough: from x = -40 the square touches column 0 at size 0.4.
            const int centres[][2] = {{30, 20}, {0, h - 1}, {w - 1, 3}, {-40, 100}, {w + 28, h + 24}, {w / 2, h / 2}};
            for (int step = 0; step <= 30; ++step) {
                const float s = float(step) / 30.0f;
                for (const auto& c : centres) {
                    Surf frame(w, h);
                    FillPattern(frame);
                    std::vector<uint32_t> expected = frame.Pixels();
                    ReferenceDot(expected, w, h, c[0], c[1], s);
                    COmzLayerParticles::DrawDot(frame, c[0], c[1], s);
                    ASSERT_EQ(frame.Pixels(), expected)
                        << "size " << s << " at " << c[0] << ", " << c[1] << " on " << w << " x " << h;
                }
            }
        }
    }
    OMZ_CpuAllowAvx2(true);
}

TEST(Particles, LayerDrawsTheTwentyDots)
{
    for (float angle : {0.0f, 1.3f, 6.28f, 100.0f}) {
        SCOPED_TRACE(angle);
        DemoPtr d;
        COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerParticles());
        SetAngle(l, angle);
        Surf frame(512, 256);
        FillPattern(frame);
        std::vector<uint32_t> expected = frame.Pixels();
        for (uint32_t& p : expected)
            p &= 0xFFFFFF;
        for (int i = 0; i < 20; ++i) {
            const float t = float(i) + angle;
            // The product of sine and cosine stays within -1 to 1, so z lies between 256 and 768
            // and the divisions below never meet zero. The factors are doubles and the result is
            // narrowed to float; changing either could move a truncated position by a pixel.
            const float z = float(std::sin(1.5 * t) * std::cos(0.9 * t) * 256 + 512);
            const float X = float(std::cos(t) * std::sin(0.7 * t) * 256 * 2);
            const float Y = float(std::cos(0.3 * t) * std::cos(1.3 * t) * 256);
            float s = (z - 256) / 512;
            s = s < 0 ? 0 : (s > 1 ? 1 : s);
            ReferenceDot(expected, 512, 256, int(X * 256 / z + 256), int(Y * 256 / z + 128), s);
        }
        // The reference clears top bytes everywhere; only touched pixels do.
        std::vector<uint32_t> got;
        // False means the picture is in the first surface and nothing has to be exchanged.
        EXPECT_FALSE(l->Draw(frame, nullptr));
        for (uint32_t p : frame.Pixels())
            got.push_back(p & 0xFFFFFF);
        EXPECT_EQ(got, expected);
    }
}

TEST(Particles, DrawingTwiceBlendsTwiceAndMotionDoesNotRepeat)
{
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerParticles());
    SetAngle(l, 0.8f);
    Surf once(512, 256), twice(512, 256), shifted(512, 256);
    l->Draw(once, nullptr);
    l->Draw(twice, nullptr);
    l->Draw(twice, nullptr);
    EXPECT_NE(once.Pixels(), twice.Pixels());
    Surf reference(512, 256);
    // Forty steps modulo 20 are two full passes in the same order; order matters because
    // overlapping dots blend.
    for (int i = 0; i < 40; ++i) {
        const auto p = COmzLayerParticles::PlaceParticle(i % 20, 0.8f);
        COmzLayerParticles::DrawDot(reference, p.x, p.y, p.size);
    }
    EXPECT_EQ(twice.Pixels(), reference.Pixels());
    // The factors on t, such as 1.5 and 0.7, make the waves turn by fractions over 6.28, so a full
    // turn of the angle is not a repeat.
    SetAngle(l, 0.8f + 6.28f);
    l->Draw(shifted, nullptr);
    EXPECT_NE(shifted.Pixels(), once.Pixels());
}

TEST(Particles, AnyAngleAndCentresStayInside)
{
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerParticles());
    const int sizes[][2] = {{1, 1}, {3, 2}, {512, 256}, {0, 0}};
    for (float angle : {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e9f, -2.0f})
        for (const auto& size : sizes) {
            SetAngle(l, angle);
            Surf frame(size[0], size[1], 0x445566);
            EXPECT_FALSE(l->Draw(frame, nullptr));
        }
    Surf frame(64, 32, 0x445566);
    // The lowest int is written as -far - 1 below, because negating it directly would overflow.
    const int far = std::numeric_limits<int>::max();
    // From -100 or 163 a dot of radius 100 just touches columns 0 or 63, but its rim is too faint
    // to be drawn, so the frame must stay as it was.
    for (int c : {far, -far - 1, -100, 163})
        for (float s : {1.0f, 0.5f, kNaN, kInf, -1.0f}) {
            COmzLayerParticles::DrawDot(frame, c, 16, s);
            COmzLayerParticles::DrawDot(frame, 16, c, s);
        }
    EXPECT_EQ(frame.Pixels(), std::vector<uint32_t>(64 * 32, 0x445566));
    // A NaN size draws nothing; infinity acts as 1.
    COmzLayerParticles::DrawDot(frame, 5, 5, kNaN);
    EXPECT_EQ(frame->pixels[5 * 64 + 5], 0x445566u);
    COmzLayerParticles::DrawDot(frame, 5, 5, kInf);
    EXPECT_NE(frame->pixels[5 * 64 + 5], 0x445566u);
    EXPECT_FALSE(l->Draw(nullptr, nullptr));
}

} // namespace
