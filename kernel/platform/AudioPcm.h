#pragma once
// A music track decoded into memory, in the one format the output plays:
// interleaved signed 16-bit stereo at 44100 frames per second. A frame is one
// left and one right sample (4 bytes); positions are counted in frames or in
// bytes of this format.
#include <cstdint>
#include <vector>

struct OMZ_AudioPcm {
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = 4;
    // Decoding stops after 15 minutes (about 160 MB): a file that claims, or
    // really holds, more than that cannot make us allocate without bound.
    static constexpr int64_t kMaxFrames = int64_t(kRate) * 60 * 15;

    std::vector<int16_t> samples; // L, R, L, R, ...
    bool truncated = false;       // the file held more than kMaxFrames

    int64_t Frames() const { return static_cast<int64_t>(samples.size() / kChannels); }
};
