// Z-buffered affine texture-mapped triangles (MappingZB).
#include "foundation/OmzCpu.h"
#include "surface/BlendLanes8.h"
#include "surface/MappingBilinear.h"
#include "surface/MappingLanes8.h"
#include "surface/OmzSurface.h"
#include "surface/TriangleSetup.h"

#include <cstring>

using omz_mapping::Span;
using omz_mapping::Vertex;

namespace {

// Depths are carried in 16.16 like u and v, so only depths below 32768 can be
// represented; a pixel whose depth is outside 1..32767 is neither drawn nor
// written to the z-buffer.
const int64_t kDepthBegin = int64_t(1) << 16;
const int64_t kDepthEnd = int64_t(1) << 31;

// Plain form: pixels x..s.x1 with u, v, z the 16.16 values at x.
template <bool Bilinear>
void DepthPixels(uint32_t* row, uint16_t* depths, const Span& s, int x, int64_t u, int64_t v, int64_t z,
                 const OMZ_Surface& tex)
{
    const uint32_t* texels = tex.pixels;
    const int tw = texels ? tex.width : 0, th = texels ? tex.height : 0;
    const uint64_t uEnd = uint64_t(tw) << 16, vEnd = uint64_t(th) << 16;
    const int64_t du = s.step[0], dv = s.step[1], dz = s.step[2];
    for (; x <= s.x1; ++x, u += du, v += dv, z += dz) {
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

#ifdef OMZ_X86_SIMD
using omz_mapping::InsideTexture8;
using omz_mapping::Ramp8;
using omz_mapping::Sample8;
using omz_mapping::SpanFits32;
using omz_mapping::Stride8;

// Up to eight pixels: the depth test and write over depths[0..count-1],
// the texture sample into pixels[0..count-1]. With room for eight in the
// row, lanes past count are read and written back unchanged; otherwise they
// are neither read nor written.
template <bool Bilinear>
OMZ_TARGET_AVX2 inline __attribute__((always_inline)) void DepthGroup8(
    uint32_t* pixels, uint16_t* depths, int count, int room, __m256i u, __m256i v, __m256i z,
    const omz_mapping::TextureLanes8& texture, const omz_mapping::GroupEnds8& ends)
{
    const bool full = room >= 8;
    const __m256i inSpan = omz_lanes8::FirstLanes8(count);
    // A short group's depths go through a copy, 0 past count.
    alignas(16) uint16_t tail[8] = {};
    if (!full)
        for (int i = 0; i < count; ++i)
            tail[i] = depths[i];
    // Depth 1..32767 (z < 2^31 always holds in a 32-bit lane) and nearer
    // than the stored one.
    const __m256i d = _mm256_srli_epi32(z, 16);
    const __m256i stored =
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(full ? depths : tail)));
    const __m256i pass = _mm256_and_si256(
        inSpan, _mm256_and_si256(_mm256_cmpgt_epi32(z, _mm256_set1_epi32(65535)), _mm256_cmpgt_epi32(stored, d)));
    if (_mm256_testz_si256(pass, pass))
        return;
    __m256i draw, colour;
    if (omz_mapping::GroupInside8<Bilinear>(texture, ends)) {
        draw = pass;
        colour = omz_mapping::SampleInside8<Bilinear>(texture, u, v, ends);
    } else {
        draw = _mm256_and_si256(pass, InsideTexture8(texture, u, v));
        colour = Sample8<Bilinear>(texture, u, v, draw);
    }
    if (Bilinear)
        colour = _mm256_and_si256(colour, _mm256_set1_epi32(0x00FFFFFF));
    omz_lanes8::StoreGroup8(pixels, room, omz_lanes8::LoadGroup8(pixels, room, inSpan), colour, draw);
    // The depth is written wherever the test passed, texel or not.
    const __m256i merged = _mm256_blendv_epi8(stored, d, pass);
    const __m128i packed = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(merged, merged), 0x08));
    if (full) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depths), packed);
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(tail), packed);
        for (int i = 0; i < count; ++i)
            depths[i] = tail[i];
    }
}

