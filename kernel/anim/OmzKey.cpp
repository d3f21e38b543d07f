/*
 * Converts key values, eases and tick counts between their stored and working forms.
 */
#include "anim/OmzKey.h"

#include <cstring>

uint32_t OMZ_FloatToWord(float value)
{
    // Copying the bytes keeps the exact bits, where a pointer cast would break aliasing rules.
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

float OMZ_WordToFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

static const char* const kEaseTexts[OMZ_KEY_EASE_COUNT] = {"", "step", "linear", "smooth", "ramp"};

const char* OMZ_KeyEaseText(OMZ_KeyEase ease)
{
    const int i = static_cast<int>(ease);
    return i >= 0 && i < OMZ_KEY_EASE_COUNT ? kEaseTexts[i] : "";
}

bool OMZ_ReadKeyEase(const std::string& text, OMZ_KeyEase& ease)
{
    // Starts at 1, so empty text returns false rather than None.
    for (int i = 1; i < OMZ_KEY_EASE_COUNT; ++i)
        if (text == kEaseTexts[i]) {
            ease = static_cast<OMZ_KeyEase>(i);
            return true;
        }
    return false;
}

COmzKey COmzKey::AtTicks(int64_t ticks, uint32_t value)
{
    COmzKey key;
    int64_t whole;
    // At 96 ticks a beat, -48 gives frame -1 and tick 48.
    OMZ_SplitTicks(ticks, whole, key.m_iTick);
    key.m_iFrame = int32_t(whole);
    key.m_ulValue = value;
    return key;
}
