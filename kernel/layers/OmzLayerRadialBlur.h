#pragma once
// Radial blur layer: smears the frame outward from an animated centre, in
// place. The centre can be dragged in an editing host.
#include "layers/OmzLayer.h"

class COmzLayerRadialBlur : public COmzLayer {
public:
    explicit COmzLayerRadialBlur(COmzDemo* demo);
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;
    void DrawEditMarks(OMZ_Surface* target) override;
    void BeginDrag(float x, float y) override;
    void Drag(float x, float y, unsigned buttons) override;

private:
    COmzProp<float>* m_pLevel;
    COmzProp<float>* m_pCenterX;
    COmzProp<float>* m_pCenterY;
};
