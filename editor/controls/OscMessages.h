#pragma once
// OSC packets (one UDP datagram) to control events: a message gives one
// event named "osc <address>" with its first numeric argument (float,
// double, int32, int64; true and false as 1 and 0); a bundle gives those
// of its elements, nested up to kMaxOscBundleDepth. Anything else (a
// packet that is no OSC, an address without '/' or longer than
// kMaxControlNameBytes, a message with no number or a number that is not
// finite) is ignored and counted; the rest of a bundle still counts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ControlEvent.h"

constexpr int kMaxOscBundleDepth = 8;
// Larger datagrams are not read whole: refused.
constexpr size_t kMaxOscPacketBytes = 65536;

class OscReader {
public:
    // Appends the packet's events to events.
    void Read(const uint8_t* bytes, size_t size, std::vector<ControlEvent>& events);
    uint64_t Ignored() const { return m_ignored; }

private:
    void ReadElement(const uint8_t* bytes, size_t size, int depth, std::vector<ControlEvent>& events);
    bool ReadMessage(const uint8_t* bytes, size_t size, ControlEvent& event);

    uint64_t m_ignored = 0;
};
