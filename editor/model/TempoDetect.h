#pragma once
// Tempo and first beat of a piece of music, from its decoded samples: an
// onset strength envelope (the rise of the energy in three bands, every
// 128 frames), its autocorrelation for the beat period, refined with the
// phase of a grid of beats laid over the envelope. No window code; callers
// run it off the interface's thread (it takes a fraction of a second per
// minute of music).
#include <string>

#include "platform/AudioPcm.h"

struct TempoEstimate {
    double bpm = 0.0;        // beats per minute, 60 to 200
    double offset = 0.0;     // seconds into the file of the first beat
    double confidence = 0.0; // 0 (no beat found) to 1 (a clean pulse)
};

// False when the music is too short (under four seconds) or silent.
bool DetectTempo(const OMZ_AudioPcm& pcm, TempoEstimate& estimate);
// Decodes the file (platform/AudioDecode.h) and detects; false with a reason.
bool DetectTempoFile(const std::string& path, TempoEstimate& estimate, std::string& error);
