#include "platform/AudioConvert.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {

int16_t ToSample(float value)
{
    if (std::isnan(value))
        return 0;
    const float scaled = std::nearbyint(value * 32768.0f);
    if (scaled <= -32768.0f)
        return -32768;
    if (scaled >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(scaled);
}

} // namespace

OMZ_AudioConverter::OMZ_AudioConverter(OMZ_AudioPcm& pcm) : m_pcm(pcm) {}

OMZ_AudioConverter::~OMZ_AudioConverter()
{
    if (m_resampler)
        SDL_FreeAudioStream(m_resampler);
}

bool OMZ_AudioConverter::Open(int sourceRate, std::string& error)
{
    if (sourceRate < 1000 || sourceRate > 768000) {
        error = "unsupported sample rate " + std::to_string(sourceRate);
        return false;
    }
    if (sourceRate != OMZ_AudioPcm::kRate) {
        m_resampler = SDL_NewAudioStream(AUDIO_F32SYS, 2, sourceRate, AUDIO_F32SYS, 2, OMZ_AudioPcm::kRate);
        if (!m_resampler) {
            error = std::string("cannot resample the audio: ") + SDL_GetError();
            return false;
        }
    }
    m_open = true;
    return true;
}

bool OMZ_AudioConverter::Put(const float* stereo, int frames)
{
    if (!m_open)
        return false;
    if (m_full) {
        m_pcm.truncated = true;
        return false;
    }
    if (frames <= 0)
        return true;
    if (!m_resampler)
        return Append(stereo, frames);
    if (SDL_AudioStreamPut(m_resampler, stereo, frames * 2 * static_cast<int>(sizeof(float))) != 0)
        return false;
    return Drain();
}

void OMZ_AudioConverter::Finish()
{
    if (!m_resampler)
        return;
    SDL_AudioStreamFlush(m_resampler);
    Drain();
}

// Moves what the resampler has ready into the track.
bool OMZ_AudioConverter::Drain()
{
    const int frameBytes = 2 * static_cast<int>(sizeof(float));
    for (;;) {
        const int available = SDL_AudioStreamAvailable(m_resampler) / frameBytes;
        if (available <= 0)
            return true;
        const int frames = std::min(available, 4096);
        m_scratch.resize(static_cast<size_t>(frames) * 2);
        const int got = SDL_AudioStreamGet(m_resampler, m_scratch.data(), frames * frameBytes);
        if (got <= 0)
            return got == 0;
        if (!Append(m_scratch.data(), got / frameBytes))
            return false;
    }
}

// Converts and stores frames up to the cap.
bool OMZ_AudioConverter::Append(const float* stereo, int64_t frames)
{
    const int64_t room = OMZ_AudioPcm::kMaxFrames - m_pcm.Frames();
    if (frames > room)
        m_pcm.truncated = true;
    const int64_t count = std::min(frames, room);
    const size_t old = m_pcm.samples.size();
    m_pcm.samples.resize(old + static_cast<size_t>(count) * 2);
    int16_t* out = m_pcm.samples.data() + old;
    for (int64_t i = 0; i < count * 2; ++i)
        out[i] = ToSample(stereo[i]);
    if (m_pcm.Frames() >= OMZ_AudioPcm::kMaxFrames)
        m_full = true;
    return !m_full;
}
