#pragma once
// One movement of a controller, as the editor binds and applies it: the
// control by name ("midi cc 1 7", "midi note 1 60", "osc /fader/1") and
// its position from 0 to 1 (MIDI values scaled from 0..127 or 0..16383;
// OSC values as sent, which senders give from 0 to 1 by convention).
#include <string>

struct ControlEvent {
    std::string control;
    double value = 0.0;
    // When it was queued (seconds on the steady clock), to measure the
    // delay to the picture.
    double received = 0.0;
};

// Controls longer than this are refused by the readers (OSC addresses come
// from the network).
constexpr size_t kMaxControlNameBytes = 256;
