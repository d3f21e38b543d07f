#pragma once
// Per-pixel rules of the whole-surface operations (InverseVideo, Sub, Add,
// Mul, Fade) and the loops that run them over a pixel array.
//
// Each rule has a plain form on one pixel and, on x86-64, forms on four
// pixels (SSE2, always present) and eight pixels (AVX2, used when the
// processor has it) that give exactly the same bits. The loops take the
// widest form the processor allows and finish with narrower ones, so every
// pixel of the array is visited whatever its count.
#include <cstdint>

#include "foundation/OmzCpu.h"

#include "surface/VectorLoads.h"

namespace omzpoint {

const uint32_t kRgbMask = 0x00FFFFFFu;

inline uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }
inline uint32_t Min255(uint32_t c) { return c < 255u ? c : 255u; }

// ---- Rules on one pixel ----

// 0x00FFFFFF - p in 32-bit arithmetic: colour channels become 255 - c and the
// alpha byte a becomes (256 - a) mod 256.
struct InvertRgb {
    uint32_t operator()(uint32_t p) const { return kRgbMask - p; }
#ifdef OMZ_X86_SIMD
    __m128i Four(__m128i p) const { return _mm_sub_epi32(_mm_set1_epi32(int(kRgbMask)), p); }
    OMZ_TARGET_AVX2 __m256i Eight(__m256i p) const { return _mm256_sub_epi32(_mm256_set1_epi32(int(kRgbMask)), p); }
#endif
};

// Each colour channel becomes min(255, max(0, c - down) + up); alpha 0. With
// down, up in 0..255 this is c minus a signed amount, clamped: an amount of
// 255 already takes every channel to its limit.
struct OffsetChannels {
    uint32_t down, up;
    uint32_t operator()(uint32_t p) const
    {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t c = Channel(p, shift);
            out |= Min255((c > down ? c - down : 0u) + up) << shift;
        }
        return out;
    }
#ifdef OMZ_X86_SIMD
    __m128i Four(__m128i p) const
    {
        const __m128i lowered = _mm_subs_epu8(p, _mm_set1_epi8(char(down)));
        return _mm_and_si128(_mm_adds_epu8(lowered, _mm_set1_epi8(char(up))), _mm_set1_epi32(int(kRgbMask)));
    }
    OMZ_TARGET_AVX2 __m256i Eight(__m256i p) const
    {
        const __m256i lowered = _mm256_subs_epu8(p, _mm256_set1_epi8(char(down)));
        return _mm256_and_si256(_mm256_adds_epu8(lowered, _mm256_set1_epi8(char(up))),
                                _mm256_set1_epi32(int(kRgbMask)));
    }
#endif
};

// Each colour channel becomes min(255, (c * factor) >> 8); alpha 0. factor is
// 0..65535 (any larger factor gives the same results as 65535: both take every
// non-zero channel to 255). Factors up to 256 never reach 256, so their form
// skips the clamp.
//
// In 16-bit lanes, with the channel moved to the lane's high byte, the high
// half of the product (c << 8) * factor is exactly (c * factor) >> 8. The
// alpha byte is masked off before the multiply, so it comes out 0. SSE2 has
// no unsigned 16-bit minimum: the clamp there is x - max(0, x - 255).
template <bool Clamped>
struct ScaleChannels {
    uint32_t factor;
    uint32_t operator()(uint32_t p) const
    {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            out |= Min255((Channel(p, shift) * factor) >> 8) << shift;
        return out;
    }
#ifdef OMZ_X86_SIMD
    static __m128i Clamp4(__m128i x)
    {
        return Clamped ? _mm_sub_epi16(x, _mm_subs_epu16(x, _mm_set1_epi16(255))) : x;
    }
    OMZ_TARGET_AVX2 static __m256i Clamp8(__m256i x)
    {
        return Clamped ? _mm256_min_epu16(x, _mm256_set1_epi16(255)) : x;
    }
    __m128i Four(__m128i p) const
    {
        const __m128i f = _mm_set1_epi16(short(factor));
        const __m128i blueRed = Clamp4(_mm_mulhi_epu16(_mm_slli_epi16(p, 8), f));
        const __m128i green = Clamp4(_mm_mulhi_epu16(_mm_and_si128(p, _mm_set1_epi32(0xFF00)), f));
        return _mm_or_si128(blueRed, _mm_slli_epi16(green, 8));
    }
    OMZ_TARGET_AVX2 __m256i Eight(__m256i p) const
    {
        const __m256i f = _mm256_set1_epi16(short(factor));
        const __m256i blueRed = Clamp8(_mm256_mulhi_epu16(_mm256_slli_epi16(p, 8), f));
        const __m256i green = Clamp8(_mm256_mulhi_epu16(_mm256_and_si256(p, _mm256_set1_epi32(0xFF00)), f));
        return _mm256_or_si256(blueRed, _mm256_slli_epi16(green, 8));
    }
#endif
};

