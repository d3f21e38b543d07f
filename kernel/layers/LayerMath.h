#pragma once
// Float to integer conversions for values read from properties. Documents
// may hold any float (NaN, infinities, 1e30), so conversions saturate instead
// of overflowing; in range they truncate toward zero like a C cast.
#include <cmath>
#include <cstdint>

inline int OMZ_TruncToInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(v);
}

inline int OMZ_TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int>(v);
}
