// Whole-surface point operations on the 512 x 256 demo frame, beside a plain
// memcpy and memset of the same frame: compare the ns/pixel counters of each
// operation with BM_MemcpyFrame of the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "OmzKernel.h"

namespace {

const int kWidth = 512, kHeight = 256, kPixels = kWidth * kHeight;

std::unique_ptr<OMZ_Surface> Noise(unsigned seed)
{
    std::unique_ptr<OMZ_Surface> s(new OMZ_Surface(kWidth, kHeight));
    std::mt19937 rng(seed);
    for (int i = 0; i < kPixels; ++i)
        s->pixels[i] = rng();
    return s;
}

void PerPixel(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * kPixels,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MemcpyFrame(benchmark::State& state)
{
    auto a = Noise(1), b = Noise(2);
    for (auto _ : state) {
        std::memcpy(b->pixels, a->pixels, sizeof(uint32_t) * kPixels);
        benchmark::DoNotOptimize(b->pixels);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_MemcpyFrame);

void BM_MemsetFrame(benchmark::State& state)
{
    auto a = Noise(1);
    for (auto _ : state) {
        std::memset(a->pixels, 0, sizeof(uint32_t) * kPixels);
        benchmark::DoNotOptimize(a->pixels);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}
BENCHMARK(BM_MemsetFrame);

// One point operation on `frame`, with two more frames to read from. The
// kernels have no data-dependent branches, so a frame that settles towards
// black or white over the iterations costs the same as noise.
struct PointOp {
    const char* name;
    std::function<void(OMZ_Surface& frame, OMZ_Surface& a, OMZ_Surface& b)> run;
};

const PointOp kPointOps[] = {
    {"Clear", [](OMZ_Surface& f, OMZ_Surface&, OMZ_Surface&) { f.Clear(); }},
    {"Copy", [](OMZ_Surface& f, OMZ_Surface& a, OMZ_Surface&) { f.Copy(&a); }},
    {"Sub", [](OMZ_Surface& f, OMZ_Surface&, OMZ_Surface&) { f.Sub(16); }},
    {"Add", [](OMZ_Surface& f, OMZ_Surface&, OMZ_Surface&) { f.Add(16); }},
    {"Mul", [](OMZ_Surface& f, OMZ_Surface&, OMZ_Surface&) { f.Mul(200); }},
    {"InverseVideo", [](OMZ_Surface& f, OMZ_Surface&, OMZ_Surface&) { f.InverseVideo(); }},
    {"Fade", [](OMZ_Surface& f, OMZ_Surface& a, OMZ_Surface& b) { f.Fade(&a, &b, 0.3f); }},
    {"Parasitize", [](OMZ_Surface& f, OMZ_Surface&, OMZ_Surface&) { f.Parasitize(0.8f); }},
};

void RunPointOp(benchmark::State& state, const PointOp* op)
{
    auto frame = Noise(3), a = Noise(4), b = Noise(5);
    for (auto _ : state) {
        op->run(*frame, *a, *b);
        benchmark::DoNotOptimize(frame->pixels);
        benchmark::ClobberMemory();
    }
    PerPixel(state);
}

const bool kRegistered = [] {
    for (const PointOp& op : kPointOps)
        benchmark::RegisterBenchmark((std::string("BM_") + op.name).c_str(), RunPointOp, &op);
    return true;
}();

static void BM_Line(benchmark::State& state)
{
    OMZ_Surface s(kWidth, kHeight);
    for (auto _ : state)
        s.Line(-1000, -300, 1500, 700, 0xFFFFFF);
}
BENCHMARK(BM_Line);

} // namespace
