#pragma once
// One keyframe: a frame and a 32-bit value word whose meaning belongs to the
// property holding it (float bits, two's complement integer, or a boolean in
// the lowest byte). The frame is m_iFrame beats and m_iTick 96ths of a beat
// (anim/OmzKeyFrame.h): whole frames read as they always did, and a key at
// 4.5 shows 4 to code that knows only whole frames.
#include <cstdint>
#include <string>

#include "anim/OmzKeyFrame.h"

// How a float key's value reaches the next key's. None follows the
// property's own rule (held, or linear and Catmull-Rom); the others, with
// t the place between the two keys from 0 to 1: Step holds the key's value
// up to the next key, Linear runs straight, Smooth eases in and out
// (t * t * (3 - 2t)), Ramp starts slowly (t * t).
enum class OMZ_KeyEase : uint8_t { None = 0, Step, Linear, Smooth, Ramp };
const int OMZ_KEY_EASE_COUNT = 5;
// The document's "ease" text of a key ("step", "linear", "smooth", "ramp";
// "" for None) and back: false for a text that names no ease.
const char* OMZ_KeyEaseText(OMZ_KeyEase ease);
bool OMZ_ReadKeyEase(const std::string& text, OMZ_KeyEase& ease);

class COmzKey {
public:
    COmzKey() : m_iFrame(0), m_ulValue(0), m_iTick(0), m_eEase(OMZ_KeyEase::None) {}
    // A key on a whole frame.
    COmzKey(int32_t frame, uint32_t value) : m_iFrame(frame), m_ulValue(value), m_iTick(0), m_eEase(OMZ_KeyEase::None) {}
    // A key at a tick count within the key frames.
    static COmzKey AtTicks(int64_t ticks, uint32_t value);

    // The frame in ticks: exact, for comparing and shifting keys.
    int64_t GetTicks() const { return int64_t(m_iFrame) * OMZ_TICKS_PER_BEAT + m_iTick; }
    // The frame in beats.
    double GetFrame() const { return OMZ_TicksToFrame(GetTicks()); }

    // The whole beats of the frame, rounded down (4 for 4.5, -1 for -0.5).
    int32_t m_iFrame;
    uint32_t m_ulValue;
    // Ticks past m_iFrame, 0 to 95.
    int32_t m_iTick;
    // The way to the next key (float properties only).
    OMZ_KeyEase m_eEase;
};

// Value word conversions of the keyframed kinds.
uint32_t OMZ_FloatToWord(float value);
float OMZ_WordToFloat(uint32_t word);
inline uint32_t OMZ_IntToWord(int32_t value) { return static_cast<uint32_t>(value); }
inline int32_t OMZ_WordToInt(uint32_t word) { return static_cast<int32_t>(word); }
inline bool OMZ_WordToBool(uint32_t word) { return (word & 0xFFu) != 0; }
