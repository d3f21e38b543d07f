// Z-buffered affine texture-mapped triangles (MappingZB).
#include "foundation/OmzCpu.h"
#include "surface/MappingBilinear.h"
#include "surface/OmzSurface.h"
#include "surface/TriangleSetup.h"

#include <algorithm>
#include <climits>

#ifdef OMZ_X86_SIMD
#include <immintrin.h>
#endif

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
// True when every value of attribute k along the span fits a signed 32-bit
// lane. The attributes are linear, so the two ends bound them; lane sums then
// wrap modulo 2^32 onto the exact values.
bool SpanFits32(const Span& s, int k)
{
    const int64_t first = s.start[k], last = first + int64_t(s.x1 - s.x0) * s.step[k];
    return first >= INT32_MIN && first <= INT32_MAX && last >= INT32_MIN && last <= INT32_MAX;
}

// Bilinear blend of eight 2 x 2 blocks (t00 t10 / t01 t11) with 8-bit
// fractions fx, fy per lane, channel by channel exactly as BlendBlock:
// (gy * (gx T00 + fx T10) + fy * (gx T01 + fx T11)) >> 16. The row blends
// (<= 65025) are exact in 16-bit lanes; for the column blend they are biased
// by -32768 into signed lanes and the bias's -32768 * 255 is added back.
OMZ_TARGET_AVX2 inline __m256i BlendBlocks8(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i fx,
                                            __m256i fy)
{
    const __m256i evenBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i w255 = _mm256_set1_epi32(255);
    const __m256i fx2 = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
    const __m256i gx2 = _mm256_sub_epi16(_mm256_set1_epi16(255), fx2);
    const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(w255, fy), _mm256_slli_epi32(fy, 16));
    const __m256i wyLo = _mm256_unpacklo_epi32(wy, wy), wyHi = _mm256_unpackhi_epi32(wy, wy);
    const __m256i bias16 = _mm256_set1_epi16(short(0x8000));
    const __m256i bias32 = _mm256_set1_epi32(32768 * 255);
    __m256i halves[2];
    for (int odd = 0; odd < 2; ++odd) {
        // odd = 0: B and R; odd = 1: G and A, each in 16-bit lanes.
        const int shift = odd * 8;
        const __m256i a = _mm256_and_si256(_mm256_srli_epi32(t00, shift), evenBytes);
        const __m256i b = _mm256_and_si256(_mm256_srli_epi32(t10, shift), evenBytes);
        const __m256i c = _mm256_and_si256(_mm256_srli_epi32(t01, shift), evenBytes);
        const __m256i d = _mm256_and_si256(_mm256_srli_epi32(t11, shift), evenBytes);
        const __m256i top = _mm256_sub_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(a, gx2), _mm256_mullo_epi16(b, fx2)), bias16);
        const __m256i bottom = _mm256_sub_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(c, gx2), _mm256_mullo_epi16(d, fx2)), bias16);
        // Lanes (top, bottom) of one channel side by side, weights (gy, fy).
        const __m256i lo = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(top, bottom), wyLo), bias32), 16);
        const __m256i hi = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(top, bottom), wyHi), bias32), 16);
        // Back to one channel per 16-bit lane in pixel order.
        halves[odd] = _mm256_packus_epi32(lo, hi);
    }
    return _mm256_or_si256(halves[0], _mm256_slli_epi16(halves[1], 8));
}

