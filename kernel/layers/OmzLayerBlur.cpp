#include "layers/OmzLayerBlur.h"

#include <cstddef>
#include <cstring>

#include "demo/OmzClassRegistry.h"
#include "surface/OmzSurface.h"

OMZ_SmearWeights OMZ_SmearWeightsFor(float level)
{
    float x = level;
    if (!(x > 0.0f)) // negative and NaN
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    // (1 - x/2)^8 by three squarings, each in single precision.
    float a = 1.0f - 0.5f * x;
    a = a * a;
    a = a * a;
    a = a * a;
    const float self = a * 65535.0f;
    const float neighbour = (1.0f - a) * 65535.0f;
    return OMZ_SmearWeights{uint32_t(self), uint32_t(neighbour)};
}

namespace {

// One channel of the smear: the neighbour's share plus the pixel's own.
inline uint32_t SmearChannel(uint32_t neighbour, uint32_t own, int shift, const OMZ_SmearWeights& w)
{
    const uint32_t v = (w.neighbour * ((neighbour >> shift) & 0xFFu) + w.self * ((own >> shift) & 0xFFu)) >> 16;
    return (v < 255u ? v : 255u) << shift;
}

// The smeared pixel, top byte zero.
inline uint32_t SmearPixel(uint32_t neighbour, uint32_t own, const OMZ_SmearWeights& w)
{
    return SmearChannel(neighbour, own, 16, w) | SmearChannel(neighbour, own, 8, w) | SmearChannel(neighbour, own, 0, w);
}

// Row 0 black, then every row mixed with the finished row above.
void SmearDown(uint32_t* pixels, int width, int height, const OMZ_SmearWeights& w)
{
    std::memset(pixels, 0, size_t(width) * sizeof(uint32_t));
    for (int y = 1; y < height; ++y) {
        const uint32_t* above = pixels + ptrdiff_t(y - 1) * width;
        uint32_t* row = pixels + ptrdiff_t(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = SmearPixel(above[x], row[x], w);
    }
}

// Column 0 black, then every pixel mixed with its finished left neighbour.
// Each row is one chain of dependent pixels, so four rows advance together
// to keep several chains in flight.
void SmearRight(uint32_t* pixels, int width, int height, const OMZ_SmearWeights& w)
{
    const int kRows = 4;
    int y = 0;
    for (; y + kRows <= height; y += kRows) {
        uint32_t* row[kRows];
        uint32_t left[kRows];
        for (int k = 0; k < kRows; ++k) {
            row[k] = pixels + ptrdiff_t(y + k) * width;
            row[k][0] = 0;
            left[k] = 0;
        }
        for (int x = 1; x < width; ++x)
            for (int k = 0; k < kRows; ++k) {
                left[k] = SmearPixel(left[k], row[k][x], w);
                row[k][x] = left[k];
            }
    }
    for (; y < height; ++y) {
        uint32_t* row = pixels + ptrdiff_t(y) * width;
        uint32_t left = 0;
        row[0] = 0;
        for (int x = 1; x < width; ++x) {
            left = SmearPixel(left, row[x], w);
            row[x] = left;
        }
    }
}

} // namespace

COmzLayerBlurY::COmzLayerBlurY(COmzDemo* demo) : COmzLayer(demo)
{
    m_pLevel = CreateFloat(PROP_YBLUR_LEVEL, 0.5f, 0.0f, 1.0f);
}

bool COmzLayerBlurY::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    if (out && out->PixelCount() > 0)
        SmearDown(out->pixels, out->width, out->height, OMZ_SmearWeightsFor(m_pLevel->GetValue()));
    return false;
}

COmzLayerBlurX::COmzLayerBlurX(COmzDemo* demo) : COmzLayer(demo)
{
    m_pLevel = CreateFloat(PROP_YBLUR_LEVEL, 0.5f, 0.0f, 1.0f);
}

bool COmzLayerBlurX::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    if (out && out->PixelCount() > 0)
        SmearRight(out->pixels, out->width, out->height, OMZ_SmearWeightsFor(m_pLevel->GetValue()));
    return false;
}

OMZ_REGISTER_LAYER(COmzLayerBlurY, "AddLayerBlurY", "BlurY %d");
OMZ_REGISTER_LAYER(COmzLayerBlurX, "AddLayerBlurX", "BlurX %d");
