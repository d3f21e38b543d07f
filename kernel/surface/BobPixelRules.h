#pragma once
// Pixel rules of the bob family. Every bob is one placement (top-left,
// centred, or zoomed into a rectangle) combined with one skip test and one
// write rule; the members in SurfaceBobs.cpp and SurfaceBobZoom.cpp name their
// combination in a single line.
//
// Each rule has a plain form on one pixel and, on x86-64, forms on four
// pixels (SSE2, always present) and eight pixels (AVX2, used when the
// processor has it) that give exactly the same bits; the tests compare every
// member against a pixel-by-pixel model. The arithmetic is the one existing
// demos were drawn with, quirks included: the alpha blend divides by 256
// instead of 255 and the scaled channel keeps only bits 8-15 of the product.
#include <cstdint>

#include "foundation/OmzCpu.h"
#include "surface/VectorLoads.h"

#ifdef OMZ_X86_SIMD
#define OMZ_BOB_SIMD 1
#define OMZ_BOB_AVX2 OMZ_TARGET_AVX2
#endif

namespace omzbob {

inline uint32_t Red(uint32_t p) { return (p >> 16) & 0xFFu; }
inline uint32_t Green(uint32_t p) { return (p >> 8) & 0xFFu; }
inline uint32_t Blue(uint32_t p) { return p & 0xFFu; }
inline uint32_t Alpha(uint32_t p) { return p >> 24; }
// Packs three channels (each 0..255) with a zero alpha byte.
inline uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

inline uint32_t Min255(uint32_t c) { return c < 255u ? c : 255u; }
inline uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }
inline uint32_t SubClamped(uint32_t a, uint32_t b) { return a > b ? a - b : 0u; }

#ifdef OMZ_BOB_SIMD
// ---- Vector helpers: 4 pixels in an __m128i, 8 in an __m256i ----
inline __m128i RgbMask4() { return _mm_set1_epi32(0x00FFFFFF); }
OMZ_BOB_AVX2 inline __m256i RgbMask8() { return _mm256_set1_epi32(0x00FFFFFF); }

inline __m128i Select4(__m128i skip, __m128i kept, __m128i written)
{
    return _mm_or_si128(_mm_and_si128(skip, kept), _mm_andnot_si128(skip, written));
}
OMZ_BOB_AVX2 inline __m256i Select8(__m256i skip, __m256i kept, __m256i written)
{
    return _mm256_blendv_epi8(written, kept, skip);
}

// Channels widened to 16 bits. Bits 8-15 of channel * factor are the high
// byte of the product's low 16 bits, so a 16-bit multiply is exact.
inline __m128i ScaleHalf4(__m128i c16, __m128i factor16) { return _mm_srli_epi16(_mm_mullo_epi16(c16, factor16), 8); }
inline __m128i Scale4(__m128i s, uint32_t factor)
{
    const __m128i f = _mm_set1_epi16(short(factor)), zero = _mm_setzero_si128();
    return _mm_packus_epi16(ScaleHalf4(_mm_unpacklo_epi8(s, zero), f), ScaleHalf4(_mm_unpackhi_epi8(s, zero), f));
}
OMZ_BOB_AVX2 inline __m256i ScaleHalf8(__m256i c16, __m256i factor16)
{
    return _mm256_srli_epi16(_mm256_mullo_epi16(c16, factor16), 8);
}
// Unpack and pack both work within 128-bit lanes, so pixel order is kept.
OMZ_BOB_AVX2 inline __m256i Scale8(__m256i s, uint32_t factor)
{
    const __m256i f = _mm256_set1_epi16(short(factor)), zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(ScaleHalf8(_mm256_unpacklo_epi8(s, zero), f),
                               ScaleHalf8(_mm256_unpackhi_epi8(s, zero), f));
}
#define OMZ_BOB_VECTOR_FORMS(Body4, Body8)                                                                             \
    __m128i Four(__m128i d, __m128i s) const { Body4 }                                                                \
    OMZ_BOB_AVX2 __m256i Eight(__m256i d, __m256i s) const { Body8 }
#define OMZ_BOB_SKIP_FORMS(Body4, Body8)                                                                               \
    static __m128i Skips4(__m128i s) { Body4 }                                                                        \
    OMZ_BOB_AVX2 static __m256i Skips8(__m256i s) { Body8 }
