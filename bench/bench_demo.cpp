/*
 * Times drawing a demo's frames beside a plain clear, and saving and loading a large document. The
 * document benchmarks get their input from BigDocument, which fills a demo of its own and hands
 * over only the saved text, so building the layers stays outside the timed loops. Both drawing and
 * text go through COmzDemo, while the clear works on a bare surface of the same size.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "OmzKernel.h"

// The frame loop of a demo beside a plain clear of the frame.
static void BM_MemsetFrame(benchmark::State& state)
{
    OMZ_Surface s(COmzDemo::kWidth, COmzDemo::kHeight);
    for (auto _ : state) {
        std::memset(s.pixels, 0, sizeof(uint32_t) * size_t(s.PixelCount()));
        benchmark::DoNotOptimize(s.pixels);
    }
}
BENCHMARK(BM_MemsetFrame);

static void BM_DrawFrame(benchmark::State& state)
{
    COmzDemo demo;
    // White layers at even i, black at odd. The two keys make property 2 change over frames 0 to
    // 100, so at 0.25 a pass it moves for the first 400 passes. With no layers the loop times an
    // empty demo.
    for (int i = 0; i < state.range(0); ++i) {
        COmzModifiable* layer = (i % 2) ? demo.AddLayerBlack() : demo.AddLayerWhite();
        auto* level = static_cast<COmzProp<float>*>(layer->GetProperties()[2]);
        level->AddKey(0, OMZ_FloatToWord(0.0f));
        level->AddKey(100, OMZ_FloatToWord(20.0f));
    }
    float frame = 0.0f;
    for (auto _ : state) {
        demo.DrawFrame(frame);
        frame += 0.25f;
        benchmark::DoNotOptimize(demo.GetSurfaceOut()->pixels);
    }
}
BENCHMARK(BM_DrawFrame)->Arg(0)->Arg(10);

// A document of 1,000 3D object layers, each with its numeric properties
// (seventeen of them) keyed at 4 frames.
static std::string BigDocument()
{
    COmzDemo demo;
    for (int i = 0; i < 1000; ++i) {
        COmzModifiable* layer = demo.AddLayerObject3D();
        for (COmzPropBase* p : layer->GetProperties()) {
            // Keys only float and int properties. Each gets 0, 12.5, 25 and 37.5 at frames 0, 8,
            // 16 and 24.
            if (!dynamic_cast<COmzProp<float>*>(p) && !dynamic_cast<COmzProp<int>*>(p))
                continue;
            p->SetAnimable(true);
            for (int k = 0; k < 4; ++k)
                p->AddKey(k * 8, OMZ_FloatToWord(float(k) * 12.5f));
        }
    }
    std::string text;
    demo.Save(text);
    return text;
}

static void BM_SaveDocument(benchmark::State& state)
{
    COmzDemo demo;
    demo.LoadFromText(BigDocument(), "bench");
    for (auto _ : state) {
        std::string text;
        demo.Save(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

static void BM_LoadDocument(benchmark::State& state)
{
    const std::string text = BigDocument();
    COmzDemo demo;
    for (auto _ : state)
        benchmark::DoNotOptimize(demo.LoadFromText(text, "bench"));
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);
