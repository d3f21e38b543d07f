// Z-buffered affine texture-mapped triangles (MappingZB).
#include "surface/MappingBilinear.h"
#include "surface/OmzSurface.h"
#include "surface/TriangleSetup.h"

using omz_mapping::Span;
using omz_mapping::Vertex;

namespace {

// Depths are carried in 16.16 like u and v, so only depths below 32768 can be
// represented; a pixel whose depth is outside 1..32767 is neither drawn nor
// written to the z-buffer.
const int64_t kDepthBegin = int64_t(1) << 16;
const int64_t kDepthEnd = int64_t(1) << 31;

template <bool Bilinear>
void DepthSpan(uint32_t* row, uint16_t* depths, const Span& s, const OMZ_Surface& tex)
{
    const uint32_t* texels = tex.pixels;
    const int tw = texels ? tex.width : 0, th = texels ? tex.height : 0;
    const uint64_t uEnd = uint64_t(tw) << 16, vEnd = uint64_t(th) << 16;
    int64_t u = s.start[0], v = s.start[1], z = s.start[2];
    const int64_t du = s.step[0], dv = s.step[1], dz = s.step[2];
    for (int x = s.x0; x <= s.x1; ++x, u += du, v += dv, z += dz) {
        if (uint64_t(z - kDepthBegin) >= uint64_t(kDepthEnd - kDepthBegin))
            continue;
        const uint32_t d = uint32_t(z >> 16);
        if (d >= depths[x])
            continue;
        if (uint64_t(u) < uEnd && uint64_t(v) < vEnd)
            row[x] = Bilinear ? omz_mapping::SampleBilinearFixed(texels, tw, th, u, v) & 0x00FFFFFFu
                              : texels[(v >> 16) * tw + (u >> 16)];
        // The depth is written even where the texel lies outside the texture.
        depths[x] = uint16_t(d);
    }
}

} // namespace

void OMZ_Surface::MappingZB(unsigned short* zbuffer, OMZ_Surface* texture, float xA, float yA, float xB, float yB,
                            float xC, float yC, float uA, float vA, float zA, float uB, float vB, float zB, float uC,
                            float vC, float zC, int bilinear)
{
    if (!zbuffer || !texture || !pixels)
        return;
    const Vertex a{xA, yA, {uA, vA, zA}}, b{xB, yB, {uB, vB, zB}}, c{xC, yC, {uC, vC, zC}};
    uint32_t* const target = pixels;
    const int w = width;
    const OMZ_Surface& tex = *texture;
    if (bilinear)
        omz_mapping::WalkTriangle<3>(a, b, c, width, height, [&](const Span& s) {
            const int64_t offset = int64_t(s.y) * w;
            DepthSpan<true>(target + offset, zbuffer + offset, s, tex);
        });
    else
        omz_mapping::WalkTriangle<3>(a, b, c, width, height, [&](const Span& s) {
            const int64_t offset = int64_t(s.y) * w;
            DepthSpan<false>(target + offset, zbuffer + offset, s, tex);
        });
}
