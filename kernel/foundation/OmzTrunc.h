#pragma once
// Float to integer conversion for values that may hold any float (property
// values from documents, filter parameters: NaN, infinities, 1e30). It
// saturates instead of overflowing and gives 0 for NaN; in range it truncates
// toward zero like a C cast.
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
