#pragma once
// Eight-lane helpers shared by the AVX2 forms of the texture fillers. Each
// gives exactly what the plain per-pixel code gives for the same lane.
#include "foundation/OmzCpu.h"
#include "surface/TriangleSetup.h"

#include <algorithm>
#include <climits>

#ifdef OMZ_X86_SIMD
#include <immintrin.h>

namespace omz_mapping {

// True when attribute k fits a signed 32-bit lane in every lane of every
// group of eight along the span, the last group's lanes past the span's end
// included. The attributes are linear, so the first and the last lane bound
// them; lane sums then wrap modulo 2^32 onto the exact values.
inline bool SpanFits32(const Span& s, int k)
{
    const int64_t first = s.start[k], last = first + int64_t((s.x1 - s.x0) | 7) * s.step[k];
    return first >= INT32_MIN && first <= INT32_MAX && last >= INT32_MIN && last <= INT32_MAX;
}

// u and v of a group's first and last lane, exact. With SpanFits32 they
// bound every lane of the group.
struct GroupEnds8 {
    int64_t u0, u7, v0, v7;

    GroupEnds8(int64_t u, int64_t v, int64_t du, int64_t dv) : u0(u), u7(u + 7 * du), v0(v), v7(v + 7 * dv) {}
    void Advance(int64_t du8, int64_t dv8)
    {
        u0 += du8;
        u7 += du8;
        v0 += dv8;
        v7 += dv8;
    }
    int64_t ULow() const { return u0 < u7 ? u0 : u7; }
    int64_t UHigh() const { return u0 < u7 ? u7 : u0; }
    int64_t VLow() const { return v0 < v7 ? v0 : v7; }
    int64_t VHigh() const { return v0 < v7 ? v7 : v0; }
};

// The column blend of BlendBlockWords8 for the channels of the low or high
// pixel of each 128-bit half's row blends (each less 128 * 255): the
// (gy, fy) weights of that pixel in every 32-bit lane.
template <bool High>
OMZ_TARGET_AVX2 inline __m256i ColumnBlend8(__m256i top, __m256i bottom, __m256i weights)
{
    const __m256i pairs = High ? _mm256_unpackhi_epi16(top, bottom) : _mm256_unpacklo_epi16(top, bottom);
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), _mm256_set1_epi32(128 * 255 * 255)),
                             16);
}

// Byte pattern (b, none, b, none) in every 32-bit lane of both halves:
// picks byte b of each half and zero.
OMZ_TARGET_AVX2 inline __m256i WeightPick8(char b)
{
    const char z = char(0x80);
    return _mm256_setr_epi8(b, z, b, z, b, z, b, z, b, z, b, z, b, z, b, z, b, z, b, z, b, z, b, z, b, z, b, z, b, z,
                            b, z);
}

