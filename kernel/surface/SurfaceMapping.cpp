// Affine texture-mapped triangles: the blending and the copying Mapping.
#include "surface/MappingBilinear.h"
#include "surface/OmzSurface.h"
#include "surface/TriangleSetup.h"

using omz_mapping::Span;
using omz_mapping::Vertex;

namespace {

// Opacities up to 2 leave the target untouched, and so does any level below 3.
const int kMinVisibleOpacity = 3;

// The texture as the inner loops read it; (u, v) in 16.16 is inside when
// 0 <= u >> 16 < w and 0 <= v >> 16 < h.
struct Texture {
    const uint32_t* pixels;
    int w, h;
    uint64_t uEnd, vEnd;

    explicit Texture(const OMZ_Surface& s)
        : pixels(s.pixels), w(s.pixels ? s.width : 0), h(s.pixels ? s.height : 0),
          uEnd(uint64_t(w) << 16), vEnd(uint64_t(h) << 16)
    {
    }
    bool Contains(int64_t u, int64_t v) const { return uint64_t(u) < uEnd && uint64_t(v) < vEnd; }
    uint32_t Texel(int64_t u, int64_t v) const { return pixels[(v >> 16) * w + (u >> 16)]; }
};

// (target * (255 - a) + sample * a) >> 8 for blue, green and red; top byte 0.
// Two channels share one multiply: each lane stays below 2^16.
inline uint32_t Blend(uint32_t target, uint32_t sample, uint32_t a)
{
    const uint32_t ia = 255 - a;
    const uint32_t rb = (((target & 0xFF00FFu) * ia + (sample & 0xFF00FFu) * a) >> 8) & 0xFF00FFu;
    const uint32_t g = (((target & 0xFF00u) * ia + (sample & 0xFF00u) * a) >> 8) & 0xFF00u;
    return rb | g;
}

template <bool Bilinear, bool UseAlpha>
void BlendSpan(uint32_t* row, const Span& s, const Texture& tex, int level)
{
    int64_t u = s.start[0], v = s.start[1];
    const int64_t du = s.step[0], dv = s.step[1];
    for (int x = s.x0; x <= s.x1; ++x, u += du, v += dv) {
        if (!tex.Contains(u, v))
            continue;
        const uint32_t sample =
            Bilinear ? omz_mapping::SampleBilinearFixed(tex.pixels, tex.w, tex.h, u, v) : tex.Texel(u, v);
        const int a = UseAlpha ? int((sample >> 24) * uint32_t(level)) >> 8 : level;
        if (a < kMinVisibleOpacity)
            continue;
        row[x] = Blend(row[x], sample, uint32_t(a));
    }
}

template <bool Bilinear>
void CopySpan(uint32_t* row, const Span& s, const Texture& tex)
{
    int64_t u = s.start[0], v = s.start[1];
    const int64_t du = s.step[0], dv = s.step[1];
    for (int x = s.x0; x <= s.x1; ++x, u += du, v += dv) {
        if (!tex.Contains(u, v))
            continue;
        // The bilinear sample has a zero top byte; the plain texel keeps its own.
        row[x] = Bilinear ? omz_mapping::SampleBilinearFixed(tex.pixels, tex.w, tex.h, u, v) & 0x00FFFFFFu
                          : tex.Texel(u, v);
    }
}

Vertex MakeVertex(float x, float y, float u, float v) { return Vertex{x, y, {u, v, 0.0f}}; }

template <class DrawSpan>
void Walk(OMZ_Surface& target, float xA, float yA, float xB, float yB, float xC, float yC, float uA, float vA,
          float uB, float vB, float uC, float vC, DrawSpan&& drawSpan)
{
    omz_mapping::WalkTriangle<2>(MakeVertex(xA, yA, uA, vA), MakeVertex(xB, yB, uB, vB),
                                 MakeVertex(xC, yC, uC, vC), target.width, target.height, drawSpan);
}

} // namespace

void OMZ_Surface::Mapping(OMZ_Surface* texture, float xA, float yA, float xB, float yB, float xC, float yC, float uA,
                          float vA, float uB, float vB, float uC, float vC, int bilinear, bool useTextureAlpha,
                          int level)
{
    if (level < kMinVisibleOpacity || !texture || !pixels || !texture->pixels)
        return;
    // Levels above 255 would turn the blend weights negative.
    if (level > 255)
        level = 255;
    const Texture tex(*texture);
    uint32_t* const target = pixels;
    const int w = width;
    auto walk = [&](auto drawRow) {
        Walk(*this, xA, yA, xB, yB, xC, yC, uA, vA, uB, vB, uC, vC,
             [&](const Span& s) { drawRow(target + int64_t(s.y) * w, s); });
    };
    if (bilinear) {
        if (useTextureAlpha)
            walk([&](uint32_t* row, const Span& s) { BlendSpan<true, true>(row, s, tex, level); });
        else
            walk([&](uint32_t* row, const Span& s) { BlendSpan<true, false>(row, s, tex, level); });
    } else {
        if (useTextureAlpha)
            walk([&](uint32_t* row, const Span& s) { BlendSpan<false, true>(row, s, tex, level); });
        else
            walk([&](uint32_t* row, const Span& s) { BlendSpan<false, false>(row, s, tex, level); });
    }
}

void OMZ_Surface::Mapping(OMZ_Surface* texture, float xA, float yA, float xB, float yB, float xC, float yC, float uA,
                          float vA, float uB, float vB, float uC, float vC, int bilinear)
{
    if (!texture || !pixels || !texture->pixels)
        return;
    const Texture tex(*texture);
    uint32_t* const target = pixels;
    const int w = width;
    if (bilinear)
        Walk(*this, xA, yA, xB, yB, xC, yC, uA, vA, uB, vB, uC, vC,
             [&](const Span& s) { CopySpan<true>(target + int64_t(s.y) * w, s, tex); });
    else
        Walk(*this, xA, yA, xB, yB, xC, yC, uA, vA, uB, vB, uC, vC,
             [&](const Span& s) { CopySpan<false>(target + int64_t(s.y) * w, s, tex); });
}
