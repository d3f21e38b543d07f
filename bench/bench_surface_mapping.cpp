// Sprites and texture-mapped triangles on a 512 x 256 frame; per-pixel figures
// are per covered target pixel unless the name says frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "OmzKernel.h"
#include "surface/TriangleSetup.h"

#ifdef OMZ_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

const int kFrameW = 512, kFrameH = 256;
const float kAngle = 0.3f, kZoom = 0.9f;

void FillNoise(OMZ_Surface& s, uint32_t seed)
{
    for (int i = 0; i < s.PixelCount(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.pixels[i] = seed | 0xC0000000u; // mostly opaque
    }
}

// Pixels a DrawSprite call changes on a cleared frame.
int64_t SpriteCoverage(OMZ_Surface& sprite)
{
    OMZ_Surface frame(kFrameW, kFrameH);
    frame.Clear();
    OMZ_Surface white(sprite.width, sprite.height);
    for (int i = 0; i < white.PixelCount(); ++i)
        white.pixels[i] = 0xFFFFFFFF;
    frame.DrawSprite(&white, false, kFrameW / 2.0f, kFrameH / 2.0f, kZoom, kAngle, 255, false);
    int64_t n = 0;
    for (int i = 0; i < frame.PixelCount(); ++i)
        n += frame.pixels[i] != 0;
    return n;
}

void BM_DrawSprite(benchmark::State& state)
{
    const bool bilinear = state.range(0) != 0;
    OMZ_Surface frame(kFrameW, kFrameH), sprite(kFrameW, kFrameH);
    FillNoise(frame, 1);
    FillNoise(sprite, 2);
    for (auto _ : state) {
        frame.DrawSprite(&sprite, true, kFrameW / 2.0f, kFrameH / 2.0f, kZoom, kAngle, 255, bilinear);
        benchmark::DoNotOptimize(frame.pixels);
    }
    state.SetItemsProcessed(state.iterations() * SpriteCoverage(sprite));
}
BENCHMARK(BM_DrawSprite)->ArgName("bilinear")->Arg(1)->Arg(0);

#ifdef OMZ_HAVE_PIXMAN
// The same rotated and zoomed picture through a bilinear affine OVER composite.
void BM_PixmanBilinearAffineOver(benchmark::State& state)
{
    OMZ_Surface frame(kFrameW, kFrameH), sprite(kFrameW, kFrameH);
    FillNoise(frame, 1);
    FillNoise(sprite, 2);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrameW, kFrameH, sprite.pixels, kFrameW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrameW, kFrameH, frame.pixels, kFrameW * 4);
    // Destination to source: the inverse of the sprite placement.
    const double ca = std::cos(kAngle), sa = std::sin(kAngle);
    const double cx = kFrameW / 2.0, cy = kFrameH / 2.0;
    pixman_f_transform_t f;
    f.m[0][0] = ca / kZoom;
    f.m[0][1] = sa / kZoom;
    f.m[0][2] = cx - (cx * ca + cy * sa) / kZoom;
    f.m[1][0] = -sa / kZoom;
    f.m[1][1] = ca / kZoom;
    f.m[1][2] = cy - (-cx * sa + cy * ca) / kZoom;
    f.m[2][0] = 0;
    f.m[2][1] = 0;
    f.m[2][2] = 1;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kFrameW, kFrameH);
        benchmark::DoNotOptimize(frame.pixels);
    }
    state.SetItemsProcessed(state.iterations() * SpriteCoverage(sprite));
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanBilinearAffineOver);
#endif

// A sprite layer's waved picture: a 9 x 9 grid of quads, two triangles each,
// over the whole frame from a 256 x 256 texture. Items are frame pixels.
void BM_WavedSpriteFrame(benchmark::State& state)
{
    const int grid = 9;
    OMZ_Surface frame(kFrameW, kFrameH), texture(256, 256);
    FillNoise(frame, 3);
    FillNoise(texture, 4);
    std::vector<float> px((grid + 1) * (grid + 1)), py(px.size()), pu(px.size()), pv(px.size());
    for (int j = 0; j <= grid; ++j)
        for (int i = 0; i <= grid; ++i) {
            const int k = j * (grid + 1) + i;
            px[k] = i * float(kFrameW) / grid + 6.0f * std::sin(j * 0.9f);
            py[k] = j * float(kFrameH) / grid + 4.0f * std::sin(i * 0.7f);
            pu[k] = 1.0f + i * 253.0f / grid;
            pv[k] = 1.0f + j * 253.0f / grid;
        }
    for (auto _ : state) {
        for (int j = 0; j < grid; ++j)
            for (int i = 0; i < grid; ++i) {
                const int a = j * (grid + 1) + i, b = a + 1, c = a + grid + 1, d = c + 1;
                frame.Mapping(&texture, px[a], py[a], px[b], py[b], px[d], py[d], pu[a], pv[a], pu[b], pv[b], pu[d],
                              pv[d], 1, true, 255);
                frame.Mapping(&texture, px[a], py[a], px[c], py[c], px[d], py[d], pu[a], pv[a], pu[c], pv[c], pu[d],
                              pv[d], 1, true, 255);
            }
        benchmark::DoNotOptimize(frame.pixels);
    }
    state.SetItemsProcessed(state.iterations() * kFrameW * kFrameH);
}
BENCHMARK(BM_WavedSpriteFrame);

