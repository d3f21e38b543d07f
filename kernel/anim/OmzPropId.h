#pragma once
// Identifiers of the adjustable quantities. The numbers name the property
// elements of demo files ("Prop" + number), so they must never change.
#include <cstdint>

enum OMZ_PROP_ID : int32_t {
    PROP_ALPHA = 0,
    PROP_VISIBLE = 1,
    PROP_CENTER_X = 2,
    PROP_CENTER_Y = 3,
    PROP_NAME = 4,
    PROP_FILENAME = 5,
    PROP_IMAGE_NAME = 6,
    PROP_VIDEO_NAME = 7,
    PROP_VIDEO_POS = 8,
    PROP_ZOOM = 9,
    PROP_MASK_NAME = 10,
    PROP_LEVEL = 11,
    PROP_WHITE_LEVEL = 12,
    PROP_BLACK_LEVEL = 13,
    PROP_RADIALBLUR_LEVEL = 14,
    PROP_MUSIC_BPM = 15,
    PROP_RAYON_X = 16,
    PROP_RAYON_Y = 17,
    PROP_ANGLE = 18,
    PROP_RADIUS = 19,
    PROP_XBLUR_LEVEL = 20,
    PROP_YBLUR_LEVEL = 21,
    PROP_BILINEAR = 22,
    PROP_WAVE = 23,
    PROP_WAVE_AMPLITUDE = 24,
    PROP_WAVE_OFFSET = 25,
    PROP_DISPERSION_LEVEL = 26,
    PROP_CENTER_Z = 27,
    PROP_OBJECT_NAME = 28,
    PROP_TEXTURE_NAME = 29,
    PROP_VXX = 30,
    PROP_VXY = 31,
    PROP_VXZ = 32,
    PROP_VYX = 33,
    PROP_VYY = 34,
    PROP_VYZ = 35,
    PROP_VZX = 36,
    PROP_VZY = 37,
    PROP_VZZ = 38,
    PROP_TX = 39,
    PROP_TY = 40,
    PROP_TZ = 41,
    PROP_MUSIC_OFFSET = 42,
    PROP_SYNC_VALUE = 43,
};

// Number of identifiers; every value from 0 to OMZ_PROP_COUNT - 1 is named.
constexpr int32_t OMZ_PROP_COUNT = 44;

// Display string of an identifier ("Center X"), "unknow property" for any
// value outside the table.
const char* OMZ_GetPropIdText(int32_t id);
