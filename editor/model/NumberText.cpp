#include "NumberText.h"

#include <cmath>

double ShownValue(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Half of the last decimal shown: printf rounds anything smaller to 0.
    const double half = 0.5 * std::pow(10.0, -static_cast<double>(decimals < 0 ? 0 : decimals));
    return std::fabs(value) <= half ? 0.0 : value;
}
