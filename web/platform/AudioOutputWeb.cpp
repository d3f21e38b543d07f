// The web form of platform/AudioOutput.cpp: a page has no device the kernel
// could open (its music plays through WebAudio, whose clock drives the
// pictures), so every stream runs on the silent clock, or on the pulled
// output when a caller asks for it.
#include "platform/AudioOutput.h"

#include "foundation/OmzChrono.h"
#include "platform/AudioPcm.h"
#include "platform/AudioStream.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kMixBlockFrames = 4096;

struct Output {
    bool pulled = false;
    bool initDone = false;
    bool initResult = false;
    int latencyFrames = 0;
    std::vector<OMZ_AudioStream*> streams;
    std::vector<int32_t> mix = std::vector<int32_t>(kMixBlockFrames * OMZ_AudioPcm::kChannels);
    OMZ_Chrono chrono;
};

Output& Out()
{
    // Never deleted, so a stream detached while static objects are destroyed at exit still finds a
    // live list.
    static Output* output = new Output();
    return *output;
}

OMZ_Audio::ClockFn s_clock = nullptr;

} // namespace

// Fills the buffer in blocks of at most 4096 frames, as the shared mix buffer holds no more: 10000
// frames take 4096, 4096 and 1808. Each block gets the same time.
void OMZ_Audio::MixAll(int16_t* out, int frames, double now)
{
    Output& output = Out();
    while (frames > 0) {
        const int block = std::min(frames, kMixBlockFrames);
        const size_t samples = static_cast<size_t>(block) * OMZ_AudioPcm::kChannels;
        int32_t* mix = output.mix.data();
        // Cleared for each block because streams add to what is there. The sum is kept in 32 bits
        // and clamped afterwards: 30000 + 10000 becomes 32767 instead of wrapping.
        std::fill(mix, mix + samples, 0);
        for (OMZ_AudioStream* stream : output.streams)
            stream->MixInto(mix, block, now, output.latencyFrames);
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(mix[i], INT16_MIN, INT16_MAX));
        out += samples;
        frames -= block;
    }
}

void OMZ_Audio::DeviceCallback(void*, uint8_t*, int) {}

bool OMZ_Audio::VersionOk() { return true; }

bool OMZ_Audio::Init()
{
    Output& output = Out();
    // The first call settles the result for good: true if pulled output was requested before it,
    // otherwise false, which leaves the streams on the silent clock.
    if (!output.initDone) {
        output.initDone = true;
        output.initResult = output.pulled;
    }
    return output.initResult;
}

bool OMZ_Audio::Start() { return Out().initResult; }

bool OMZ_Audio::HasOutput() { return Out().initResult; }

void OMZ_Audio::DisableDevice() {}

void OMZ_Audio::UsePulledOutput(int bufferFrames)
{
    Output& output = Out();
    // Has an effect only before Init. The latency is kept at one frame or more.
    if (!output.initDone) {
        output.pulled = true;
        output.latencyFrames = std::max(bufferFrames, 1);
    }
}

void OMZ_Audio::Mix(int16_t* out, int frames)
{
    if (out && frames > 0)
        MixAll(out, frames, Now());
}

void OMZ_Audio::SetClock(ClockFn clock) { s_clock = clock; }

// Setting a null clock returns to the built-in timer.
double OMZ_Audio::Now() { return s_clock ? s_clock() : Out().chrono.GetTime(); }

int OMZ_Audio::LatencyFrames() { return Out().initResult ? Out().latencyFrames : 0; }

void OMZ_Audio::Attach(OMZ_AudioStream* stream) { Out().streams.push_back(stream); }

void OMZ_Audio::Detach(OMZ_AudioStream* stream)
{
    std::vector<OMZ_AudioStream*>& streams = Out().streams;
    // Removes every entry of this stream; one that is not attached changes nothing.
    streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
}

// Locking is empty since no device thread runs here: mixing happens inside the caller's own Mix
// call.
void OMZ_Audio::Lock() {}

void OMZ_Audio::Unlock() {}
