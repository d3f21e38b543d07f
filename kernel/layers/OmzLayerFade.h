#pragma once
// Fade layers: darken (black) or brighten (white) the whole frame in place by
// an animated level.
#include "layers/OmzLayer.h"

class COmzLayerBlack : public COmzLayer {
public:
    explicit COmzLayerBlack(COmzDemo* demo);
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

private:
    COmzProp<float>* m_pLevel;
};

class COmzLayerWhite : public COmzLayer {
public:
    explicit COmzLayerWhite(COmzDemo* demo);
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

private:
    COmzProp<float>* m_pLevel;
};
