// Costs of the audio layer: one mixing pass of a device buffer, a position
// query, and decoding the bundled demo music.
#include "platform/AudioDecode.h"
#include "platform/AudioOutput.h"
#include "platform/AudioStream.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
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

} // namespace
