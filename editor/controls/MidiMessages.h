#pragma once
// MIDI bytes to control events. A message is one status byte and its data
// bytes, whole, as MIDI libraries deliver them.
//
// Control changes 0 to 31 are 7-bit until the matching LSB (controller
// number + 32) follows an MSB: from then on the pair is one 14-bit control
// under the MSB's number, reported when its LSB arrives. Note on gives the
// velocity, note off (or on with velocity 0) gives 0. Everything else
// (pitch bend, program change, clock, system exclusive...) and anything
// malformed is ignored and counted.
#include <cstddef>
#include <cstdint>

#include "ControlEvent.h"

class MidiReader {
public:
    // True when the message moved a control (event set).
    bool Read(const uint8_t* bytes, size_t size, ControlEvent& event);
    // Messages ignored so far.
    uint64_t Ignored() const { return m_ignored; }

private:
    bool Ignore()
    {
        ++m_ignored;
        return false;
    }

    uint64_t m_ignored = 0;
    // Per channel and MSB controller: the last MSB (-1: none yet), and
    // whether an LSB was seen after one (a 14-bit control).
    int8_t m_msb[16][32];
    bool m_wide[16][32] = {};
    bool m_msbReset = false;
};
