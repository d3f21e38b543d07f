#include "TimelineZoom.h"

#include <algorithm>
#include <cmath>

float TimelineZoom::Clamp(float pixelsPerBeat)
{
    if (!std::isfinite(pixelsPerBeat))
        return kDefault;
    return std::clamp(pixelsPerBeat, kMinimum, kMaximum);
}

float TimelineZoom::Wheel(float pixelsPerBeat, float notches)
{
    // A quarter more or a fifth less a notch, whatever the wheel's step.
    if (notches == 0.0f)
        return Clamp(pixelsPerBeat);
    return Clamp(pixelsPerBeat * (notches > 0.0f ? 1.25f : 0.8f));
}