// Eight pixels at a time while u, v and z fit 32-bit lanes (else the plain
// form); the last group of a span masks off the lanes past its end. Same
// tests, in the same order, as DepthPixels.
template <bool Bilinear>
OMZ_TARGET_AVX2 void DepthSpanAvx2(uint32_t* row, uint16_t* depths, int rowPixels, const Span& s,
                                   const OMZ_Surface& tex, const omz_mapping::TextureLanes8& texture)
{
    if (!SpanFits32(s, 0) || !SpanFits32(s, 1) || !SpanFits32(s, 2)) {
        DepthPixels<Bilinear>(row, depths, s, s.x0, s.start[0], s.start[1], s.start[2], tex);
        return;
    }
    const __m256i du8 = Stride8(s.step[0]), dv8 = Stride8(s.step[1]), dz8 = Stride8(s.step[2]);
    __m256i u = Ramp8(s.start[0], s.step[0]);
    __m256i v = Ramp8(s.start[1], s.step[1]);
    __m256i z = Ramp8(s.start[2], s.step[2]);
    omz_mapping::GroupEnds8 ends(s.start[0], s.start[1], s.step[0], s.step[1]);
    int x = s.x0;
    for (; x + 8 <= s.x1 + 1; x += 8, u = _mm256_add_epi32(u, du8), v = _mm256_add_epi32(v, dv8),
                              z = _mm256_add_epi32(z, dz8), ends.Advance(8 * s.step[0], 8 * s.step[1]))
        DepthGroup8<Bilinear>(row + x, depths + x, 8, 8, u, v, z, texture, ends);
    const int left = s.x1 - x + 1;
    if (left > 0)
        DepthGroup8<Bilinear>(row + x, depths + x, left, rowPixels - x, u, v, z, texture, ends);
}
#endif

// Draws the triangle's spans with the eight-lane form (the texture lanes
// set up once), or the plain one.
#ifdef OMZ_X86_SIMD
template <bool Bilinear>
OMZ_TARGET_AVX2 void DepthTriangleAvx2(OMZ_Surface& target, uint16_t* zbuffer, const Vertex (&corners)[3],
                                       const OMZ_Surface& tex)
{
    uint32_t* const pixels = target.pixels;
    const int w = target.width;
    const omz_mapping::TextureLanes8 texture = omz_mapping::MakeTextureLanes8(tex.pixels, tex.width, tex.height);
    omz_mapping::WalkTriangle<3>(corners[0], corners[1], corners[2], target.width, target.height, [&](const Span& s) {
        const int64_t offset = int64_t(s.y) * w;
        DepthSpanAvx2<Bilinear>(pixels + offset, zbuffer + offset, w, s, tex, texture);
    });
}
#endif

template <bool Bilinear>
void DepthTriangle(OMZ_Surface& target, uint16_t* zbuffer, const Vertex (&corners)[3], const OMZ_Surface& tex)
{
#ifdef OMZ_X86_SIMD
    if (tex.pixels && OMZ_CpuHasAvx2()) {
        DepthTriangleAvx2<Bilinear>(target, zbuffer, corners, tex);
        return;
    }
#endif
    uint32_t* const pixels = target.pixels;
    const int w = target.width;
    omz_mapping::WalkTriangle<3>(corners[0], corners[1], corners[2], target.width, target.height, [&](const Span& s) {
        const int64_t offset = int64_t(s.y) * w;
        DepthPixels<Bilinear>(pixels + offset, zbuffer + offset, s, s.x0, s.start[0], s.start[1], s.start[2], tex);
    });
}

} // namespace

void OMZ_Surface::MappingZB(unsigned short* zbuffer, OMZ_Surface* texture, float xA, float yA, float xB, float yB,
                            float xC, float yC, float uA, float vA, float zA, float uB, float vB, float zB, float uC,
                            float vC, float zC, int bilinear)
{
    if (!zbuffer || !texture || !pixels)
        return;
    const Vertex corners[3] = {{xA, yA, {uA, vA, zA}}, {xB, yB, {uB, vB, zB}}, {xC, yC, {uC, vC, zC}}};
    if (bilinear)
        DepthTriangle<true>(*this, zbuffer, corners, *texture);
    else
        DepthTriangle<false>(*this, zbuffer, corners, *texture);
}
