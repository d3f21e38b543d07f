// The controllers' MIDI reader on arbitrary bytes, cut into messages of 0
// to 7 bytes: events only for control changes and notes, named as such,
// with a value from 0 to 1; everything else counted.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "MidiMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

// Each message: a length byte (low 3 bits) and that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MidiReader reader;
    uint64_t messages = 0, events = 0;
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at] & 7, size - at - 1);
        ++at;
        ControlEvent event;
        ++messages;
        if (reader.Read(data + at, length, event)) {
            ++events;
            if (!(event.value >= 0.0 && event.value <= 1.0))
                std::abort();
            if (event.control.rfind("midi cc ", 0) != 0 && event.control.rfind("midi note ", 0) != 0)
                std::abort();
        }
        at += length;
    }
    if (events + reader.Ignored() > messages)
        std::abort();
    return 0;
}
