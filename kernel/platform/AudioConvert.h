#pragma once
// Conversion of decoded audio to the output format: float samples (full
// scale +-1.0) to 16-bit, any channel count to stereo, and any source rate to
// the output rate.
//
// The resampler is a windowed-sinc filter whose output frame k depends only
// on the source frames around k * sourceRate / kRate, never on what was
// converted before. Decoding may therefore start at any output frame and
// gives there exactly what a decode from the start gives, and n source
// frames make round(n * kRate / sourceRate) output frames.
#include "platform/AudioPcm.h"

#include <cstdint>
#include <string>
#include <vector>

// x / 32768 comes back as x for every 16-bit x; out of range values clip.
int16_t OMZ_AudioToSample(float value);

// Folds frames of any channel count to stereo: mono is doubled, more than
// two channels keep their first two (front left and right).
void OMZ_AudioToStereo(const float* in, int channels, int frames, float* out);

class OMZ_AudioResampler {
public:
    // Source frames read for one output frame.
    static constexpr int kTaps = 32;

    // Source rates outside 1000..768000 Hz are refused.
    bool Open(int sourceRate, std::string& error);
    int SourceRate() const { return m_rate; }

    // Output frames made from a source of that many frames.
    int64_t OutputLength(int64_t sourceFrames) const;
    // Output frame k reads the kTaps source frames from this one on (negative
    // frames, before the start, are silence).
    int64_t FirstSource(int64_t k) const;
    // One stereo output frame from its kTaps source frames (L, R interleaved).
    void Frame(int64_t k, const float* window, float* out) const;

private:
    static constexpr int kPhases = 512;

    int m_rate = 0;
    std::vector<float> m_table; // (kPhases + 1) rows of kTaps coefficients
};