#else
#define OMZ_BOB_VECTOR_FORMS(Body4, Body8)
#define OMZ_BOB_SKIP_FORMS(Body4, Body8)
#endif

// ---- Skip tests: a skipped source pixel leaves the target pixel unchanged ----
// (the vector forms give all ones in the lanes to skip)

// Near-black is transparent: red, green and blue all at most 10; alpha ignored.
struct SkipKey {
    static bool Skips(uint32_t s) { return (Red(s) <= 10u) & (Green(s) <= 10u) & (Blue(s) <= 10u); }
    OMZ_BOB_SKIP_FORMS(
        return _mm_cmpeq_epi32(_mm_and_si128(_mm_subs_epu8(s, _mm_set1_epi8(10)), RgbMask4()), _mm_setzero_si128());
        , return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_subs_epu8(s, _mm256_set1_epi8(10)), RgbMask8()),
                                    _mm256_setzero_si256());)
};
struct SkipZero {
    static bool Skips(uint32_t s) { return s == 0u; }
    OMZ_BOB_SKIP_FORMS(return _mm_cmpeq_epi32(s, _mm_setzero_si128());
                       , return _mm256_cmpeq_epi32(s, _mm256_setzero_si256());)
};
// Zero, or alpha byte 128 or more (the pixel read as a signed value is <= 0).
struct SkipNonPositive {
    static bool Skips(uint32_t s) { return uint32_t(s - 1u) >= 0x7FFFFFFFu; }
    OMZ_BOB_SKIP_FORMS(return _mm_cmpgt_epi32(_mm_set1_epi32(1), s);
                       , return _mm256_cmpgt_epi32(_mm256_set1_epi32(1), s);)
};
struct SkipNone {
    static bool Skips(uint32_t) { return false; }
    OMZ_BOB_SKIP_FORMS((void)s; return _mm_setzero_si128();, (void)s; return _mm256_setzero_si256();)
};

// ---- Write rules: new target pixel from the old one (d) and the source (s) ----
// Every rule but Replace writes a zero alpha byte.

// The level scales a channel in 1/256 units and only bits 8-15 of the product
// are kept, so levels wrap: bits 8-15 of c * level depend only on level mod
// 65536, which keeps the product within 32 bits for any int level.
struct Level {
    explicit Level(int level) : factor(uint32_t(level) & 0xFFFFu) {}
    uint32_t Scale(uint32_t c) const { return ((c * factor) >> 8) & 0xFFu; }
    uint32_t factor;
};

struct WriteReplace {
    uint32_t operator()(uint32_t, uint32_t s) const { return s; }
    OMZ_BOB_VECTOR_FORMS((void)d; return s;, (void)d; return s;)
};
struct WriteAdd {
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Min255(Red(d) + Red(s)), Min255(Green(d) + Green(s)), Min255(Blue(d) + Blue(s)));
    }
    OMZ_BOB_VECTOR_FORMS(return _mm_and_si128(_mm_adds_epu8(d, s), RgbMask4());
                         , return _mm256_and_si256(_mm256_adds_epu8(d, s), RgbMask8());)
};
struct WriteScale {
    Level level;
    uint32_t operator()(uint32_t, uint32_t s) const
    {
        return Rgb(level.Scale(Red(s)), level.Scale(Green(s)), level.Scale(Blue(s)));
    }
    OMZ_BOB_VECTOR_FORMS((void)d; return _mm_and_si128(Scale4(s, level.factor), RgbMask4());
                         , (void)d; return _mm256_and_si256(Scale8(s, level.factor), RgbMask8());)
};
struct WriteAddScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Min255(Red(d) + level.Scale(Red(s))), Min255(Green(d) + level.Scale(Green(s))),
                   Min255(Blue(d) + level.Scale(Blue(s))));
    }
    OMZ_BOB_VECTOR_FORMS(return _mm_and_si128(_mm_adds_epu8(d, Scale4(s, level.factor)), RgbMask4());
                         , return _mm256_and_si256(_mm256_adds_epu8(d, Scale8(s, level.factor)), RgbMask8());)
};
struct WriteSubScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(SubClamped(Red(d), level.Scale(Red(s))), SubClamped(Green(d), level.Scale(Green(s))),
                   SubClamped(Blue(d), level.Scale(Blue(s))));
    }
    OMZ_BOB_VECTOR_FORMS(return _mm_and_si128(_mm_subs_epu8(d, Scale4(s, level.factor)), RgbMask4());
                         , return _mm256_and_si256(_mm256_subs_epu8(d, Scale8(s, level.factor)), RgbMask8());)
};
// Lighten: keeps the brighter of the target and the scaled source per channel.
struct WriteIncScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Max(Red(d), level.Scale(Red(s))), Max(Green(d), level.Scale(Green(s))),
                   Max(Blue(d), level.Scale(Blue(s))));
    }
    OMZ_BOB_VECTOR_FORMS(return _mm_and_si128(_mm_max_epu8(d, Scale4(s, level.factor)), RgbMask4());
                         , return _mm256_and_si256(_mm256_max_epu8(d, Scale8(s, level.factor)), RgbMask8());)
};
// Source alpha a: (s * a + d * (255 - a)) >> 8 per channel. A transparent
// source still darkens the target by 255/256. In 16-bit lanes the sum is at
// most 255 * 255, so it never overflows.
struct WriteAlpha {
    static uint32_t Mix(uint32_t sc, uint32_t dc, uint32_t a) { return (sc * a + dc * (255u - a)) >> 8; }
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        const uint32_t a = Alpha(s);
        return Rgb(Mix(Red(s), Red(d), a), Mix(Green(s), Green(d), a), Mix(Blue(s), Blue(d), a));
    }
