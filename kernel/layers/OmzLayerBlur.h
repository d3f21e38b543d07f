#pragma once
// Smear layers: each pixel is mixed, in place, with its already recomputed
// neighbour above (BlurY) or to its left (BlurX), so light trails down or to
// the right. The first row (BlurY) or column (BlurX) turns black. Both are
// driven by "YBlur Level" (0 a faint trail, 1 a long one); BlurX keeps that
// identifier so documents holding it load unchanged.
#include "layers/OmzLayer.h"

// The two weights of a smear, in 1/65536: the pixel's own share and its
// neighbour's.
struct OMZ_SmearWeights {
    uint32_t self;
    uint32_t neighbour;
};

// Weights for a level (clamped to 0..1; NaN acts as 0).
OMZ_SmearWeights OMZ_SmearWeightsFor(float level);

class COmzLayerBlurY : public COmzLayer {
public:
    explicit COmzLayerBlurY(COmzDemo* demo);
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

private:
    COmzProp<float>* m_pLevel;
};

class COmzLayerBlurX : public COmzLayer {
public:
    explicit COmzLayerBlurX(COmzDemo* demo);
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

private:
    COmzProp<float>* m_pLevel;
};
