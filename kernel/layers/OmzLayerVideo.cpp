#include "layers/OmzLayerVideo.h"

#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "foundation/OmzTrunc.h"
#include "resources/OmzResPicture.h"
#include "surface/OmzSurface.h"

COmzLayerVideo::COmzLayerVideo(COmzDemo* demo) : COmzLayerSprite(demo)
{
    m_pVideoPos = CreateFloat(PROP_VIDEO_POS, 0.0f);
    // A second "Zoom" of its own; documents apply stored zooms to the first.
    m_pVideoZoom = CreateFloat(PROP_ZOOM, 1.0f);
}

bool COmzLayerVideo::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    if (!out || !m_pDemo)
        return false;
    // Only a video resource serves: a video layer never draws another layer.
    auto* video = dynamic_cast<COmzResVideo*>(m_pDemo->GetResourceByName(m_pImageName->GetValue()));
    if (!video || !video->GetSurface())
        return false;
    // The blit clamps the opacity to a byte itself.
    out->PutBobAddByCenterMix(video->GetSurface(), OMZ_TruncToInt(m_pCenterX->GetValue()),
                              OMZ_TruncToInt(m_pCenterY->GetValue()), m_pAlpha->GetValue());
    return false;
}

OMZ_REGISTER_LAYER(COmzLayerVideo, "AddLayerVideo", "sprite video %d");