// Bilinear blend of eight 2 x 2 blocks (t00 t10 / t01 t11) at the 16.16
// positions u, v, whose bits 8..15 are the fractions fx, fy; channel by
// channel exactly as BlendBlock:
// (gy * (gx T00 + fx T10) + fy * (gx T01 + fx T11)) >> 16, gx = 255 - fx,
// gy = 255 - fy. The texel bytes are taken as T - 128 in signed bytes, so
// that one unsigned-by-signed byte multiply-add gives each row blend less
// 128 * 255 exactly in a 16-bit lane; a 16-bit multiply-add then gives the
// column blend less 128 * 255 * 255, which is added back before the shift.
//
// The result comes as 16-bit channels before the last pack: pixels 0 and 1
// of each 128-bit half in low, pixels 2 and 3 in high.
struct Words8 {
    __m256i low, high;
};
OMZ_TARGET_AVX2 inline Words8 BlendBlockWords8(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i u,
                                               __m256i v)
{
    const __m256i sign = _mm256_set1_epi8(char(0x80));
    // Byte pairs (gx, fx) for the channels of pixels 0 and 1 (low) and 2 and
    // 3 (high) of each 128-bit half, picked from byte 1 of their u lanes,
    // 255 - fx being fx ^ 255.
    const __m256i flipX = _mm256_set1_epi16(0x00FF);
    const __m256i wxLow = _mm256_xor_si256(
        _mm256_shuffle_epi8(u, _mm256_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 1, 1, 1, 1, 1, 1, 1, 1,
                                                5, 5, 5, 5, 5, 5, 5, 5)),
        flipX);
    const __m256i wxHigh = _mm256_xor_si256(
        _mm256_shuffle_epi8(u, _mm256_setr_epi8(9, 9, 9, 9, 9, 9, 9, 9, 13, 13, 13, 13, 13, 13, 13, 13, 9, 9, 9, 9, 9,
                                                9, 9, 9, 13, 13, 13, 13, 13, 13, 13, 13)),
        flipX);
    // Each 128-bit half: pixels 0 and 1 of the half in the low unpacks,
    // 2 and 3 in the high ones, their channels side by side.
    const __m256i s00 = _mm256_xor_si256(t00, sign), s10 = _mm256_xor_si256(t10, sign);
    const __m256i s01 = _mm256_xor_si256(t01, sign), s11 = _mm256_xor_si256(t11, sign);
    const __m256i topLow = _mm256_maddubs_epi16(wxLow, _mm256_unpacklo_epi8(s00, s10));
    const __m256i topHigh = _mm256_maddubs_epi16(wxHigh, _mm256_unpackhi_epi8(s00, s10));
    const __m256i bottomLow = _mm256_maddubs_epi16(wxLow, _mm256_unpacklo_epi8(s01, s11));
    const __m256i bottomHigh = _mm256_maddubs_epi16(wxHigh, _mm256_unpackhi_epi8(s01, s11));
    // One pixel per 128-bit half and result: its four channels in 32 bits,
    // with 16-bit weight pairs (gy, fy) of that pixel from byte 1 of its v.
    const __m256i flipY = _mm256_set1_epi32(0xFF);
    const __m256i wy0 = _mm256_xor_si256(_mm256_shuffle_epi8(v, WeightPick8(1)), flipY);
    const __m256i wy1 = _mm256_xor_si256(_mm256_shuffle_epi8(v, WeightPick8(5)), flipY);
    const __m256i wy2 = _mm256_xor_si256(_mm256_shuffle_epi8(v, WeightPick8(9)), flipY);
    const __m256i wy3 = _mm256_xor_si256(_mm256_shuffle_epi8(v, WeightPick8(13)), flipY);
    const __m256i p0 = ColumnBlend8<false>(topLow, bottomLow, wy0);
    const __m256i p1 = ColumnBlend8<true>(topLow, bottomLow, wy1);
    const __m256i p2 = ColumnBlend8<false>(topHigh, bottomHigh, wy2);
    const __m256i p3 = ColumnBlend8<true>(topHigh, bottomHigh, wy3);
    return {_mm256_packus_epi32(p0, p1), _mm256_packus_epi32(p2, p3)};
}

// What a sampler hands over: bilinear blends as Words8, plain texels as
// pixels. PackSample8 gives both as pixels 0xAARRGGBB.
struct PackSample8 {
    OMZ_TARGET_AVX2 __m256i Blocks(const Words8& w) const { return _mm256_packus_epi16(w.low, w.high); }
    OMZ_TARGET_AVX2 __m256i Texels(__m256i texels) const { return texels; }
};

// A texture as the eight-lane samplers read it.
struct TextureLanes8 {
    const int* base;
    int rowTexels, rows;  // the texture's width and height
    __m256i uMax, vMax;   // largest u and v inside, as signed 32-bit lanes
    __m256i ixMax, iyMax; // largest top-left texel of a bilinear block
    __m256i width;
};

