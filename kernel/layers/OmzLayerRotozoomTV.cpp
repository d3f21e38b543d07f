#include "layers/OmzLayerRotozoomTV.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "demo/OmzClassRegistry.h"
#include "layers/LayerMath.h"
#include "surface/OmzSurface.h"

namespace {

// How one channel of a row colour is made at one horizontal phase: the
// channel of the pixel itself or of its neighbour (mask bits set), times a
// weight in 1/256 (256 = taken whole, 0 = dark).
struct StripeWeights {
    uint32_t neighbourMask;
    uint32_t red, green, blue;
};

// Brightening and darkening ramps over a 63-phase stripe starting at s.
int Limit255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
uint32_t Up(int f, int s) { return uint32_t(Limit255((f - s) * 255 / 63)); }
uint32_t Down(int f, int s) { return uint32_t(Limit255(255 + (s - f) * 255 / 63)); }

const uint32_t kWhole = 256;
const uint32_t kRedMask = 0xFF0000u, kGreenMask = 0x00FF00u, kBlueMask = 0x0000FFu;

// Even rows: red, green, blue stripes; the last one borrows the right
// neighbour's red.
StripeWeights EvenRowWeights(int f)
{
    if (f < 63)
        return {0, kWhole, Up(f, 0), 0};
    if (f < 127)
        return {0, Down(f, 63), kWhole, Up(f, 63)};
    if (f < 191)
        return {0, 0, Down(f, 127), kWhole};
    return {kRedMask, Up(f, 191), 0, Down(f, 191)};
}

// Odd rows: the same stripes half a pixel later; the first ones come from the
// left neighbour's green and blue.
StripeWeights OddRowWeights(int f)
{
    if (f < 63)
        return {kGreenMask | kBlueMask, 0, Down(f, 0), kWhole};
    if (f < 127)
        return {kBlueMask, Up(f, 63), 0, Down(f, 63)};
    if (f < 191)
        return {0, kWhole, Up(f, 127), 0};
    return {0, Down(f, 191), kWhole, Up(f, 191)};
}

// Stripe weights by row parity and horizontal phase.
struct StripeTable {
    StripeWeights w[2][256];
    StripeTable()
    {
        for (int f = 0; f < 256; ++f) {
            w[0][f] = EvenRowWeights(f);
            w[1][f] = OddRowWeights(f);
        }
    }
};

const StripeTable& Stripes()
{
    static const StripeTable table;
    return table;
}

// n mod d for any 32-bit n by a precomputed reciprocal (d >= 1), without
// a division per pixel.
struct FastMod {
    uint32_t d;
    uint64_t m;
    explicit FastMod(uint32_t divisor) : d(divisor), m(~uint64_t(0) / divisor + 1) {}
    uint32_t operator()(uint32_t n) const
    {
        const uint64_t low = m * n;
        return uint32_t((static_cast<unsigned __int128>(low) * d) >> 64);
    }
};

inline uint32_t Abs(int32_t v) { return v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v); }

// The colour of one source row at one horizontal position: the pixel and
// the neighbour its parity looks at, through the stripe weights.
inline uint32_t RowColour(uint32_t self, uint32_t neighbour, const StripeWeights& w)
{
    const uint32_t c = (self & ~w.neighbourMask) | (neighbour & w.neighbourMask);
    const uint32_t r = (((c >> 16) & 0xFFu) * w.red) >> 8;
    const uint32_t g = (((c >> 8) & 0xFFu) * w.green) >> 8;
    const uint32_t b = ((c & 0xFFu) * w.blue) >> 8;
    return r << 16 | g << 8 | b;
}

// Scan-line fade: k/255 of the next row's colour (channels stay below 256).
inline uint32_t MixRows(uint32_t a, uint32_t b, uint32_t k)
{
    const uint32_t j = 255 - k;
    const uint32_t r = (j * ((a >> 16) & 0xFFu) + k * ((b >> 16) & 0xFFu)) >> 8;
    const uint32_t g = (j * ((a >> 8) & 0xFFu) + k * ((b >> 8) & 0xFFu)) >> 8;
    const uint32_t bl = (j * (a & 0xFFu) + k * (b & 0xFFu)) >> 8;
    return r << 16 | g << 8 | bl;
}

// Step of (to - from) * 256 source pixels in 16.16, saturated.
inline uint32_t StepOf(float from, float to) { return uint32_t(OMZ_TruncToInt((to - from) * 256.0f)); }

// 16.16 walk over the source: positions wrap like 32-bit integers.
struct Walk {
    uint32_t u, v;
    uint32_t colU, colV;
    uint32_t rowU, rowV;
};

