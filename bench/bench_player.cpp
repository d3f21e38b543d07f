// What playing the bundled demo costs: drawing frames across its whole
// timeline headless (frames per second on one core), and showing one frame
// in a window-sized framebuffer (the nearest-pixel stretch the window uses).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <string>

#include "BenchFrames.h"
#include "BundledDemo.h"
#include "DemoSession.h"
#include "OfflineRenderer.h"
#include "WindowPlayer.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"
#include "surface/OmzSurface.h"

namespace {

DemoSession& Bundled()
{
    static DemoSession* session = [] {
        OMZ_Audio::DisableDevice();
        auto* s = new DemoSession();
        std::string error;
        if (!s->Open(FindBundledDemo(nullptr), error))
            std::fprintf(stderr, "bench_player: %s\n", error.c_str());
        return s;
    }();
    return *session;
}

// Every frame of the demo at 60 frames a second, in order, round and round.
void BM_DrawWholeDemo(benchmark::State& state)
{
    DemoSession& session = Bundled();
    const int64_t frames = DrawFramesRoundAndRound(state, session, 0.0f, MusicEndBeat(session));
    state.SetItemsProcessed(state.iterations());
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_DrawWholeDemo)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// The 512 x 256 frame stretched into a 1024 x 512 framebuffer.
void BM_PresentStretch(benchmark::State& state)
{
    DemoSession& session = Bundled();
    session.Demo().DrawFrame(40.0f);
    OMZ_Surface* frame = session.Demo().GetSurfaceOut();
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame->pixels, frame->width, frame->height, 32,
                                                             frame->width * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, int(state.range(0)), int(state.range(0)) / 2, 32,
                                                         SDL_PIXELFORMAT_RGB888);
    for (auto _ : state) {
        SDL_Rect view = FitFrame(frame->width, frame->height, target->w, target->h);
        SDL_BlitScaled(source, nullptr, target, &view);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_PresentStretch)->Arg(1024)->Arg(1920)->Unit(benchmark::kMicrosecond);

} // namespace
