/*
 * Maps property identifiers to display text through a table indexed by the identifier's number,
 * with a fixed fallback for numbers outside it.
 */
#include "anim/OmzPropId.h"

// Strings match OMZ_PROP_ID by position alone: index 2, the third string, belongs to
// PROP_CENTER_X. Too few strings would still compile and leave null pointers at the end.
static const char* const kPropIdTexts[OMZ_PROP_COUNT] = {
    "Alpha",          "Visible",          "Center X",          "Center Y",          "Name",
    "Filename",       "Image name",       "Video name",        "Video pos",         "Zoom",
    "Mask name",      "Level",            "White Level",       "Black Level",       "RadialBlur Level",
    "Music BPM",      "Rayon X",          "Rayon Y",           "Angle",             "Radius",
    "XBlur Level",    "YBlur Level",      "Bilinear filtering", "Wave",             "Wave Amplitude",
    "Wave Offset",    "Dispersion level", "Center Z",          "Object Name",       "Texture Name",
    "vxx",            "vxy",              "vxz",               "vyx",               "vyy",
    "vyz",            "vzx",              "vzy",               "vzz",               "tx",
    "ty",             "tz",               "Music offset",     "Value",
};

const char* OMZ_GetPropIdText(int32_t id)
{
    if (id < 0 || id >= OMZ_PROP_COUNT)
        return "unknow property";
    return kPropIdTexts[id];
}
