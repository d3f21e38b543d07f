/*
 * Sorts an end text by the key frame reader, setting ticks only for a usable end; zero is tested
 * after snapping, so a frame rounded to beat 0 is refused.
 */
#include "demo/OmzDemoEnd.h"

#include "anim/OmzKeyFrame.h"

OMZ_DemoEndRead OMZ_ReadDemoEnd(const std::string& text, int64_t& ticks)
{
    int64_t read = 0;
    const OMZ_KeyFrameRead kind = OMZ_ReadKeyFrame(text.c_str(), read);
    if (kind == OMZ_KeyFrameRead::NotAFrame)
        return OMZ_DemoEndRead::NotAFrame;
    if (read <= 0)
        return OMZ_DemoEndRead::NotAfterZero;
    ticks = read;
    return kind == OMZ_KeyFrameRead::Exact ? OMZ_DemoEndRead::Exact : OMZ_DemoEndRead::Snapped;
}
