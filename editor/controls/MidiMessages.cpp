/*
 * Turns one MIDI message at a time into a control event, remembering each channel's last MSBs and
 * which controllers have proved to be 14-bit.
 */
#include "MidiMessages.h"

#include <cstring>
#include <string>

namespace {

std::string Name(const char* kind, int channel, int number)
{
    return std::string("midi ") + kind + " " + std::to_string(channel + 1) + " " + std::to_string(number);
}

} // namespace

bool MidiReader::Read(const uint8_t* bytes, size_t size, ControlEvent& event)
{
    // 0 is a valid MSB, so the table has to start at -1 for "none yet".
    if (!m_msbReset) {
        std::memset(m_msb, -1, sizeof m_msb);
        m_msbReset = true;
    }
    if (!bytes || size != 3 || (bytes[0] & 0x80) == 0 || (bytes[1] & 0x80) != 0 || (bytes[2] & 0x80) != 0)
        return Ignore();
    const int kind = bytes[0] & 0xF0;
    const int channel = bytes[0] & 0x0F;
    const int number = bytes[1];
    const int value = bytes[2];
    switch (kind) {
    case 0x80:
    case 0x90:
        event.control = Name("note", channel, number);
        event.value = kind == 0x90 ? value / 127.0 : 0.0;
        return true;
    case 0xB0:
        if (number < 32) {
            m_msb[channel][number] = static_cast<int8_t>(value);
            // Returns without Ignore(): the message was used, so it is not counted.
            if (m_wide[channel][number])
                return false; // its LSB completes it
        } else if (number < 64 && m_msb[channel][number - 32] >= 0) {
            const int msb = number - 32;
            m_wide[channel][msb] = true;
            event.control = Name("cc", channel, msb);
            // MSB 64 with LSB 0 gives 8192 / 16383, just over 0.5; both at 127 give 16383 / 16383,
            // exactly 1.
            event.value = (m_msb[channel][msb] * 128 + value) / 16383.0;
            return true;
        }
        event.control = Name("cc", channel, number);
        event.value = value / 127.0;
        return true;
    default:
        return Ignore();
    }
}