void RenderRows(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int width, int height, Walk walk)
{
    const StripeTable& stripes = Stripes();
    const FastMod modX{uint32_t(srcWidth)}, modY{uint32_t(srcHeight)};
    const uint32_t lastX = uint32_t(srcWidth) - 1, lastY = uint32_t(srcHeight) - 1;
    uint32_t rowU = walk.u, rowV = walk.v;
    for (int j = 0; j < height; ++j) {
        rowU += walk.rowU;
        rowV += walk.rowV;
        uint32_t u = rowU, v = rowV;
        uint32_t* out = dst + ptrdiff_t(j) * width;
        for (int i = 0; i < width; ++i) {
            u += walk.colU;
            v += walk.colV;
            const int32_t h = int32_t(u) >> 16;
            const uint32_t tx = modX(Abs(h));
            const uint32_t f = (u >> 8) & 0xFFu;
            const uint32_t ty = modY(Abs(int32_t(v) >> 16));
            const uint32_t g = (v >> 8) & 0xFFu;
            // |h + 1| and |h - 1| modulo the width, from tx.
            const uint32_t after = tx == lastX ? 0 : tx + 1;
            const uint32_t before = tx == 0 ? lastX : tx - 1;
            const uint32_t right = h >= 0 ? after : before;
            const uint32_t left = h > 0 ? before : after;

            const uint32_t* row = src + ptrdiff_t(ty) * srcWidth;
            const uint32_t parity = ty & 1u;
            uint32_t colour = RowColour(row[tx], row[parity ? left : right], stripes.w[parity][f]);
            if (g > 170) {
                const uint32_t ty1 = ty == lastY ? 0 : ty + 1;
                const uint32_t* next = src + ptrdiff_t(ty1) * srcWidth;
                const uint32_t parity1 = ty1 & 1u;
                const uint32_t below = RowColour(next[tx], next[parity1 ? left : right], stripes.w[parity1][f]);
                colour = MixRows(colour, below, 3 * (g - 170));
            }
            out[i] = colour;
        }
    }
}

} // namespace

void COmzLayerRotozoomTV::Render(const OMZ_Surface* source, OMZ_Surface* target, float p0x, float p0y, float p1x,
                                 float p1y, float p2x, float p2y)
{
    if (!source || !target || source == target || source->PixelCount() == 0 || target->PixelCount() == 0)
        return;
    Walk walk;
    walk.colU = StepOf(p0x, p1x);
    walk.colV = StepOf(p0y, p1y);
    walk.rowU = StepOf(p0x, p2x);
    walk.rowV = StepOf(p0y, p2y);
    walk.u = uint32_t(OMZ_TruncToInt(p0x * 65536.0f));
    walk.v = uint32_t(OMZ_TruncToInt(p0y * 65536.0f));
    RenderRows(source->pixels, source->width, source->height, target->pixels, target->width, target->height, walk);
}

COmzLayerRotozoomTV::COmzLayerRotozoomTV(COmzDemo* demo) : COmzLayer(demo)
{
    m_pCenterX = CreateFloat(PROP_CENTER_X, 0.0f);
    m_pCenterY = CreateFloat(PROP_CENTER_Y, 0.0f);
    m_pAngle = CreateFloat(PROP_ANGLE, 0.0f, 0.0f, 6.28f);
    m_pRadius = CreateFloat(PROP_RADIUS, 2.0f, 0.1f, 128.0f);
}

bool COmzLayerRotozoomTV::Draw(OMZ_Surface* out, OMZ_Surface* back)
{
    if (!out || !back || back == out || out->PixelCount() == 0 || back->PixelCount() == 0)
        return false;
    const float a = m_pAngle->GetValue();
    const float r = m_pRadius->GetValue();
    const float cx = m_pCenterX->GetValue();
    const float cy = m_pCenterY->GetValue();
    const float p0x = cx + r * std::cos(a), p0y = cy + r * std::sin(a);
    const float p1x = cx + r * std::cos(a + 1.57f), p1y = cy + r * std::sin(a + 1.57f);
    const float p2x = cx + r * std::cos(a + 4.71f), p2y = cy + r * std::sin(a + 4.71f);
    Render(out, back, p0x, p0y, p1x, p1y, p2x, p2y);
    return true;
}

void COmzLayerRotozoomTV::DrawEditMarks(OMZ_Surface* target) { DrawCenterMarks(target, m_pCenterX, m_pCenterY); }

void COmzLayerRotozoomTV::BeginDrag(float x, float y) { BeginCenterDrag(x, y, m_pCenterX, m_pCenterY); }

void COmzLayerRotozoomTV::Drag(float x, float y, unsigned) { CenterDrag(x, y, m_pCenterX, m_pCenterY); }

OMZ_REGISTER_LAYER(COmzLayerRotozoomTV, "AddLayerRotozoomTV", "TV %d");
