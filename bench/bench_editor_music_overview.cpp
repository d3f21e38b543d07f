// The timeline's music summary: a 4-minute tracker module decoded and
// summarised (the time until the waveform shows), the memory it then holds,
// and the span reads of one repaint of a 1100-column strip; then the hits of
// every band found in the summary (what the maker waits for once the
// waveform shows), and a band's envelope for following the music.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FollowMusic.h"
#include "HitDetect.h"
#include "MusicOverview.h"
#include "support/TrackerModule.h"

namespace {

const std::string& LongModule()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("omz-bench-" + std::to_string(getpid()) + ".mod")).string();
        const std::vector<unsigned char> bytes = omztest::MakeTrackerModule(32); // 245.76 s
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        std::atexit([] { std::remove(LongModule().c_str()); });
        return p;
    }();
    return path;
}

void BM_SummariseFourMinuteModule(benchmark::State& state)
{
    std::atomic<bool> cancel{false};
    MusicOverview overview;
    for (auto _ : state) {
        std::string error;
        if (!MusicOverview::FromFile(LongModule(), cancel, overview, error))
            state.SkipWithError(error.c_str());
    }
    state.counters["seconds_of_music"] = double(overview.Frames()) / 44100.0;
    state.counters["bytes_held"] = double(overview.Bytes());
}
BENCHMARK(BM_SummariseFourMinuteModule)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RepaintStripSpans(benchmark::State& state)
{
    std::atomic<bool> cancel{false};
    MusicOverview overview;
    std::string error;
    MusicOverview::FromFile(LongModule(), cancel, overview, error);
    const double framesPerColumn = double(state.range(0));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int c = 0; c < 1100; ++c)
            sum += overview.Span(c * framesPerColumn, (c + 1) * framesPerColumn).rms;
        benchmark::DoNotOptimize(sum);
    }
}
// From 80 pixels a beat at 180 BPM to 2 pixels a beat at 60 BPM.
BENCHMARK(BM_RepaintStripSpans)->Arg(184)->Arg(1400)->Arg(22050)->Unit(benchmark::kMicrosecond);

void BM_HitsOfFourMinuteModule(benchmark::State& state)
{
    std::atomic<bool> cancel{false};
    MusicOverview overview;
    std::string error;
    MusicOverview::FromFile(LongModule(), cancel, overview, error);
    size_t count = 0;
    for (auto _ : state) {
        const HitList hits = DetectHits(overview);
        count = 0;
        for (const auto& band : hits.bands)
            count += band.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["seconds_of_music"] = double(overview.Frames()) / 44100.0;
    state.counters["hits"] = double(count);
}
BENCHMARK(BM_HitsOfFourMinuteModule)->Unit(benchmark::kMillisecond);

void BM_FollowEnvelopeOfFourMinuteModule(benchmark::State& state)
{
    std::atomic<bool> cancel{false};
    MusicOverview overview;
    std::string error;
    MusicOverview::FromFile(LongModule(), cancel, overview, error);
    for (auto _ : state)
        benchmark::DoNotOptimize(FollowEnvelope(overview, HitBand::Low, 0.005, 0.15));
}
BENCHMARK(BM_FollowEnvelopeOfFourMinuteModule)->Unit(benchmark::kMillisecond);

} // namespace
