// The texture fillers' AVX2 forms against their plain forms: same pixels
// (and, z-buffered, same depths) on random triangles of every size, texture,
// depth and opacity class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "OmzKernel.h"
#include "foundation/OmzCpu.h"
#include "support/TestFiles.h"
#include "support/TestRandom.h"

namespace {

using Surface = std::unique_ptr<OMZ_Surface>;

using omztest::Lcg;
Surface Noise(int w, int h, uint32_t seed) { return omztest::NoiseSurface(w, h, seed); }

struct Triangle {
    float f[15]; // xA yA xB yB xC yC uA vA zA uB vB zB uC vC zC
};

// Depth of a vertex: mostly around the edges of the drawable range.
float Depth(Lcg& rng)
{
    static const float kDepths[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 100.0f, 32766.0f, 32767.0f, 32767.9f, 32768.0f,
                                    40000.0f, -5.0f, 65535.0f};
    if (rng.Below(3) == 0)
        return rng.Uniform(-10.0f, 33000.0f);
    return kDepths[rng.Below(int(sizeof kDepths / sizeof kDepths[0]))];
}

Triangle RandomTriangle(Lcg& rng, int w, int h, int tw, int th)
{
    Triangle t;
    // Positions spill over every side so that spans get clipped.
    for (int i = 0; i < 3; ++i) {
        t.f[2 * i] = rng.Uniform(-0.3f * w, 1.3f * w);
        t.f[2 * i + 1] = rng.Uniform(-0.3f * h, 1.3f * h);
    }
    // Texture coordinates within, around and far outside the texture.
    const float spread = rng.Below(4) == 0 ? 70000.0f : 1.5f;
    for (int i = 0; i < 3; ++i) {
        t.f[6 + 3 * i] = rng.Uniform(-0.2f * tw, spread * tw);
        t.f[7 + 3 * i] = rng.Uniform(-0.2f * th, spread * th);
        t.f[8 + 3 * i] = Depth(rng);
    }
    return t;
}

// Which filler a scene draws with.
enum class Filler { Depth, Copy, Blend, BlendAlpha };

// Levels around the visibility threshold, the ends and beyond.
int Level(Lcg& rng)
{
    static const int kLevels[] = {0, 2, 3, 4, 100, 128, 254, 255, 256, 1000};
    return kLevels[rng.Below(int(sizeof kLevels / sizeof kLevels[0]))];
}

void Draw(OMZ_Surface& dst, std::vector<unsigned short>& zb, OMZ_Surface& tex, const Triangle& t, int bilinear,
          Filler filler, int level)
{
    const float* f = t.f;
    switch (filler) {
    case Filler::Depth:
        dst.MappingZB(zb.data(), &tex, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
                      f[12], f[13], f[14], bilinear);
        break;
    case Filler::Copy:
        dst.Mapping(&tex, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[9], f[10], f[12], f[13], bilinear);
        break;
    case Filler::Blend:
    case Filler::BlendAlpha:
        dst.Mapping(&tex, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[9], f[10], f[12], f[13], bilinear,
                    filler == Filler::BlendAlpha, level);
        break;
    }
}

struct Scene {
    int w, h, tw, th, triangles;
};

// Draws the same triangles with both forms into identical targets and
// z-buffers (random depths, including 0, 1, 32767 and 65535).
void ExpectBothFormsAgree(const Scene& sc, uint32_t seed, Filler filler)
{
    Surface tex = Noise(sc.tw, sc.th, seed ^ 0x5A5A5A5Au);
    Surface target[2] = {Noise(sc.w, sc.h, seed), Noise(sc.w, sc.h, seed)};
    std::vector<unsigned short> zb[2];
    Lcg zr{seed * 7u + 1u};
    static const unsigned short kStored[] = {0, 1, 2, 32767, 32768, 65535, 100, 16384};
    zb[0].resize(size_t(sc.w) * sc.h);
    for (auto& d : zb[0])
        d = zr.Below(2) ? kStored[zr.Below(8)] : uint16_t(zr.Below(40000));
    zb[1] = zb[0];
    for (int form = 0; form < 2; ++form) {
        OMZ_CpuAllowAvx2(form == 1);
        Lcg rng{seed};
        for (int i = 0; i < sc.triangles; ++i) {
            const Triangle t = RandomTriangle(rng, sc.w, sc.h, sc.tw, sc.th);
            const int bilinear = int(rng.Next() & 1);
            Draw(*target[form], zb[form], *tex, t, bilinear, filler, Level(rng));
        }
    }
    OMZ_CpuAllowAvx2(true);
    const int64_t n = int64_t(sc.w) * sc.h;
    for (int64_t i = 0; i < n; ++i) {
        ASSERT_EQ(target[0]->pixels[i], target[1]->pixels[i]) << "pixel " << i << " seed " << seed << " filler " << int(filler);
        ASSERT_EQ(zb[0][size_t(i)], zb[1][size_t(i)]) << "depth " << i << " seed " << seed;
    }
}

TEST(MappingForms, AgreeOnRandomTriangles)
{
    static const Scene kScenes[] = {
        {1, 1, 4, 4, 40},       {7, 5, 1, 1, 60},      {9, 3, 2, 2, 60},        {17, 13, 3, 5, 80},
        {33, 31, 16, 16, 80},   {512, 256, 256, 256, 40}, {640, 480, 64, 32, 20}, {1023, 17, 40000, 2, 20},
        {100, 80, 2, 40000, 20}, {257, 129, 255, 1, 40},
    };
    uint32_t seed = 11;
    for (Filler filler : {Filler::Depth, Filler::Copy, Filler::Blend, Filler::BlendAlpha})
        for (const Scene& sc : kScenes)
            for (int round = 0; round < 3; ++round)
                ExpectBothFormsAgree(sc, seed++, filler);
}

// Zoomed-in, slightly turned pictures as the sprite layers draw them: runs
// of eight pixels then read one or two pairs of texture rows, up to the
// last row and column, with spans of every length ending mid-group.
TEST(MappingForms, AgreeOnZoomedTurnedPictures)
{
    struct Picture {
        int w, h, tw, th;
        float zoom, angle;
    };
    static const Picture kPictures[] = {
        {64, 48, 9, 9, 5.0f, 0.05f},     {96, 64, 13, 11, 6.5f, -0.2f},   {200, 120, 64, 32, 2.5f, 0.7f},
        {512, 256, 256, 128, 1.9f, 0.01f}, {300, 200, 40, 30, 7.0f, 1.5707964f}, {130, 90, 17, 3, 8.0f, -0.02f},
    };
    uint32_t seed = 900;
    for (const Picture& p : kPictures)
        for (Filler filler : {Filler::Depth, Filler::Copy, Filler::Blend, Filler::BlendAlpha}) {
            Surface tex = Noise(p.tw, p.th, seed);
            Surface target[2] = {Noise(p.w, p.h, seed + 1), Noise(p.w, p.h, seed + 1)};
            std::vector<unsigned short> zb[2];
            zb[0].assign(size_t(p.w) * p.h, 40000);
            zb[1] = zb[0];
            const float c = std::cos(p.angle) * p.zoom, s = std::sin(p.angle) * p.zoom;
            const float u1 = float(p.tw - 1), v1 = float(p.th - 1);
            auto x = [&](float u, float v) { return 0.5f * p.w + (u - 0.5f * u1) * c - (v - 0.5f * v1) * s; };
            auto y = [&](float u, float v) { return 0.5f * p.h + (u - 0.5f * u1) * s + (v - 0.5f * v1) * c; };
            const Triangle halves[2] = {
                {{x(0, 0), y(0, 0), x(u1, 0), y(u1, 0), x(u1, v1), y(u1, v1), 0, 0, 700, u1, 0, 900, u1, v1, 1200}},
                {{x(0, 0), y(0, 0), x(0, v1), y(0, v1), x(u1, v1), y(u1, v1), 0, 0, 700, 0, v1, 1000, u1, v1, 1200}},
            };
            for (int form = 0; form < 2; ++form) {
                OMZ_CpuAllowAvx2(form == 1);
                for (int bilinear = 0; bilinear < 2; ++bilinear)
                    for (const Triangle& t : halves)
                        Draw(*target[form], zb[form], *tex, t, bilinear, filler, 200);
            }
            OMZ_CpuAllowAvx2(true);
            for (int i = 0; i < p.w * p.h; ++i) {
                ASSERT_EQ(target[0]->pixels[i], target[1]->pixels[i]) << "pixel " << i << " seed " << seed;
                ASSERT_EQ(zb[0][size_t(i)], zb[1][size_t(i)]) << "depth " << i << " seed " << seed;
            }
            seed += 2;
        }
}

// Depth ties and the range ends on one long row: equal depths are not drawn,
// 1 and 32767 are drawn, 0 and 32768 are not.
TEST(MappingForms, DepthEdgesOnOneRow)
{
    static const float kDepths[] = {0.0f, 0.99f, 1.0f, 32767.0f, 32767.99f, 32768.0f, 500.0f};
    for (float z : kDepths)
        for (int width : {8, 9, 15, 16, 17, 64, 67}) {
            Surface tex = Noise(8, 8, 3);
            Surface target[2] = {Noise(width, 2, 5), Noise(width, 2, 5)};
            std::vector<unsigned short> zb[2];
            zb[0].assign(size_t(width) * 2, 0);
            for (int x = 0; x < width * 2; ++x)
                zb[0][size_t(x)] = uint16_t(x % 3 == 0 ? 500 : x % 3 == 1 ? 32767 : 1);
            zb[1] = zb[0];
            for (int form = 0; form < 2; ++form) {
                OMZ_CpuAllowAvx2(form == 1);
                for (int bilinear = 0; bilinear < 2; ++bilinear)
                    target[form]->MappingZB(zb[form].data(), tex.get(), 0, 0, float(width), 0, float(width), 2, 0, 0,
                                            z, 7.9f, 0, z, 7.9f, 7.9f, z, bilinear);
            }
            OMZ_CpuAllowAvx2(true);
            for (int i = 0; i < width * 2; ++i) {
                ASSERT_EQ(target[0]->pixels[i], target[1]->pixels[i]) << "z " << z << " width " << width;
                ASSERT_EQ(zb[0][size_t(i)], zb[1][size_t(i)]) << "z " << z << " width " << width;
            }
        }
}

} // namespace
