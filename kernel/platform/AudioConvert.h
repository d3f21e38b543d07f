#pragma once
// Appends float stereo frames (full scale +-1.0) at any source rate to an
// OMZ_AudioPcm, converted to 16-bit stereo at the output rate. At the output
// rate the conversion is exact for 16-bit sources (x / 32768 comes back as x);
// other rates go through SDL's resampler first. Stops taking frames once the
// track reaches its cap.
#include "platform/AudioPcm.h"

#include <string>
#include <vector>

struct _SDL_AudioStream;

class OMZ_AudioConverter {
public:
    explicit OMZ_AudioConverter(OMZ_AudioPcm& pcm);
    ~OMZ_AudioConverter();
    OMZ_AudioConverter(const OMZ_AudioConverter&) = delete;
    OMZ_AudioConverter& operator=(const OMZ_AudioConverter&) = delete;

    // Source rates outside 1000..768000 Hz are refused.
    bool Open(int sourceRate, std::string& error);
    // Appends frames (L, R interleaved). Returns false once the cap is reached
    // (pcm.truncated is set if frames had to be dropped) or on a conversion
    // error: stop feeding.
    bool Put(const float* stereo, int frames);
    // Drains what the resampler still holds.
    void Finish();

private:
    bool Drain();
    bool Append(const float* stereo, int64_t frames);

    OMZ_AudioPcm& m_pcm;
    _SDL_AudioStream* m_resampler = nullptr; // null at the output rate
    std::vector<float> m_scratch;
    bool m_open = false;
    bool m_full = false;
};
