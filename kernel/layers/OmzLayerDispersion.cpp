/*
 * Displaces the frame through a map that is looked up anew for each drawing. An image resource of
 * the given name wins over a layer; a layer is rendered into a surface that this object creates
 * once and reuses. A flag raised only around the lookup ends the recursion when the named layer
 * leads back here.
 */
#include "layers/OmzLayerDispersion.h"

#include "anim/OmzPropString.h"
#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "resources/OmzResPicture.h"
#include "surface/OmzSurface.h"

COmzLayerDispersion::COmzLayerDispersion(COmzDemo* demo)
    : COmzLayer(demo), m_pLevel(nullptr), m_pImageName(nullptr), m_pMap(nullptr), m_bDrawing(false)
{
    m_pLevel = CreateFloat(PROP_DISPERSION_LEVEL, 0.0f, 0.0f, 1.0f);
    m_pImageName = CreateString(PROP_IMAGE_NAME, "");
    m_pImageName->SetAnimable(false);
    m_pImageName->SetInterpolate(false);
}

COmzLayerDispersion::~COmzLayerDispersion()
{
    if (m_pMap)
        m_pMap->Release();
}

// The caller gets no reference of its own on the result. A layer's map lives in m_pMap, which the
// next call clears and redraws.
OMZ_Surface* COmzLayerDispersion::FindMap()
{
    if (!m_pDemo)
        return nullptr;
    const std::string& name = m_pImageName->GetValue();
    if (COmzResImage* image = dynamic_cast<COmzResImage*>(m_pDemo->GetResourceByName(name)))
        return image->GetSurface();

    COmzLayer* source = m_pDemo->GetLayerByName(name);
    if (!source)
        return nullptr;
    if (!m_pMap) {
        m_pMap = new OMZ_Surface(COmzDemo::kWidth, COmzDemo::kHeight);
        m_pMap->AddRef();
    }
    m_pMap->Clear();
    // Drawn without a back surface: only layers that work in place draw
    // anything, and one that leads back here finds m_bDrawing set.
    source->Draw(m_pMap, nullptr);
    return m_pMap;
}

bool COmzLayerDispersion::Draw(OMZ_Surface* out, OMZ_Surface* back)
{
    // The two surfaces must differ because each pixel of back is fetched from another place in
    // out, which therefore has to stay unchanged meanwhile.
    if (!out || !back || back == out || m_bDrawing)
        return false;
    m_bDrawing = true;
    OMZ_Surface* map = FindMap();
    m_bDrawing = false;
    if (!map)
        return false;
    back->Dispersion(out, map, m_pLevel->GetValue());
    return true;
}

OMZ_REGISTER_LAYER(COmzLayerDispersion, "AddLayerDispersion", "Dispersion %d");