#ifdef OMZ_BOB_SIMD
    static __m128i MixHalf4(__m128i d16, __m128i s16)
    {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), a);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, inverse)), 8);
    }
    OMZ_BOB_AVX2 static __m256i MixHalf8(__m256i d16, __m256i s16)
    {
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s16, a), _mm256_mullo_epi16(d16, inverse)), 8);
    }
    OMZ_BOB_VECTOR_FORMS(
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = MixHalf4(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
        const __m128i hi = MixHalf4(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
        return _mm_and_si128(_mm_packus_epi16(lo, hi), RgbMask4());
        , const __m256i zero = _mm256_setzero_si256();
        const __m256i lo = MixHalf8(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero));
        const __m256i hi = MixHalf8(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero));
        return _mm256_and_si256(_mm256_packus_epi16(lo, hi), RgbMask8());)
#endif
};

// ---- One member's rule: the skip test decides, the write rule computes ----
template <class Skip, class Write>
struct Rule {
    Write write;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        const uint32_t written = write(d, s);
        return Skip::Skips(s) ? d : written;
    }
    OMZ_BOB_VECTOR_FORMS(return Select4(Skip::Skips4(s), d, write.Four(d, s));
                         , return Select8(Skip::Skips8(s), d, write.Eight(d, s));)
};

#ifdef OMZ_BOB_SIMD
// Adding a zero source changes nothing but the alpha byte, so the zero test
// only decides whether alpha is kept or cleared.
template <>
inline __m128i Rule<SkipZero, WriteAdd>::Four(__m128i d, __m128i s) const
{
    return _mm_and_si128(_mm_adds_epu8(d, s), _mm_or_si128(SkipZero::Skips4(s), RgbMask4()));
}
template <>
OMZ_BOB_AVX2 inline __m256i Rule<SkipZero, WriteAdd>::Eight(__m256i d, __m256i s) const
{
    return _mm256_and_si256(_mm256_adds_epu8(d, s), _mm256_or_si256(SkipZero::Skips8(s), RgbMask8()));
}

using omzsimd::KeepInRegister;

// Eight pixels at a time while at least eight remain; returns how many were
// done.
template <class R>
OMZ_BOB_AVX2 int64_t BlendEight(uint32_t* d, const uint32_t* s, int64_t n, const R& rule)
{
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = omzsimd::Load8(d + i);
        __m256i sv = omzsimd::Load8(s + i);
        KeepInRegister(sv);
        omzsimd::Store8(d + i, rule.Eight(dv, sv));
    }
    return i;
}

// Replacing needs the target only where a source pixel is skipped: groups
// without one are stored without reading it. Four groups share one test
// for a skipped pixel, which is rare in most pictures.
template <class Skip>
OMZ_BOB_AVX2 inline void ReplaceGroup(uint32_t* d, __m256i sv, __m256i skipped)
{
    if (_mm256_testz_si256(skipped, skipped))
        omzsimd::Store8(d, sv);
    else
        omzsimd::Store8(d, Select8(skipped, omzsimd::Load8(d), sv));
}

