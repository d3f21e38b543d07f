/*
 * Has the old frame's filter write the new frame into the back surface, at the radius the animated
 * property holds at that moment.
 */
#include "layers/OmzLayerMax.h"

#include "demo/OmzClassRegistry.h"
#include "foundation/OmzTrunc.h"
#include "surface/OmzSurface.h"

COmzLayerMax::COmzLayerMax(COmzDemo* demo) : COmzLayer(demo)
{
    m_pRadius = CreateFloat(PROP_RAYON_X, 5.0f, 1.0f, 100.0f);
}

bool COmzLayerMax::Draw(OMZ_Surface* out, OMZ_Surface* back)
{
    if (!out || !back || back == out)
        return false;
    // Max keeps the window within 1..100 itself.
    const int r = OMZ_TruncToInt(m_pRadius->GetValue());
    // One truncated radius serves both axes: 5.9 gives 5 and 5.
    back->Max(out, r, r);
    return true;
}

OMZ_REGISTER_LAYER(COmzLayerMax, "AddLayerMinMax", "MaxFx %d");
