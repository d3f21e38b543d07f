// The controllers' OSC reader on an arbitrary datagram: never reads out of
// bounds; every event is named "osc /..." within the name limit and has a
// finite value.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "OscMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of the exact size, so that any read past the datagram shows.
    std::vector<uint8_t> packet(data, data + size);
    OscReader reader;
    std::vector<ControlEvent> events;
    reader.Read(packet.data(), packet.size(), events);
    for (const ControlEvent& event : events)
        if (event.control.rfind("osc /", 0) != 0 || event.control.size() > kMaxControlNameBytes + 4 ||
            !std::isfinite(event.value))
            std::abort();
    // A packet gives events or is counted, but for a bundle, which may
    // rightly hold nothing.
    const bool bundle = size >= 8 && std::memcmp(data, "#bundle", 8) == 0;
    if (!bundle && events.empty() && reader.Ignored() == 0)
        std::abort();
    return 0;
}