// texels must not be null.
OMZ_TARGET_AVX2 inline TextureLanes8 MakeTextureLanes8(const uint32_t* texels, int tw, int th)
{
    TextureLanes8 t;
    t.base = reinterpret_cast<const int*>(texels);
    t.rowTexels = tw;
    t.rows = th;
    // u < tw << 16 as 32-bit lanes: u <= min(tw << 16, 2^31) - 1.
    t.uMax = _mm256_set1_epi32(int32_t(std::min<int64_t>((int64_t(tw) << 16) - 1, INT32_MAX)));
    t.vMax = _mm256_set1_epi32(int32_t(std::min<int64_t>((int64_t(th) << 16) - 1, INT32_MAX)));
    t.ixMax = _mm256_set1_epi32(tw - 2);
    t.iyMax = _mm256_set1_epi32(th - 2);
    t.width = _mm256_set1_epi32(tw);
    return t;
}

// All ones in the lanes whose 16.16 (u, v) lies inside the texture.
OMZ_TARGET_AVX2 inline __m256i InsideTexture8(const TextureLanes8& t, __m256i u, __m256i v)
{
    const __m256i minusOne = _mm256_set1_epi32(-1);
    return _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(u, minusOne), _mm256_cmpgt_epi32(v, minusOne)),
        _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(u, t.uMax), _mm256_cmpgt_epi32(v, t.vMax)), minusOne));
}

// Splits the (left, right) texel pairs of lanes 0-3 (low) and 4-7 (high)
// into lefts and rights.
OMZ_TARGET_AVX2 inline void SplitPairs8(__m256i low, __m256i high, __m256i* left, __m256i* right)
{
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    low = _mm256_permutevar8x32_epi32(low, split);
    high = _mm256_permutevar8x32_epi32(high, split);
    *left = _mm256_permute2x128_si256(low, high, 0x20);
    *right = _mm256_permute2x128_si256(low, high, 0x31);
}

// Texels base[index[i]] (left) and base[index[i] + 1] (right) of the lanes
// in mask, 0 in the others: one 64-bit gather lane fetches both.
OMZ_TARGET_AVX2 inline void GatherPairs8(const int* base, __m256i index, __m256i mask, __m256i* left, __m256i* right)
{
    const __m256i zero = _mm256_setzero_si256();
    const long long* pairs = reinterpret_cast<const long long*>(base);
    SplitPairs8(_mm256_mask_i32gather_epi64(zero, pairs, _mm256_castsi256_si128(index),
                                            _mm256_cvtepi32_epi64(_mm256_castsi256_si128(mask)), 4),
                _mm256_mask_i32gather_epi64(zero, pairs, _mm256_extracti128_si256(index, 1),
                                            _mm256_cvtepi32_epi64(_mm256_extracti128_si256(mask, 1)), 4),
                left, right);
}

// The same for all eight lanes.
OMZ_TARGET_AVX2 inline void GatherPairs8(const int* base, __m256i index, __m256i* left, __m256i* right)
{
    const long long* pairs = reinterpret_cast<const long long*>(base);
    SplitPairs8(_mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(index), 4),
                _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(index, 1), 4), left, right);
}

// Texels row[lane[i]] for lanes i, lane[i] in 0..7: one load, one permute.
OMZ_TARGET_AVX2 inline __m256i RowTexels8(const int* row, __m256i lane)
{
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), lane);
}

// True when all eight lanes of a group sample inside the texture: for
// bilinear sampling, with their whole 2 x 2 block.
template <bool Bilinear>
inline bool GroupInside8(const TextureLanes8& t, const GroupEnds8& e)
{
    const int reach = Bilinear ? 1 : 0;
    return e.ULow() >= 0 && e.VLow() >= 0 && (e.UHigh() >> 16) < t.rowTexels - reach &&
           (e.VHigh() >> 16) < t.rows - reach;
}

