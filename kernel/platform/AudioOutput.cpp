#include "platform/AudioOutput.h"

#include "foundation/OmzChrono.h"
#include "foundation/OmzSniffer.h"
#include "platform/AudioPcm.h"
#include "platform/AudioStream.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr int kDeviceBufferFrames = 1024;
// The mixing pass works in blocks of this size, so it never allocates.
constexpr int kMixBlockFrames = 4096;

enum class Mode { Device, Disabled, Pulled };

struct Output {
    Mode mode = Mode::Device;
    bool initDone = false;
    bool initResult = false;
    SDL_AudioDeviceID device = 0;
    int latencyFrames = 0;
    std::vector<OMZ_AudioStream*> streams;
    std::vector<int32_t> mix = std::vector<int32_t>(kMixBlockFrames * OMZ_AudioPcm::kChannels);
    OMZ_Chrono callerChrono;
    OMZ_Chrono audioChrono;       // the same start, read only by the audio thread
};

// Never destroyed: a stream held by a host's static object may be freed after
// every static of this file, and must still find the list to leave.
Output& Out()
{
    static Output* output = new Output();
    return *output;
}

// Closes the device at exit, which stops the callback before the process
// tears down what the streams use.
struct DeviceCloser {
    ~DeviceCloser()
    {
        Output& output = Out();
        if (output.device)
            SDL_CloseAudioDevice(output.device);
        output.device = 0;
    }
};

std::atomic<OMZ_Audio::ClockFn> s_clock{nullptr};
std::atomic<bool> s_muted{false};

// ALSA's own error printer, called with printf-style arguments.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// While SDL looks for a device, ALSA prints every step of its failing
// configuration straight to stderr: with no sound card, a screenful. Its
// printer is replaced by one that says nothing, through the copy of the
// library SDL itself loads (kept loaded; no link dependency of ours).
void SilenceAlsa()
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return;
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(QuietAlsaError);
}

// Said once per process: the music plays on the silent clock.
bool NoDevice()
{
    static const char kText[] = "No audio device found: the music plays silently.";
    OMZ_Sniffer::Message(kText);
    OMZ_ReportError("Music", kText);
    return false;
}

double ClockNow(OMZ_Chrono& chrono)
{
    const OMZ_Audio::ClockFn clock = s_clock.load();
    return clock ? clock() : chrono.GetTime();
}

} // namespace

// Mixes every playing stream into out, block by block. The caller holds the
// device lock, or is the only thread touching the streams.
void OMZ_Audio::MixAll(int16_t* out, int frames, double now)
{
    Output& output = Out();
    const int latency = output.latencyFrames;
    while (frames > 0) {
        const int block = std::min(frames, kMixBlockFrames);
        const size_t samples = static_cast<size_t>(block) * OMZ_AudioPcm::kChannels;
        int32_t* mix = output.mix.data();
        std::fill(mix, mix + samples, 0);
        for (OMZ_AudioStream* stream : output.streams)
            stream->MixInto(mix, block, now, latency);
        if (s_muted.load(std::memory_order_relaxed))
            std::fill(mix, mix + samples, 0);
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(mix[i], INT16_MIN, INT16_MAX));
        out += samples;
        frames -= block;
    }
}

void OMZ_Audio::DeviceCallback(void* userdata, uint8_t* stream, int len)
{
    Output& output = *static_cast<Output*>(userdata);
    MixAll(reinterpret_cast<int16_t*>(stream), len / OMZ_AudioPcm::kBytesPerFrame, ClockNow(output.audioChrono));
}

bool OMZ_Audio::VersionOk()
{
    SDL_version linked;
    SDL_GetVersion(&linked);
    return linked.major == SDL_MAJOR_VERSION;
}

bool OMZ_Audio::Init()
{
    Output& output = Out();
    if (output.initDone)
        return output.initResult;
    output.initDone = true;
    if (output.mode == Mode::Disabled)
        return output.initResult = false;
    if (output.mode == Mode::Pulled)
        return output.initResult = true;

    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return output.initResult = NoDevice();
    SDL_AudioSpec want = {};
    want.freq = OMZ_AudioPcm::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = OMZ_AudioPcm::kChannels;
    want.samples = kDeviceBufferFrames;
    want.callback = DeviceCallback;
    want.userdata = &output;
    SDL_AudioSpec have = {};
    // No allowed changes: SDL converts to whatever the hardware wants, so the
    // callback always speaks our format.
    output.audioChrono = output.callerChrono;
    output.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!output.device)
        return output.initResult = NoDevice();
    output.latencyFrames = have.samples;
    static DeviceCloser closer;
    (void)closer;
    return output.initResult = true;
}

bool OMZ_Audio::Start()
{
    Output& output = Out();
    if (output.device) {
        SDL_PauseAudioDevice(output.device, 0);
        return true;
    }
    return output.initResult && output.mode == Mode::Pulled;
}

bool OMZ_Audio::HasOutput() { return Out().initResult; }

void OMZ_Audio::DisableDevice()
{
    Output& output = Out();
    if (!output.initDone)
        output.mode = Mode::Disabled;
}

void OMZ_Audio::UsePulledOutput(int bufferFrames)
{
    Output& output = Out();
    if (!output.initDone) {
        output.mode = Mode::Pulled;
        output.latencyFrames = std::max(bufferFrames, 1);
    }
}

void OMZ_Audio::Mix(int16_t* out, int frames)
{
    if (!out || frames <= 0)
        return;
    const double now = Now();
    Lock();
    MixAll(out, frames, now);
    Unlock();
}

void OMZ_Audio::SetClock(ClockFn clock) { s_clock.store(clock); }

void OMZ_Audio::SetMuted(bool muted) { s_muted.store(muted); }

bool OMZ_Audio::IsMuted() { return s_muted.load(); }

double OMZ_Audio::Now() { return ClockNow(Out().callerChrono); }

int OMZ_Audio::LatencyFrames()
{
    const Output& output = Out();
    return output.initResult ? output.latencyFrames : 0;
}

void OMZ_Audio::Attach(OMZ_AudioStream* stream)
{
    Lock();
    Out().streams.push_back(stream);
    Unlock();
}

void OMZ_Audio::Detach(OMZ_AudioStream* stream)
{
    Lock();
    std::vector<OMZ_AudioStream*>& streams = Out().streams;
    streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
    Unlock();
}

void OMZ_Audio::Lock()
{
    if (Out().device)
        SDL_LockAudioDevice(Out().device);
}

void OMZ_Audio::Unlock()
{
    if (Out().device)
        SDL_UnlockAudioDevice(Out().device);
}
