#pragma once
// "MaxFx" layer: every pixel of the new frame is the brightest pixel of a
// window of the old one, whose half-size is the animated "Rayon X". The new
// frame is built in the back surface.
#include "layers/OmzLayer.h"

class COmzLayerMax : public COmzLayer {
public:
    explicit COmzLayerMax(COmzDemo* demo);
    // Returns true (result in back); false and nothing drawn without a back
    // surface or when back is out itself.
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

private:
    COmzProp<float>* m_pRadius;
};