// Eight pixels at a time while u, v and z fit 32-bit lanes, the plain form
// for the rest of the span. Same tests, in the same order, as DepthPixels.
template <bool Bilinear>
OMZ_TARGET_AVX2 void DepthSpanAvx2(uint32_t* row, uint16_t* depths, const Span& s, const OMZ_Surface& tex)
{
    const int count = s.x1 - s.x0 + 1;
    if (count < 8 || !tex.pixels || !SpanFits32(s, 0) || !SpanFits32(s, 1) || !SpanFits32(s, 2)) {
        DepthPixels<Bilinear>(row, depths, s, s.x0, s.start[0], s.start[1], s.start[2], tex);
        return;
    }
    const uint32_t* texels = tex.pixels;
    const int tw = tex.width, th = tex.height;
    // u < tw << 16 as 32-bit lanes: u <= min(tw << 16, 2^31) - 1.
    const __m256i uMax = _mm256_set1_epi32(int32_t(std::min<int64_t>((int64_t(tw) << 16) - 1, INT32_MAX)));
    const __m256i vMax = _mm256_set1_epi32(int32_t(std::min<int64_t>((int64_t(th) << 16) - 1, INT32_MAX)));
    const __m256i ixMax = _mm256_set1_epi32(tw - 2), iyMax = _mm256_set1_epi32(th - 2);
    const __m256i width = _mm256_set1_epi32(tw);
    const __m256i minusOne = _mm256_set1_epi32(-1), depthLow = _mm256_set1_epi32(65535);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int32_t du = int32_t(s.step[0]), dv = int32_t(s.step[1]), dz = int32_t(s.step[2]);
    // Steps of eight lanes wrap like the values do.
    const __m256i du8 = _mm256_set1_epi32(int32_t(uint32_t(du) * 8u));
    const __m256i dv8 = _mm256_set1_epi32(int32_t(uint32_t(dv) * 8u));
    const __m256i dz8 = _mm256_set1_epi32(int32_t(uint32_t(dz) * 8u));
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(int32_t(s.start[0])), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du)));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(int32_t(s.start[1])), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv)));
    __m256i z = _mm256_add_epi32(_mm256_set1_epi32(int32_t(s.start[2])), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dz)));
    int x = s.x0;
    for (; x + 8 <= s.x1 + 1; x += 8, u = _mm256_add_epi32(u, du8), v = _mm256_add_epi32(v, dv8),
                              z = _mm256_add_epi32(z, dz8)) {
        // Depth 1..32767 (z < 2^31 always holds in a 32-bit lane) and nearer
        // than the stored one.
        const __m256i d = _mm256_srli_epi32(z, 16);
        const __m128i stored16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depths + x));
        const __m256i stored = _mm256_cvtepu16_epi32(stored16);
        const __m256i pass = _mm256_and_si256(_mm256_cmpgt_epi32(z, depthLow), _mm256_cmpgt_epi32(stored, d));
        if (_mm256_testz_si256(pass, pass))
            continue;
        const __m256i inTex = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(u, minusOne), _mm256_cmpgt_epi32(v, minusOne)),
            _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(u, uMax), _mm256_cmpgt_epi32(v, vMax)), minusOne));
        const __m256i draw = _mm256_and_si256(pass, inTex);
        const __m256i ix = _mm256_srli_epi32(u, 16), iy = _mm256_srli_epi32(v, 16);
        __m256i colour;
        if (Bilinear) {
            // Blocks reaching past the last column or row sample as 0; their
            // texels are not read (zero lanes blend to 0).
            const __m256i block = _mm256_andnot_si256(
                _mm256_or_si256(_mm256_cmpgt_epi32(ix, ixMax), _mm256_cmpgt_epi32(iy, iyMax)), draw);
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iy, width), ix);
            const __m256i zero = _mm256_setzero_si256();
            const int* base = reinterpret_cast<const int*>(texels);
            const __m256i t00 = _mm256_mask_i32gather_epi32(zero, base, at, block, 4);
            const __m256i t10 = _mm256_mask_i32gather_epi32(zero, base + 1, at, block, 4);
            const __m256i t01 = _mm256_mask_i32gather_epi32(zero, base, _mm256_add_epi32(at, width), block, 4);
            const __m256i t11 = _mm256_mask_i32gather_epi32(zero, base + 1, _mm256_add_epi32(at, width), block, 4);
            const __m256i low8 = _mm256_set1_epi32(0xFF);
            colour = BlendBlocks8(t00, t10, t01, t11, _mm256_and_si256(_mm256_srli_epi32(u, 8), low8),
                                  _mm256_and_si256(_mm256_srli_epi32(v, 8), low8));
            colour = _mm256_and_si256(colour, _mm256_set1_epi32(0x00FFFFFF));
        } else {
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iy, width), ix);
            colour = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(texels), at,
                                                 draw, 4);
        }
        __m256i* out = reinterpret_cast<__m256i*>(row + x);
        _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), colour, draw));
        // The depth is written wherever the test passed, texel or not.
        const __m256i merged = _mm256_blendv_epi8(stored, d, pass);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(merged, merged), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depths + x), _mm256_castsi256_si128(packed));
    }
    const int64_t done = x - s.x0;
    DepthPixels<Bilinear>(row, depths, s, x, s.start[0] + done * s.step[0], s.start[1] + done * s.step[1],
                          s.start[2] + done * s.step[2], tex);
}
#endif

template <bool Bilinear>
void DepthSpan(uint32_t* row, uint16_t* depths, const Span& s, const OMZ_Surface& tex, bool avx2)
{
#ifdef OMZ_X86_SIMD
    if (avx2) {
        DepthSpanAvx2<Bilinear>(row, depths, s, tex);
        return;
    }
#endif
    (void)avx2;
    DepthPixels<Bilinear>(row, depths, s, s.x0, s.start[0], s.start[1], s.start[2], tex);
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
    const bool avx2 = OMZ_CpuHasAvx2();
    if (bilinear)
        omz_mapping::WalkTriangle<3>(a, b, c, width, height, [&](const Span& s) {
            const int64_t offset = int64_t(s.y) * w;
            DepthSpan<true>(target + offset, zbuffer + offset, s, tex, avx2);
        });
    else
        omz_mapping::WalkTriangle<3>(a, b, c, width, height, [&](const Span& s) {
            const int64_t offset = int64_t(s.y) * w;
            DepthSpan<false>(target + offset, zbuffer + offset, s, tex, avx2);
        });
}
