/*
 * Hands the animated level to the surface's own row-shifting filter; the result stays in out, so
 * Draw returns false and ignores back.
 */
#include "layers/OmzLayerParasitize.h"

#include "demo/OmzClassRegistry.h"
#include "surface/OmzSurface.h"

COmzLayerParasitize::COmzLayerParasitize(COmzDemo* demo) : COmzLayer(demo)
{
    m_pLevel = CreateFloat(PROP_LEVEL, 0.5f, 0.0f, 1.0f);
}

bool COmzLayerParasitize::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    if (out)
        out->Parasitize(m_pLevel->GetValue());
    return false;
}

OMZ_REGISTER_LAYER(COmzLayerParasitize, "AddLayerParasitize", "Parasitize %d");
