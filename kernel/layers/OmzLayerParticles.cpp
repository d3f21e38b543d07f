#include "layers/OmzLayerParticles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "demo/OmzClassRegistry.h"
#include "layers/LayerMath.h"
#include "surface/OmzSurface.h"

namespace {

const int kMaxDotRadius = 100;
// Largest squared distance scale a dot can reach: (dx^2 + dy^2) * size^2 at
// size 1 and the full radius on both axes.
const int kMaxFalloff = 2 * kMaxDotRadius * kMaxDotRadius;
// Dots are yellow: red and green go to 255, blue to 0.
const uint32_t kDotColourRed = 255, kDotColourGreen = 255, kDotColourBlue = 0;

// Opacity (0..255) of a dot of the given size at falloff q: a flat core up to
// q = 39, then a Gaussian-like rim.
uint32_t DotOpacity(int q, float s)
{
    int intensity = 127;
    if (q > 39) {
        const float exponent = float(-512 * (q - 39)) * s * s * s * s / 5000.0f;
        intensity = int(127.0f * std::exp(exponent));
    }
    return ((uint32_t(int(float(intensity) * s)) & 0xFFu) * 255u) >> 8;
}

inline uint32_t Toward(uint32_t channel, uint32_t colour, uint32_t a)
{
    return (channel * (255u - a) + colour * a) >> 8;
}

inline uint32_t BlendDot(uint32_t p, uint32_t a)
{
    return Toward((p >> 16) & 0xFFu, kDotColourRed, a) << 16 | Toward((p >> 8) & 0xFFu, kDotColourGreen, a) << 8 |
           Toward(p & 0xFFu, kDotColourBlue, a);
}

} // namespace

COmzLayerParticles::Placement COmzLayerParticles::PlaceParticle(int index, float angle)
{
    const float t = float(index) + angle;
    const float z = float(std::sin(1.5 * t) * std::cos(0.9 * t) * 256 + 512);
    const float x = float(std::cos(double(t)) * std::sin(0.7 * t) * 256 * 2);
    const float y = float(std::cos(0.3 * t) * std::cos(1.3 * t) * 256);
    Placement p;
    p.x = OMZ_TruncToInt(x * 256.0f / z + 256.0f);
    p.y = OMZ_TruncToInt(y * 256.0f / z + 128.0f);
    float s = (z - 256.0f) / 512.0f;
    if (!(s > 0.0f)) // also a NaN angle
        s = 0.0f;
    if (s > 1.0f)
        s = 1.0f;
    p.size = s;
    return p;
}

void COmzLayerParticles::DrawDot(OMZ_Surface* target, int x, int y, float size)
{
    if (!target || target->PixelCount() == 0)
        return;
    float s = size;
    if (!(s > 0.0f))
        s = 0.0f;
    if (s > 1.0f)
        s = 1.0f;
    const int radius = int(float(kMaxDotRadius) * s);

    // The square of offsets that lands on the surface (64-bit: centres may
    // lie anywhere).
    const int64_t x0 = std::max<int64_t>(int64_t(x) - radius, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + radius, target->width - 1);
    const int64_t y0 = std::max<int64_t>(int64_t(y) - radius, 0);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + radius, target->height - 1);
    if (x0 > x1 || y0 > y1)
        return;

    // Opacity by falloff, computed once per dot for the falloffs it reaches.
    uint8_t opacity[kMaxFalloff + 1];
    const int maxQ = int(float(2 * radius * radius) * s * s);
    for (int q = 0; q <= maxQ && q <= kMaxFalloff; ++q)
        opacity[q] = uint8_t(DotOpacity(q, s));

    for (int64_t py = y0; py <= y1; ++py) {
        const int dy = int(py - y);
        uint32_t* row = target->pixels + ptrdiff_t(py) * target->width;
        for (int64_t px = x0; px <= x1; ++px) {
            const int dx = int(px - x);
            const int q = int(float(dx * dx + dy * dy) * s * s);
            const uint32_t a = opacity[q];
            if (a > 2)
                row[px] = BlendDot(row[px], a);
        }
    }
}

COmzLayerParticles::COmzLayerParticles(COmzDemo* demo) : COmzLayer(demo)
{
    m_pAngle = CreateFloat(PROP_ANGLE, 0.0f, 0.0f, 6.28f);
}

bool COmzLayerParticles::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    if (!out)
        return false;
    const float angle = m_pAngle->GetValue();
    for (int i = 0; i < kParticleCount; ++i) {
        const Placement p = PlaceParticle(i, angle);
        DrawDot(out, p.x, p.y, p.size);
    }
    return false;
}

OMZ_REGISTER_LAYER(COmzLayerParticles, "AddLayerParticles", "Particles %d");
