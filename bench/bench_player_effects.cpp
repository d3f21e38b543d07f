// What effects of a demo's own cost: every frame of the effects demo
// (data/effects-demo) at 60 frames a second, against bench_player's
// BM_DrawWholeDemo for the bundled demo; and each example effect drawing
// alone (the other layers hidden; Arg 4: none at all, the frame's own
// cost), against bench_layers_fx's nearest built-in layers (rings:
// RotozoomTV, ripple: Parasitize / Dispersion, trails: Particles).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchFrames.h"
#include "EffectRoom.h"
#include "layers/OmzLayer.h"
#include "platform/AudioOutput.h"

namespace {

const char* const kLayers[] = {"rings", "trails", "ripple", "blur"};

struct EffectsDemo {
    DemoSession session;
    EffectRoom* room = nullptr;
};

EffectsDemo& Demo()
{
    static EffectsDemo* demo = [] {
        OMZ_Audio::DisableDevice();
        auto* d = new EffectsDemo();
        std::string error;
        if (!d->session.Open(OMZ_SOURCE_DIR "/data/effects-demo/demo.xml", error))
            std::fprintf(stderr, "bench_player_effects: %s\n", error.c_str());
        // The bench's own cache and store: it allows the examples itself.
        EffectRoomOptions options;
        options.cacheDir = "/tmp/omz_bench_effects/cache";
        options.trustFile = "/tmp/omz_bench_effects/trusted";
        d->room = new EffectRoom(d->session.Folder(), options);
        if (!AdmitEffects(d->session.Demo(), *d->room, true, "demo.xml", "--trust-effects", error))
            std::fprintf(stderr, "bench_player_effects: %s\n", error.c_str());
        d->room->Wait();
        for (const std::string& problem : d->room->Problems(d->session.Demo()))
            std::fprintf(stderr, "bench_player_effects: %s\n", problem.c_str());
        return d;
    }();
    return *demo;
}

void ShowOnly(COmzDemo& demo, int shown)
{
    for (int i = 0; i < 4; ++i)
        if (COmzLayer* layer = demo.GetLayerByName(kLayers[i]))
            layer->GetVisibleProperty()->SetDefaultValue(i == shown || shown < 0);
}

void BM_DrawWholeEffectsDemo(benchmark::State& state)
{
    DemoSession& session = Demo().session;
    ShowOnly(session.Demo(), -1);
    const int64_t frames = DrawFramesRoundAndRound(state, session, 0.0f, session.EndBeat());
    state.SetItemsProcessed(state.iterations());
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_DrawWholeEffectsDemo)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One example alone, frames in order at 60 a second over its first 16
// beats; the per-pixel figure is per frame pixel.
void BM_ExampleEffectAlone(benchmark::State& state)
{
    DemoSession& session = Demo().session;
    ShowOnly(session.Demo(), int(state.range(0)));
    DrawFramesRoundAndRound(state, session, 0.0f, 16.0f);
    state.SetItemsProcessed(state.iterations() * 512 * 256);
    state.SetLabel(state.range(0) < 3 ? kLayers[state.range(0)] : "nothing");
    ShowOnly(session.Demo(), -1);
}
BENCHMARK(BM_ExampleEffectAlone)->DenseRange(0, 2)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
