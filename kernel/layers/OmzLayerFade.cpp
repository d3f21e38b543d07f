#include "layers/OmzLayerFade.h"

#include <algorithm>

#include "demo/OmzClassRegistry.h"
#include "foundation/OmzTrunc.h"
#include "surface/OmzSurface.h"

COmzLayerBlack::COmzLayerBlack(COmzDemo* demo) : COmzLayer(demo)
{
    m_pLevel = CreateFloat(PROP_BLACK_LEVEL, 128.0f, 0.0f, 255.0f);
}

bool COmzLayerBlack::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    // The level's curve may swing below 0 between keys; a negative amount
    // would make Sub brighten, and a black fade never does.
    if (out)
        out->Sub(std::max(0, OMZ_TruncToInt(m_pLevel->GetValue())));
    return false;
}

COmzLayerWhite::COmzLayerWhite(COmzDemo* demo) : COmzLayer(demo)
{
    m_pLevel = CreateFloat(PROP_WHITE_LEVEL, 128.0f, 0.0f, 255.0f);
}

bool COmzLayerWhite::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    // Add leaves the frame as it is for amounts below 1, so a curve swinging
    // below 0 never darkens.
    if (out)
        out->Add(OMZ_TruncToInt(m_pLevel->GetValue()));
    return false;
}

OMZ_REGISTER_LAYER(COmzLayerBlack, "AddLayerBlack", "Black %d");
OMZ_REGISTER_LAYER(COmzLayerWhite, "AddLayerWhite", "White %d");
