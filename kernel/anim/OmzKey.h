#pragma once
// One keyframe: a whole frame number and a 32-bit value word whose meaning
// belongs to the property holding it (float bits, two's complement integer,
// or a boolean in the lowest byte).
#include <cstdint>

class COmzKey {
public:
    COmzKey() : m_iFrame(0), m_ulValue(0) {}
    COmzKey(int32_t frame, uint32_t value) : m_iFrame(frame), m_ulValue(value) {}

    int32_t m_iFrame;
    uint32_t m_ulValue;
};

// Value word conversions of the keyframed kinds.
uint32_t OMZ_FloatToWord(float value);
float OMZ_WordToFloat(uint32_t word);
inline uint32_t OMZ_IntToWord(int32_t value) { return static_cast<uint32_t>(value); }
inline int32_t OMZ_WordToInt(uint32_t word) { return static_cast<int32_t>(word); }
inline bool OMZ_WordToBool(uint32_t word) { return (word & 0xFFu) != 0; }