// The samples of a group whose eight lanes all sample inside the texture
// (GroupInside8): the texel, or the bilinear blend 0xAARRGGBB. When the
// eight texels or blocks lie in one texture row (pair of rows) within eight
// (nine) columns, overlapping loads of the rows and a lane permute replace
// the gathers. Bilinear blends go to finish.Blocks, texels to finish.Texels.
template <bool Bilinear, class Finish = PackSample8>
OMZ_TARGET_AVX2 inline __m256i SampleInside8(const TextureLanes8& t, __m256i u, __m256i v, const GroupEnds8& e,
                                             const Finish& finish = Finish())
{
    const __m256i ix = _mm256_srli_epi32(u, 16), iy = _mm256_srli_epi32(v, 16);
    const int first = int(e.ULow() >> 16), last = int(e.UHigh() >> 16), y = int(e.v0 >> 16);
    const bool oneRow = y == int(e.v7 >> 16) && last - first <= 7;
    if (!Bilinear) {
        if (oneRow && first + 7 < t.rowTexels)
            return finish.Texels(
                RowTexels8(t.base + int64_t(y) * t.rowTexels + first, _mm256_sub_epi32(ix, _mm256_set1_epi32(first))));
        return finish.Texels(_mm256_i32gather_epi32(t.base, _mm256_add_epi32(_mm256_mullo_epi32(iy, t.width), ix), 4));
    }
    if (oneRow && first + 8 < t.rowTexels) {
        const int* top = t.base + int64_t(y) * t.rowTexels + first;
        const int* bottom = top + t.rowTexels;
        const __m256i lane = _mm256_sub_epi32(ix, _mm256_set1_epi32(first));
        const __m256i t00 = RowTexels8(top, lane), t10 = RowTexels8(top + 1, lane);
        const __m256i t01 = RowTexels8(bottom, lane), t11 = RowTexels8(bottom + 1, lane);
        return finish.Blocks(BlendBlockWords8(t00, t10, t01, t11, u, v));
    }
    // Each block row's two texels, side by side in memory, come in one 64-bit
    // gather lane: four gathers of four lanes, then the pairs are split into
    // lefts and rights.
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iy, t.width), ix);
    __m256i t00, t10, t01, t11;
    GatherPairs8(t.base, at, &t00, &t10);
    GatherPairs8(t.base, _mm256_add_epi32(at, t.width), &t01, &t11);
    return finish.Blocks(BlendBlockWords8(t00, t10, t01, t11, u, v));
}

// The samples at (u, v) of the lanes in mask (inside the texture), 0 in the
// others: the texel, or the bilinear blend 0xAARRGGBB, which is 0 for blocks
// reaching past the last column or row (their texels are not read); handed
// over through finish as SampleInside8 does.
template <bool Bilinear, class Finish = PackSample8>
OMZ_TARGET_AVX2 inline __m256i Sample8(const TextureLanes8& t, __m256i u, __m256i v, __m256i mask,
                                       const Finish& finish = Finish())
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ix = _mm256_srli_epi32(u, 16), iy = _mm256_srli_epi32(v, 16);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iy, t.width), ix);
    if (!Bilinear)
        return finish.Texels(_mm256_mask_i32gather_epi32(zero, t.base, at, mask, 4));
    const __m256i block =
        _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(ix, t.ixMax), _mm256_cmpgt_epi32(iy, t.iyMax)), mask);
    __m256i t00, t10, t01, t11;
    GatherPairs8(t.base, at, block, &t00, &t10);
    GatherPairs8(t.base, _mm256_add_epi32(at, t.width), block, &t01, &t11);
    return finish.Blocks(BlendBlockWords8(t00, t10, t01, t11, u, v));
}

// Lanes start + i * step for i = 0..7, wrapping modulo 2^32 like the values.
OMZ_TARGET_AVX2 inline __m256i Ramp8(int64_t start, int64_t step)
{
    return _mm256_add_epi32(_mm256_set1_epi32(int32_t(start)),
                            _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(step))));
}

// Eight steps at once, wrapping like the values.
OMZ_TARGET_AVX2 inline __m256i Stride8(int64_t step) { return _mm256_set1_epi32(int32_t(uint32_t(step) * 8u)); }

} // namespace omz_mapping
#endif
