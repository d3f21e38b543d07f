#pragma once
// The root's "end": the beat at which a demo stops when it ends before its
// music, written as a key frame is ("76", "76.5", "76.333333"). The reader
// and the document check read it here alike.
#include <cstdint>
#include <string>

enum class OMZ_DemoEndRead {
    Exact,       // a frame on a 96th of a beat, after beat 0
    Snapped,     // a frame between 96ths: put at the nearest
    NotAFrame,   // not wholly a finite number: no end
    NotAfterZero // at or before beat 0: no end
};
// Reads the text into ticks (meaningful for Exact and Snapped only).
OMZ_DemoEndRead OMZ_ReadDemoEnd(const std::string& text, int64_t& ticks);
