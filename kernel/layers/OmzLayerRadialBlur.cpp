/*
 * Blurs the frame in place around an animated centre, and lets an editor mark and drag that centre
 * through the same two properties Draw reads.
 */
#include "layers/OmzLayerRadialBlur.h"

#include "demo/OmzClassRegistry.h"
#include "foundation/OmzTrunc.h"
#include "surface/OmzSurface.h"

COmzLayerRadialBlur::COmzLayerRadialBlur(COmzDemo* demo) : COmzLayer(demo)
{
    m_pLevel = CreateFloat(PROP_RADIALBLUR_LEVEL, 0.5f, 0.0f, 1.0f);
    // Unlike the level, the centre is given no explicit range here; Draw truncates it to whole
    // pixels and relies on the filter to keep it inside the frame.
    m_pCenterX = CreateFloat(PROP_CENTER_X, 0.0f);
    m_pCenterY = CreateFloat(PROP_CENTER_Y, 0.0f);
}

bool COmzLayerRadialBlur::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    // The filter keeps the centre two pixels inside the frame itself.
    if (out)
        out->RadialBlur(OMZ_TruncToInt(m_pCenterX->GetValue()), OMZ_TruncToInt(m_pCenterY->GetValue()),
                        m_pLevel->GetValue());
    return false;
}

void COmzLayerRadialBlur::DrawEditMarks(OMZ_Surface* target) { DrawCenterMarks(target, m_pCenterX, m_pCenterY); }

void COmzLayerRadialBlur::BeginDrag(float x, float y) { BeginCenterDrag(x, y, m_pCenterX, m_pCenterY); }

void COmzLayerRadialBlur::Drag(float x, float y, unsigned) { CenterDrag(x, y, m_pCenterX, m_pCenterY); }

OMZ_REGISTER_LAYER(COmzLayerRadialBlur, "AddLayerRadialBlur", "RadialBlur %d");