// A z-buffered quad covering the frame, the depth test failing on half of it.
void BM_MappingZBFrame(benchmark::State& state)
{
    OMZ_Surface frame(kFrameW, kFrameH), texture(256, 256);
    FillNoise(texture, 5);
    std::vector<unsigned short> zb(size_t(kFrameW) * kFrameH);
    for (auto _ : state) {
        std::fill(zb.begin(), zb.end(), 0xFFFF);
        for (int pass = 0; pass < 2; ++pass) {
            const float z0 = pass ? 100.0f : 200.0f, z1 = pass ? 300.0f : 200.0f;
            frame.MappingZB(zb.data(), &texture, 0, 0, kFrameW, 0, kFrameW, kFrameH, 0, 0, z0, 255, 0, z1, 255, 255,
                            z1, state.range(0));
            frame.MappingZB(zb.data(), &texture, 0, 0, 0, kFrameH, kFrameW, kFrameH, 0, 0, z0, 0, 255, z0, 255, 255,
                            z1, state.range(0));
        }
        benchmark::DoNotOptimize(frame.pixels);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kFrameW * kFrameH);
}
BENCHMARK(BM_MappingZBFrame)->ArgName("bilinear")->Arg(1)->Arg(0);

// The triangle walker alone on the waved grid's triangles cut four times
// smaller (spans of ~15 pixels, like a 3D object's), both forms. Items are
// spans; the callback only sums them.
template <int N>
void WalkGrid(benchmark::State& state, bool lanes)
{
    const int grid = 36;
    std::vector<omz_mapping::Vertex> p((grid + 1) * (grid + 1));
    for (int j = 0; j <= grid; ++j)
        for (int i = 0; i <= grid; ++i)
            p[j * (grid + 1) + i] = omz_mapping::Vertex{i * float(kFrameW) / grid + 1.5f * std::sin(j * 0.9f),
                                                        j * float(kFrameH) / grid + 1.0f * std::sin(i * 0.7f),
                                                        {1.0f + i * 7.0f, 1.0f + j * 7.0f, 100.0f + i + j}};
    int64_t spans = 0, sum = 0;
    auto keep = [&](const omz_mapping::Span& s) {
        ++spans;
        sum += s.x1 - s.x0 + s.start[0] + s.step[N - 1];
    };
    for (auto _ : state) {
        for (int j = 0; j < grid; ++j)
            for (int i = 0; i < grid; ++i) {
                const int a = j * (grid + 1) + i, b = a + 1, c = a + grid + 1, d = c + 1;
                if (lanes) {
                    omz_mapping::WalkTriangle<N>(p[a], p[b], p[d], kFrameW, kFrameH, keep);
                    omz_mapping::WalkTriangle<N>(p[a], p[c], p[d], kFrameW, kFrameH, keep);
                } else {
                    omz_mapping::WalkTriangleScalar<N>(p[a], p[b], p[d], kFrameW, kFrameH, keep);
                    omz_mapping::WalkTriangleScalar<N>(p[a], p[c], p[d], kFrameW, kFrameH, keep);
                }
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(spans);
}
void BM_WalkTriangle(benchmark::State& state) { WalkGrid<2>(state, state.range(0) != 0); }
BENCHMARK(BM_WalkTriangle)->ArgName("lanes")->Arg(1)->Arg(0);
void BM_WalkTriangleDepth(benchmark::State& state) { WalkGrid<3>(state, state.range(0) != 0); }
BENCHMARK(BM_WalkTriangleDepth)->ArgName("lanes")->Arg(1)->Arg(0);

} // namespace
