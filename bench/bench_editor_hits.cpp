// Hits from the music: a 4-minute tracker module decoded and summarised (as
// the waveform needs anyway), then its hits found in every band, which is
// what the maker waits for once the waveform shows; and the two together.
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

// Makes the module on the first call; later calls return the same path. The process id in the name
// keeps two runs at the same time from writing one file.
const std::string& LongModule()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("omz-bench-hits-" + std::to_string(getpid()) + ".mod")).string();
        const std::vector<unsigned char> bytes = omztest::MakeTrackerModule(32); // 245.76 s
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller can open it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        std::atexit([] { std::remove(LongModule().c_str()); });
        return p;
    }();
    return path;
}

// Decodes the module once and shares the summary. Callers must fetch it before their timed loop,
// or the first pass would include the decoding.
const MusicOverview& Summary()
{
    static const MusicOverview overview = [] {
        std::atomic<bool> cancel{false};
        MusicOverview o;
        std::string error;
        MusicOverview::FromFile(LongModule(), cancel, o, error);
        return o;
    }();
    return overview;
}

void BM_HitsOfFourMinuteModule(benchmark::State& state)
{
    const MusicOverview& overview = Summary();
    size_t count = 0;
    for (auto _ : state) {
        const HitList hits = DetectHits(overview);
        // Starts again in each pass, so the "hits" counter is the total over the bands of one pass
        // and does not grow with the number of passes.
        count = 0;
        for (const auto& band : hits.bands)
            count += band.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["seconds_of_music"] = double(overview.Frames()) / 44100.0;
    state.counters["hits"] = double(count);
}
BENCHMARK(BM_HitsOfFourMinuteModule)->Unit(benchmark::kMillisecond);

void BM_DecodeSummariseAndHitsOfFourMinuteModule(benchmark::State& state)
{
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        // A new summary for each pass, so nothing is carried over from the one before. Summary()
        // is not used here because it would hide the decoding this benchmark is meant to time.
        MusicOverview overview;
        std::string error;
        if (!MusicOverview::FromFile(LongModule(), cancel, overview, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(DetectHits(overview));
    }
}
BENCHMARK(BM_DecodeSummariseAndHitsOfFourMinuteModule)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FollowEnvelopeOfFourMinuteModule(benchmark::State& state)
{
    // The shared summary keeps decoding out of the figure; only the low band is followed.
    const MusicOverview& overview = Summary();
    for (auto _ : state)
        benchmark::DoNotOptimize(FollowEnvelope(overview, HitBand::Low, 0.005, 0.15));
}
BENCHMARK(BM_FollowEnvelopeOfFourMinuteModule)->Unit(benchmark::kMillisecond);

} // namespace
