// Whole-frame filter costs on the 512 x 256 demo frame, per pixel, beside a
// plain copy of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include "OmzKernel.h"
#include "foundation/OmzCpu.h"

namespace {

const int kWidth = 512, kHeight = 256, kPixels = kWidth * kHeight;

// A smooth picture with some noise, closer to a demo frame than pure noise:
// gradients both ways (which make sliding extremes leave their window often)
// and a few bright spots.
std::unique_ptr<OMZ_Surface> Picture(unsigned seed)
{
    std::unique_ptr<OMZ_Surface> s(new OMZ_Surface(kWidth, kHeight));
    std::mt19937 rng(seed);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t r = uint32_t((x * 255) / kWidth) ^ (rng() & 7);
            const uint32_t g = uint32_t(255 - (y * 255) / kHeight) ^ (rng() & 7);
            const uint32_t b = uint32_t(((x + y) * 3) & 255);
            s->pixels[y * kWidth + x] = (r << 16) | (g << 8) | b;
        }
    for (int k = 0; k < 40; ++k)
        s->pixels[rng() % kPixels] = 0xFFFFFF;
    return s;
}

void PerPixel(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.counters["ns/pixel"] =
        benchmark::Counter(double(state.iterations()) * kPixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MemcpyFrame(benchmark::State& state)
{
    auto a = Picture(1), b = Picture(2);
    for (auto _ : state) {
        std::memcpy(b->pixels, a->pixels, sizeof(uint32_t) * kPixels);
        benchmark::DoNotOptimize(b->pixels);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_MemcpyFrame);

// Runs the neighbourhood filters in their plain form while it lives.
struct PlainForm {
    explicit PlainForm(bool plain) { OMZ_CpuAllowAvx2(!plain); }
    ~PlainForm() { OMZ_CpuAllowAvx2(true); }
};

void BM_RadialBlur(benchmark::State& state)
{
    const PlainForm form(state.range(0) != 0);
    auto a = Picture(1), frame = Picture(1);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(frame->pixels, a->pixels, sizeof(uint32_t) * kPixels);
        state.ResumeTiming();
        frame->RadialBlur(200, 100, 0.8f);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_RadialBlur)->Arg(0)->Arg(1); // 1: the plain form

// Arguments: the radius, then 1 for the plain form, 0 for the best one.
void BM_Max(benchmark::State& state)
{
    const int r = int(state.range(0));
    const PlainForm form(state.range(1) != 0);
    auto src = Picture(1), dst = Picture(2);
    for (auto _ : state) {
        dst->Max(src.get(), r, r);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_Max)->ArgsProduct({{5, 100}, {0, 1}});

// Arguments: the radius, then 1 for the plain form, 0 for the best one.
void BM_Min(benchmark::State& state)
{
    const int r = int(state.range(0));
    const PlainForm form(state.range(1) != 0);
    auto src = Picture(1), dst = Picture(2);
    for (auto _ : state) {
        dst->Min(src.get(), r, r);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_Min)->ArgsProduct({{5, 100}, {0, 1}});

void BM_Dispersion(benchmark::State& state)
{
    auto src = Picture(1), map = Picture(3), dst = Picture(2);
    for (auto _ : state) {
        dst->Dispersion(src.get(), map.get(), 0.7f);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_Dispersion);

void BM_Parasitize(benchmark::State& state)
{
    auto frame = Picture(1);
    for (auto _ : state) {
        frame->Parasitize(0.8f);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_Parasitize);

void BM_Fade(benchmark::State& state)
{
    auto a = Picture(1), b = Picture(2), dst = Picture(3);
    for (auto _ : state) {
        dst->Fade(a.get(), b.get(), 0.3f);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_Fade);

void BM_PutBobBlur(benchmark::State& state)
{
    auto src = Picture(1), dst = Picture(2);
    for (auto _ : state) {
        dst->PutBobBlur(src.get(), 0, 0, 0.6f, 0.4f);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_PutBobBlur);

} // namespace
