// Costs of the audio layer: one mixing pass of a device buffer, a position
// query, decoding the bundled demo music, and a demo's frame loop while a
// four-minute tracker module opens.
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioDecode.h"
#include "platform/AudioOutput.h"
#include "platform/AudioStream.h"

#include "support/TrackerModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

void UsePulledOutputOnce()
{
    static const bool ready = (OMZ_Audio::UsePulledOutput(1024), OMZ_Audio::Init());
    (void)ready;
}

OMZ_AudioPcm Noise(int frames)
{
    OMZ_AudioPcm pcm;
    pcm.samples.resize(static_cast<size_t>(frames) * 2);
    uint32_t state = 1;
    for (int16_t& s : pcm.samples) {
        state = state * 1664525u + 1013904223u;
        s = static_cast<int16_t>(state >> 16);
    }
    return pcm;
}

// One 1024-frame buffer, as the device callback mixes it, with N streams playing.
void BM_MixBuffer(benchmark::State& state)
{
    UsePulledOutputOnce();
    std::vector<std::unique_ptr<OMZ_AudioStream>> streams;
    for (int i = 0; i < state.range(0); ++i) {
        streams.emplace_back(new OMZ_AudioStream(Noise(44100 * 60)));
        streams.back()->Play();
    }
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        OMZ_Audio::Mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
        for (auto& s : streams)
            if (!s->IsPlaying())
                s->SetPosition(0);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(4);

void BM_GetPosition(benchmark::State& state)
{
    UsePulledOutputOnce();
    OMZ_AudioStream stream(Noise(44100));
    stream.Play();
    for (auto _ : state)
        benchmark::DoNotOptimize(stream.GetPosition());
}
BENCHMARK(BM_GetPosition);

// The source tree is found from this file's own path.
std::string BundledMusicPath()
{
    const std::string self = __FILE__;
    const std::string bench = self.substr(0, self.find_last_of('/'));
    return bench.substr(0, bench.find_last_of('/')) + "/data/demo/music.ogg";
}

void BM_DecodeBundledMusic(benchmark::State& state)
{
    for (auto _ : state) {
        OMZ_AudioPcm pcm;
        std::string error;
        if (!OMZ_AudioDecodeFile(BundledMusicPath(), pcm, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(pcm.samples.data());
    }
}
BENCHMARK(BM_DecodeBundledMusic)->Unit(benchmark::kMillisecond);

// Resident memory of this process in megabytes.
double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// A demo drawn at 60 frames a second whose music is set to a four-minute
// tracker module (32 orders, 245.76 s) on its first frame. Each iteration
// opens another copy of the module and draws two seconds of frames.
// Counters: the longest DrawFrame (ms) and the resident memory before the
// first open and after the last iteration (MB).
void BM_FrameLoopWhileLongModuleOpens(benchmark::State& state)
{
    UsePulledOutputOnce();
    const std::vector<unsigned char> module = omztest::MakeTrackerModule(32);
    const std::string paths[2] = {"/tmp/omz-bench-long-a.mod", "/tmp/omz-bench-long-b.mod"};
    for (const std::string& path : paths)
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(module.data()),
                                                    static_cast<std::streamsize>(module.size()));
    COmzDemo* demo = new COmzDemo();
    demo->AddRef();
    demo->DrawFrame(0.0f);
    const double before = ResidentMegabytes();
    using Clock = std::chrono::steady_clock;
    double longest = 0.0;
    int iteration = 0;
    for (auto _ : state) {
        demo->GetMusic()->GetFilenameProp()->SetValue(paths[iteration++ % 2]);
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < 120; ++frame) {
            const Clock::time_point t0 = Clock::now();
            demo->DrawFrame(demo->BassGetTime());
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            longest = std::max(longest, ms);
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * (frame + 1)));
        }
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = ResidentMegabytes();
    demo->Release();
}
BENCHMARK(BM_FrameLoopWhileLongModuleOpens)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
