#include "anim/OmzKey.h"

#include <cstring>

uint32_t OMZ_FloatToWord(float value)
{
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

COmzKey COmzKey::AtTicks(int64_t ticks, uint32_t value)
{
    COmzKey key;
    int64_t whole;
    OMZ_SplitTicks(ticks, whole, key.m_iTick);
    key.m_iFrame = int32_t(whole);
    key.m_ulValue = value;
    return key;
}