// ---- Rules on a pair of pixels ----

// Cross-fade with weight k in 0..255: each colour channel becomes
// (a * (255 - k) + b * k) >> 8, alpha 0.
//
// The AVX2 form interleaves the bytes of a and b and uses the byte pair
// multiply-add, whose second operand is signed: with a - 128 and b - 128 the
// weighted sum is the wanted one minus 128 * 255, which fits a signed 16-bit
// lane (no saturation), and adding 128 * 255 back gives it in 0..65025.
// Alpha lanes get weights 0 and no bias, so they come out 0.
struct MixWeighted {
    uint32_t k;
    uint32_t operator()(uint32_t a, uint32_t b) const
    {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            out |= ((Channel(a, shift) * (255u - k) + Channel(b, shift) * k) >> 8) << shift;
        return out;
    }
#ifdef OMZ_X86_SIMD
    // Per 16-bit lane of the interleaved bytes (one channel of one pixel, in
    // memory order B G R A): the weight bytes (255 - k, k), and the bias.
    uint64_t Weights() const
    {
        const uint64_t pair = uint64_t(255u - k) | uint64_t(k) << 8;
        return pair | pair << 16 | pair << 32;
    }
    static const uint64_t kBias = 0x00007F807F807F80ull; // 128 * 255 = 0x7F80
    // SSE2 has no byte multiply-add: 16-bit products of each byte, the low
    // byte of each lane blended and shifted down, the high byte blended in
    // place, where the sum's high byte is the result.
    __m128i Four(__m128i a, __m128i b) const
    {
        const __m128i ka = _mm_set1_epi16(short(255u - k)), kb = _mm_set1_epi16(short(k));
        const __m128i low = _mm_set1_epi16(0x00FF);
        const __m128i evenSum = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, low), ka),
                                              _mm_mullo_epi16(_mm_and_si128(b, low), kb));
        const __m128i oddSum = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(a, 8), ka),
                                             _mm_mullo_epi16(_mm_srli_epi16(b, 8), kb));
        const __m128i mixed = _mm_or_si128(_mm_srli_epi16(evenSum, 8), _mm_andnot_si128(low, oddSum));
        return _mm_and_si128(mixed, _mm_set1_epi32(int(kRgbMask)));
    }
    // Unpack and pack both work within 128-bit lanes, so pixel order is kept.
    OMZ_TARGET_AVX2 __m256i Eight(__m256i a, __m256i b) const
    {
        const __m256i w = _mm256_set1_epi64x(int64_t(Weights())), bias = _mm256_set1_epi64x(int64_t(kBias));
        const __m256i flip = _mm256_set1_epi8(char(0x80));
        a = _mm256_xor_si256(a, flip);
        b = _mm256_xor_si256(b, flip);
        const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(w, _mm256_unpacklo_epi8(a, b)), bias);
        const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(w, _mm256_unpackhi_epi8(a, b)), bias);
        return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    }
#endif
};

