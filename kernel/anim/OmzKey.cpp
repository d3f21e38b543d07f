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
