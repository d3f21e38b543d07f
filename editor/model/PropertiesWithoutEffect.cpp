#include "PropertiesWithoutEffect.h"

const std::vector<PropertyWithoutEffect>& PropertiesWithoutEffect()
{
    static const std::vector<PropertyWithoutEffect> table = {
        // The object is painted opaque at its own size: its depth ("tz")
        // makes it larger or smaller.
        {"COmzLayer3DObject", "Alpha"},
        {"COmzLayer3DObject", "Zoom"},
        // A video is added to the frame as it is, centred and mixed by
        // "Alpha": nothing else of the sprite's applies.
        {"COmzLayerVideo", "Angle"},
        {"COmzLayerVideo", "Zoom"},
        {"COmzLayerVideo", "Bilinear filtering"},
        {"COmzLayerVideo", "Wave"},
        {"COmzLayerVideo", "Wave Amplitude"},
        {"COmzLayerVideo", "Wave Offset"},
        {"COmzLayerVideo", "Mask name"},
        {"COmzLayerVideo", "Video pos"},
    };
    return table;
}

bool HasNoEffect(const std::string& className, const std::string& property)
{
    for (const PropertyWithoutEffect& p : PropertiesWithoutEffect())
        if (className == p.className && property == p.property)
            return true;
    return false;
}
