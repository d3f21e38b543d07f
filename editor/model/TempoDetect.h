#pragma once
// Tempo and first beat of a piece of music, from its decoded samples: an
// onset strength envelope (the rise of the energy in three bands, every
// 128 frames), its autocorrelation for the beat period, refined with the
// phase of a grid of beats laid over the envelope; then the octave (a
// tempo and its double fit the same onsets), chosen from the onsets that
// fall between the beats, with a preference for 80 to 160 BPM where the
// onsets do not decide. No window code; callers run it off the interface's
// thread (it takes a fraction of a second per minute of music).
#include <string>

#include "platform/AudioPcm.h"

struct TempoEstimate {
    double bpm = 0.0;        // beats per minute, 60 to 200
    double offset = 0.0;     // seconds into the file of the first beat
    double confidence = 0.0; // 0 (no beat found) to 1: the lower of the two below
    double gridConfidence = 0.0;   // how far the grid of beats stands out of grids at other phases
    double octaveConfidence = 0.0; // how far this tempo beats its half or double
};

// Tempi from kUsualMinBpm up to (not including) kUsualMaxBpm are preferred
// where the onsets fit a tempo and its double alike: every tempo has
// exactly one octave there, most music is counted there, and a listener
// who could tap such music at either speed mostly taps that one.
const double kUsualMinBpm = 80.0;
const double kUsualMaxBpm = 160.0;

// The choice between a slow tempo and its double. between: the onsets
// halfway between the slow beats against those on them (0: nothing there,
// 1: as strong); beyond: the same one level finer than 16ths, the onsets
// on the odd 32nds of the slow beat against those on its 16ths. Music is
// rarely written finer than 16ths of its beat, so filled 32nds speak for
// the double. Either ratio at 0.4 (a snare against a kick) settles it for
// the double, both under 0.1 (ornaments) for the slow tempo; in between the
// usual range weighs in, and the confidence is low.
struct OctaveChoice {
    bool faster = false;     // the double is the beat
    double confidence = 0.0; // 1 - the other's score / the chosen one's
};
OctaveChoice ChooseOctave(double slowBpm, double between, double beyond);

// False when the music is too short (under four seconds) or silent.
bool DetectTempo(const OMZ_AudioPcm& pcm, TempoEstimate& estimate);
// Decodes the file (platform/AudioDecode.h) and detects; false with a reason.
bool DetectTempoFile(const std::string& path, TempoEstimate& estimate, std::string& error);
