#pragma once
// The effects of a demo's own linked into the page: one entry per effect
// file, as the document names it, with the description function its source
// was compiled to export (OMZ_EFFECT_ENTRY defined per file). The export
// writes a source defining the two below for its page's runtime; the plain
// runtime links registry/NoEffects.cpp.
#include "OmzEffect.h"

struct OmzWebEffect {
    const char* file; // "effects/tunnel.cpp"
    OmzEffectDescribeFunction describe;
};

extern const OmzWebEffect kOmzWebEffects[];
extern const int kOmzWebEffectCount;
