// Bob blits on 512 x 256 surfaces, side by side with pixman's equivalent
// composites when pixman is available: compare the per-pixel times of each
// pair (ns/pixel):
//   PutBob            - BM_Pixman_Src
//   PutBobAdd         - BM_Pixman_Add
//   PutBobAlpha       - BM_Pixman_Over
//   PutBobZoom        - BM_Pixman_ScaledNearestSrc
//   PutBobAddZoomMix  - BM_Pixman_ScaledNearestOver
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "OmzKernel.h"

#ifdef OMZ_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// Both sides are even, so the zoom benchmarks' half-size source is exactly 256 x 128 and the scale
// exactly 2.
const int kWidth = 512;
const int kHeight = 256;

// Fills all 32 bits, so the top byte, which pixman reads as alpha, is random too. A fixed seed
// gives the same picture in every run, and lets a pixman benchmark rebuild the input of its
// partner.
void FillRandom(OMZ_Surface& s, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < s.PixelCount(); ++i)
        s.pixels[i] = rng();
}

void CountPixels(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The target is filled once, so each pass adds onto the result of the one before. BM_Pixman_Add
// starts from the same seeds, 1 and 2, and accumulates in the same way; change both together.
void BM_PutBobAdd(benchmark::State& state)
{
    OMZ_Surface src(kWidth, kHeight), dst(kWidth, kHeight);
    FillRandom(src, 1);
    FillRandom(dst, 2);
    for (auto _ : state) {
        dst.PutBobAdd(&src, 0, 0);
        // Marks the pixel pointer as used, so the compiler cannot drop the blit as work without
        // effect.
        benchmark::DoNotOptimize(dst.pixels);
    }
    CountPixels(state);
}
BENCHMARK(BM_PutBobAdd);

// Seeds 3 and 4 are repeated in BM_Pixman_Over, so both blends start from the same source alpha
// and target.
void BM_PutBobAlpha(benchmark::State& state)
{
    OMZ_Surface src(kWidth, kHeight), dst(kWidth, kHeight);
    FillRandom(src, 3);
    FillRandom(dst, 4);
    for (auto _ : state) {
        dst.PutBobAlpha(&src, 0, 0);
        benchmark::DoNotOptimize(dst.pixels);
    }
    CountPixels(state);
}
BENCHMARK(BM_PutBobAlpha);

// A 256 x 128 source stretched over the whole 512 x 256 target.
void BM_PutBobZoom(benchmark::State& state)
{
    OMZ_Surface src(kWidth / 2, kHeight / 2), dst(kWidth, kHeight);
    FillRandom(src, 5);
    FillRandom(dst, 6);
    for (auto _ : state) {
        // The source corner is given as its last column and row, 255 and 127, while the target
        // gets the full 512 and 256.
        dst.PutBobZoom(&src, 0, 0, kWidth / 2 - 1, kHeight / 2 - 1, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst.pixels);
    }
    CountPixels(state);
}
BENCHMARK(BM_PutBobZoom);

// Its pixman partner shares the sizes and the scale but fills from seeds 5 and 6, so the pair
// compares cost and not resulting pixels.
void BM_PutBobAddZoomMix(benchmark::State& state)
{
    OMZ_Surface src(kWidth / 2, kHeight / 2), dst(kWidth, kHeight);
    FillRandom(src, 7);
    FillRandom(dst, 8);
    for (auto _ : state) {
        dst.PutBobAddZoomMix(&src, 0, 0, kWidth / 2 - 1, kHeight / 2 - 1, 0, 0, kWidth, kHeight, 200);
        benchmark::DoNotOptimize(dst.pixels);
    }
    CountPixels(state);
}
BENCHMARK(BM_PutBobAddZoomMix);

// Has no pixman partner; it uses the same 200 as BM_PutBobAddZoomMix on an unscaled source, which
// lets the cost of zooming be judged.
void BM_PutBobAddMix(benchmark::State& state)
{
    OMZ_Surface src(kWidth, kHeight), dst(kWidth, kHeight);
    FillRandom(src, 9);
    FillRandom(dst, 10);
    for (auto _ : state) {
        dst.PutBobAddMix(&src, 0, 0, 200);
        benchmark::DoNotOptimize(dst.pixels);
    }
    CountPixels(state);
}
BENCHMARK(BM_PutBobAddMix);

void BM_PutBob(benchmark::State& state)
{
    OMZ_Surface src(kWidth, kHeight), dst(kWidth, kHeight);
    FillRandom(src, 11);
    FillRandom(dst, 12);
    for (auto _ : state) {
        dst.PutBob(&src, 0, 0);
        benchmark::DoNotOptimize(dst.pixels);
    }
    CountPixels(state);
}
BENCHMARK(BM_PutBob);

#ifdef OMZ_HAVE_PIXMAN

// Two pixman images over surfaces' own pixel arrays.
struct PixmanPair {
    // pixman works directly on the surfaces' memory, with the stride given in bytes. The surfaces
    // must therefore outlive the pair, which callers ensure by declaring it after them.
    PixmanPair(OMZ_Surface& src, OMZ_Surface& dst)
        : source(pixman_image_create_bits(PIXMAN_a8r8g8b8, src.width, src.height, src.pixels, src.width * 4)),
          target(pixman_image_create_bits(PIXMAN_a8r8g8b8, dst.width, dst.height, dst.pixels, dst.width * 4))
    {
    }
    ~PixmanPair()
    {
        pixman_image_unref(source);
        pixman_image_unref(target);
    }
    // Covers the whole 512 x 256 target with no mask and all origins at zero. A smaller source
    // needs its transform set first to reach across that area.
    void Composite(pixman_op_t op)
    {
        pixman_image_composite32(op, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    }
    pixman_image_t* source;
    pixman_image_t* target;
};

// An unscaled composite with the same sources as our member's benchmark.
void UnscaledComposite(benchmark::State& state, pixman_op_t op, uint32_t srcSeed, uint32_t dstSeed)
{
    OMZ_Surface src(kWidth, kHeight), dst(kWidth, kHeight);
    FillRandom(src, srcSeed);
    FillRandom(dst, dstSeed);
    PixmanPair images(src, dst);
    for (auto _ : state) {
        images.Composite(op);
        benchmark::DoNotOptimize(dst.pixels);
    }
    CountPixels(state);
}
// Each wrapper's seeds have to match those of the member benchmark it is compared with, here
// BM_PutBob.
void BM_Pixman_Src(benchmark::State& state) { UnscaledComposite(state, PIXMAN_OP_SRC, 11, 12); }
BENCHMARK(BM_Pixman_Src);
void BM_Pixman_Add(benchmark::State& state) { UnscaledComposite(state, PIXMAN_OP_ADD, 1, 2); }
BENCHMARK(BM_Pixman_Add);
void BM_Pixman_Over(benchmark::State& state) { UnscaledComposite(state, PIXMAN_OP_OVER, 3, 4); }
BENCHMARK(BM_Pixman_Over);

// Nearest-filter 2x upscale of a 256 x 128 source, as PutBobZoom above.
void ScaledComposite(benchmark::State& state, pixman_op_t op)
{
    OMZ_Surface src(kWidth / 2, kHeight / 2), dst(kWidth, kHeight);
    FillRandom(src, 5);
    FillRandom(dst, 6);
    PixmanPair images(src, dst);
    pixman_transform_t scale;
    // A pixman transform maps target positions to source positions, so enlarging twice takes 0.5
    // and not 2: the centre of target column 511 is 511.5, which lands at 255.75, in the last
    // source column, 255.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(images.source, &scale);
    // Nearest takes one source pixel per target pixel without blending neighbours.
    pixman_image_set_filter(images.source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        images.Composite(op);
        benchmark::DoNotOptimize(dst.pixels);
    }
    CountPixels(state);
}
// The two scaled runs differ in the operator alone, so the gap between them is the cost of
// blending over copying.
void BM_Pixman_ScaledNearestSrc(benchmark::State& state) { ScaledComposite(state, PIXMAN_OP_SRC); }
BENCHMARK(BM_Pixman_ScaledNearestSrc);
void BM_Pixman_ScaledNearestOver(benchmark::State& state) { ScaledComposite(state, PIXMAN_OP_OVER); }
BENCHMARK(BM_Pixman_ScaledNearestOver);

#endif

} // namespace
