#pragma once
// Dispersion layer: rebuilds the frame in the back surface, each pixel taken
// from further down and to the right by an amount read from the blue byte of
// a map. The map is the picture of the image resource named by "Image name",
// or else the rendering on black of the layer of that name.
#include "layers/OmzLayer.h"

class COmzPropString;

class COmzLayerDispersion : public COmzLayer {
public:
    explicit COmzLayerDispersion(COmzDemo* demo);
    ~COmzLayerDispersion() override;
    // True when the displaced frame is in back. False, with the frame left
    // alone, when there is no map, no back surface, or when it is reached
    // again while its own map is being drawn.
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

private:
    // The map for this frame, or null when the name leads nowhere.
    OMZ_Surface* FindMap();

    COmzProp<float>* m_pLevel;
    COmzPropString* m_pImageName;
    // Where a named layer is rendered; made on first use, kept until the end.
    OMZ_Surface* m_pMap;
    bool m_bDrawing;
};
