#pragma once
// Parasitize layer: shifts the rows of the frame sideways by a wave whose
// strength is the animated "Level", in place.
#include "layers/OmzLayer.h"

class COmzLayerParasitize : public COmzLayer {
public:
    explicit COmzLayerParasitize(COmzDemo* demo);
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

private:
    COmzProp<float>* m_pLevel;
};
