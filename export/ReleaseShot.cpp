#include "ReleaseShot.h"

#include "demo/OmzDemo.h"
#include "surface/OmzSurface.h"

namespace {

// Frames looked at on each side of the middle: 64 steps in all span the
// whole demo, so a picture anywhere in it is found.
const int kStepsEachSide = 32;

} // namespace

bool IsOneColour(const OMZ_Surface& surface)
{
    const int n = surface.PixelCount();
    if (n == 0)
        return true;
    const uint32_t first = surface.pixels[0] & 0x00FFFFFFu;
    for (int i = 1; i < n; ++i)
        if ((surface.pixels[i] & 0x00FFFFFFu) != first)
            return false;
    return true;
}

float ChooseShotBeat(COmzDemo& demo, float endBeat)
{
    const bool known = endBeat > 0.0f;
    const float middle = known ? endBeat / 2.0f : 0.0f;
    // Without a known end: beat by beat from 0.
    const float step = known ? endBeat / float(2 * kStepsEachSide) : 1.0f;
    auto shows = [&demo](float beat) {
        demo.DrawFrame(beat);
        return !IsOneColour(*demo.GetSurfaceOut());
    };
    if (shows(middle))
        return middle;
    for (int k = 1; k <= (known ? kStepsEachSide : 2 * kStepsEachSide); ++k) {
        // Before the middle first: a demo more often fades out than in.
        const float before = middle - step * float(k);
        if (known && before >= 0.0f && shows(before))
            return before;
        const float after = middle + step * float(k);
        if ((!known || after < endBeat) && shows(after))
            return after;
    }
    demo.DrawFrame(middle);
    return middle;
}
