#include <benchmark/benchmark.h>

#include "OmzKernel.h"

static void BM_Clear(benchmark::State& state)
{
    OMZ_Surface s(512, 256);
    for (auto _ : state) {
        s.Clear();
        benchmark::DoNotOptimize(s.pixels);
    }
    state.SetItemsProcessed(state.iterations() * 512 * 256);
}
BENCHMARK(BM_Clear);

static void BM_Mul(benchmark::State& state)
{
    OMZ_Surface s(512, 256);
    s.Clear();
    for (auto _ : state) {
        s.Mul(200);
        benchmark::DoNotOptimize(s.pixels);
    }
    state.SetItemsProcessed(state.iterations() * 512 * 256);
}
BENCHMARK(BM_Mul);

static void BM_Line(benchmark::State& state)
{
    OMZ_Surface s(512, 256);
    for (auto _ : state)
        s.Line(-1000, -300, 1500, 700, 0xFFFFFF);
}
BENCHMARK(BM_Line);
