#include "layers/OmzLayerBlur.h"

#include <cstddef>
#include <cstring>

#include "demo/OmzClassRegistry.h"
#include "foundation/OmzCpu.h"
#include "surface/LaneVectors.h"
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

// SmearPixel in every lane (vectors by reference: passing them by value
// would change the calling convention with the instruction set).
template <class U>
OMZ_LANES_INLINE void SmearLanes(const U& left, const U& own, const OMZ_SmearWeights& w, U& out)
{
    out = U{};
    for (int shift = 16; shift >= 0; shift -= 8) {
        const U v = (w.neighbour * ((left >> shift) & 0xFFu) + w.self * ((own >> shift) & 0xFFu)) >> 16;
        const U over = U(v > 255u);
        out |= ((v & ~over) | (over & 255u)) << shift;
    }
}

// Row 0 black, then every row mixed with the finished row above; the pixels
// of a row are independent, so they go a vector at a time.
template <class V>
OMZ_LANES_INLINE void SmearDownLanes(uint32_t* pixels, int width, int height, const OMZ_SmearWeights& w)
{
    using namespace omz_lanes;
    typedef typename LaneTypes<V>::U U;
    const int kLanes = LanesOf<V>();
    std::memset(pixels, 0, size_t(width) * sizeof(uint32_t));
    for (int y = 1; y < height; ++y) {
        const uint32_t* above = pixels + ptrdiff_t(y - 1) * width;
        uint32_t* row = pixels + ptrdiff_t(y) * width;
        int x = 0;
        for (; x + kLanes <= width; x += kLanes) {
            U smeared;
            SmearLanes(U(Load<V>(above + x)), U(Load<V>(row + x)), w, smeared);
            Store(row + x, V(smeared));
        }
        for (; x < width; ++x)
            row[x] = SmearPixel(above[x], row[x], w);
    }
}

void SmearDownPlain(uint32_t* pixels, int width, int height, const OMZ_SmearWeights& w)
{
    SmearDownLanes<omz_lanes::Vec4>(pixels, width, height, w);
}

__attribute__((target("avx2"))) void SmearDownAvx2(uint32_t* pixels, int width, int height,
                                                    const OMZ_SmearWeights& w)
{
    SmearDownLanes<omz_lanes::Vec8>(pixels, width, height, w);
}

void SmearDown(uint32_t* pixels, int width, int height, const OMZ_SmearWeights& w)
{
    if (OMZ_CpuHasAvx2())
        SmearDownAvx2(pixels, width, height, w);
    else
        SmearDownPlain(pixels, width, height, w);
}

// Column 0 black, then every pixel mixed with its finished left neighbour.
// Each row is one chain of dependent pixels, so four rows advance together
// to keep several chains in flight.
void SmearRightRows(uint32_t* pixels, int width, int y, int height, const OMZ_SmearWeights& w)
{
    const int kRows = 4;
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

// The same with one row per vector lane: a band of rows runs along x
// through square tiles turned on their side, so each vector is a column.
template <class V>
OMZ_LANES_INLINE void SmearRightLanes(uint32_t* pixels, int width, int height, const OMZ_SmearWeights& w)
{
    using namespace omz_lanes;
    typedef typename LaneTypes<V>::U U;
    const int kLanes = LanesOf<V>();
    int y = 0;
    for (; y + kLanes <= height; y += kLanes) {
        uint32_t* rows[kMaxLanes];
        for (int k = 0; k < kLanes; ++k)
            rows[k] = pixels + ptrdiff_t(y + k) * width;
        U left = U{};
        int x = 0;
        for (; x + kLanes <= width; x += kLanes) {
            V tile[kMaxLanes];
            for (int k = 0; k < kLanes; ++k)
                tile[k] = Load<V>(rows[k] + x);
            Transpose(tile);
            int j = 0;
            if (x == 0) {
                tile[0] = V{};
                j = 1;
            }
            for (; j < kLanes; ++j) {
                SmearLanes(U(left), U(tile[j]), w, left);
                tile[j] = V(left);
            }
            Transpose(tile);
            for (int k = 0; k < kLanes; ++k)
                Store(rows[k] + x, tile[k]);
        }
        for (; x < width; ++x) {
            int32_t column[kMaxLanes];
            for (int k = 0; k < kLanes; ++k)
                column[k] = int32_t(rows[k][x]);
            if (x == 0)
                left = U{};
            else
                SmearLanes(U(left), U(Load<V>(column)), w, left);
            Store(column, V(left));
            for (int k = 0; k < kLanes; ++k)
                rows[k][x] = uint32_t(column[k]);
        }
    }
    SmearRightRows(pixels, width, y, height, w);
}

void SmearRightPlain(uint32_t* pixels, int width, int height, const OMZ_SmearWeights& w)
{
    SmearRightLanes<omz_lanes::Vec4>(pixels, width, height, w);
}

__attribute__((target("avx2"))) void SmearRightAvx2(uint32_t* pixels, int width, int height,
                                                     const OMZ_SmearWeights& w)
{
    SmearRightLanes<omz_lanes::Vec8>(pixels, width, height, w);
}

void SmearRight(uint32_t* pixels, int width, int height, const OMZ_SmearWeights& w)
{
    if (OMZ_CpuHasAvx2())
        SmearRightAvx2(pixels, width, height, w);
    else
        SmearRightPlain(pixels, width, height, w);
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