// Cross-fade with weight 256 (the fade's end): (256 b - a) >> 8 clamped at 0,
// which is b, one lower where a is not zero; alpha 0.
struct MixFull {
    uint32_t operator()(uint32_t a, uint32_t b) const
    {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t ca = Channel(a, shift), cb = Channel(b, shift);
            out |= (ca != 0 && cb != 0 ? cb - 1 : cb) << shift;
        }
        return out;
    }
#ifdef OMZ_X86_SIMD
    __m128i Four(__m128i a, __m128i b) const
    {
        const __m128i lowered = _mm_subs_epu8(b, _mm_min_epu8(a, _mm_set1_epi8(1)));
        return _mm_and_si128(lowered, _mm_set1_epi32(int(kRgbMask)));
    }
    OMZ_TARGET_AVX2 __m256i Eight(__m256i a, __m256i b) const
    {
        const __m256i lowered = _mm256_subs_epu8(b, _mm256_min_epu8(a, _mm256_set1_epi8(1)));
        return _mm256_and_si256(lowered, _mm256_set1_epi32(int(kRgbMask)));
    }
#endif
};

// ---- Loops ----
// The rule is copied into a local, so the compiler knows the pixel stores
// cannot change it and keeps its constants in registers.

#ifdef OMZ_X86_SIMD
// Sixteen pixels a step (two independent vectors in flight), then eight;
// returns how many pixels were done.
template <class Rule>
OMZ_TARGET_AVX2 int64_t TransformEights(uint32_t* p, int64_t n, const Rule rule)
{
    using namespace omzsimd;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i x = Load8(p + i), y = Load8(p + i + 8);
        KeepInRegister(x);
        KeepInRegister(y);
        Store8(p + i, rule.Eight(x));
        Store8(p + i + 8, rule.Eight(y));
    }
    for (; i + 8 <= n; i += 8) {
        __m256i x = Load8(p + i);
        KeepInRegister(x);
        Store8(p + i, rule.Eight(x));
    }
    return i;
}

template <class Rule>
OMZ_TARGET_AVX2 int64_t CombineEights(uint32_t* out, const uint32_t* a, const uint32_t* b, int64_t n, const Rule rule)
{
    using namespace omzsimd;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a0 = Load8(a + i), b0 = Load8(b + i), a1 = Load8(a + i + 8), b1 = Load8(b + i + 8);
        Store8(out + i, rule.Eight(a0, b0));
        Store8(out + i + 8, rule.Eight(a1, b1));
    }
    for (; i + 8 <= n; i += 8)
        Store8(out + i, rule.Eight(Load8(a + i), Load8(b + i)));
    return i;
}
#endif

// p[i] = rule(p[i]) for every pixel.
template <class Rule>
void Transform(uint32_t* p, int64_t n, const Rule rule)
{
    int64_t i = 0;
#ifdef OMZ_X86_SIMD
    if (OMZ_CpuHasAvx2())
        i = TransformEights(p, n, rule);
    for (; i + 4 <= n; i += 4) {
        __m128i x = omzsimd::Load4(p + i);
        omzsimd::KeepInRegister(x);
        omzsimd::Store4(p + i, rule.Four(x));
    }
#endif
    for (; i < n; ++i)
        p[i] = rule(p[i]);
}

// out[i] = rule(a[i], b[i]) for every pixel; out may be a or b itself (each
// pixel is read before it is written), but must not partly overlap them.
template <class Rule>
void Combine(uint32_t* out, const uint32_t* a, const uint32_t* b, int64_t n, const Rule rule)
{
    int64_t i = 0;
#ifdef OMZ_X86_SIMD
    if (OMZ_CpuHasAvx2())
        i = CombineEights(out, a, b, n, rule);
    for (; i + 4 <= n; i += 4)
        omzsimd::Store4(out + i, rule.Four(omzsimd::Load4(a + i), omzsimd::Load4(b + i)));
#endif
    for (; i < n; ++i)
        out[i] = rule(a[i], b[i]);
}

} // namespace omzpoint