template <class Skip>
OMZ_BOB_AVX2 int64_t BlendEight(uint32_t* d, const uint32_t* s, int64_t n, const Rule<Skip, WriteReplace>&)
{
    int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i s0 = omzsimd::Load8(s + i), s1 = omzsimd::Load8(s + i + 8);
        __m256i s2 = omzsimd::Load8(s + i + 16), s3 = omzsimd::Load8(s + i + 24);
        KeepInRegister(s0);
        KeepInRegister(s1);
        KeepInRegister(s2);
        KeepInRegister(s3);
        const __m256i k0 = Skip::Skips8(s0), k1 = Skip::Skips8(s1), k2 = Skip::Skips8(s2), k3 = Skip::Skips8(s3);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(k0, k1), _mm256_or_si256(k2, k3));
        if (_mm256_testz_si256(any, any)) {
            omzsimd::Store8(d + i, s0);
            omzsimd::Store8(d + i + 8, s1);
            omzsimd::Store8(d + i + 16, s2);
            omzsimd::Store8(d + i + 24, s3);
        } else {
            ReplaceGroup<Skip>(d + i, s0, k0);
            ReplaceGroup<Skip>(d + i + 8, s1, k1);
            ReplaceGroup<Skip>(d + i + 16, s2, k2);
            ReplaceGroup<Skip>(d + i + 24, s3, k3);
        }
    }
    for (; i + 8 <= n; i += 8) {
        __m256i sv = omzsimd::Load8(s + i);
        KeepInRegister(sv);
        ReplaceGroup<Skip>(d + i, sv, Skip::Skips8(sv));
    }
    return i;
}

template <class R>
void FourAt(uint32_t* d, const uint32_t* s, const R& rule)
{
    const __m128i dv = omzsimd::Load4(d);
    __m128i sv = omzsimd::Load4(s);
    KeepInRegister(sv);
    omzsimd::Store4(d, rule.Four(dv, sv));
}
#endif

// True when two pixel arrays overlap (normally: a surface drawn onto itself).
// Such draws go pixel by pixel in drawing order, since a pixel written may be
// read again later.
inline bool SharesPixels(const uint32_t* a, int64_t countA, const uint32_t* b, int64_t countB)
{
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    return a0 < b0 + uintptr_t(countB) * sizeof(uint32_t) && b0 < a0 + uintptr_t(countA) * sizeof(uint32_t);
}

template <class Skip, class Write>
Rule<Skip, Write> MakeRule(Write write)
{
    return Rule<Skip, Write>{write};
}

// How a draw goes along its rows, chosen once per call: the AVX2 forms when
// the processor has them, else the SSE2 ones; pixel by pixel for arrays that
// overlap (a surface drawn onto itself may read a pixel it has just written).
enum class RowPath { InOrder, Sse2, Avx2 };

inline RowPath ChooseRowPath(bool overlapping)
{
#ifdef OMZ_BOB_SIMD
    if (!overlapping)
        return OMZ_CpuHasAvx2() ? RowPath::Avx2 : RowPath::Sse2;
#else
    (void)overlapping;
#endif
    return RowPath::InOrder;
}

// Applies a rule along a row: d[i] = rule(d[i], s[i]) in memory order. Wide
// forms first where the path allows, then one pixel at a time.
template <class R>
void BlendRow(uint32_t* d, const uint32_t* s, int64_t n, const R& rule, RowPath path)
{
    int64_t i = 0;
#ifdef OMZ_BOB_SIMD
    if (path == RowPath::Avx2) {
        // Reach a 32-byte aligned target first, so the wide stores never
        // straddle two cache lines.
        for (; i < n && (reinterpret_cast<uintptr_t>(d + i) & 31u) != 0; ++i) {
            if ((reinterpret_cast<uintptr_t>(d + i) & 15u) == 0 && i + 4 <= n)
                break;
            d[i] = rule(d[i], s[i]);
        }
        if (i + 4 <= n && (reinterpret_cast<uintptr_t>(d + i) & 31u) != 0) {
            FourAt(d + i, s + i, rule);
            i += 4;
        }
        i += BlendEight(d + i, s + i, n - i, rule);
    }
    if (path != RowPath::InOrder)
        for (; i + 4 <= n; i += 4)
            FourAt(d + i, s + i, rule);
#else
    (void)path;
#endif
    for (; i < n; ++i)
        d[i] = rule(d[i], s[i]);
}

} // namespace omzbob
