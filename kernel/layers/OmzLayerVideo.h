#pragma once
// Video layer: adds the picture of a video resource to the frame, centred on
// the layer's centre and weighted by "Alpha". It carries every property of
// the sprite layer (saved and loaded alike) but draws with only the centre
// and the opacity.
#include "layers/OmzLayerSprite.h"

class COmzLayerVideo : public COmzLayerSprite {
public:
    explicit COmzLayerVideo(COmzDemo* demo);

    // Draws in place into out; back is never used. Always returns false.
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

private:
    COmzProp<float>* m_pVideoPos;
    COmzProp<float>* m_pVideoZoom;
};
