#pragma once
// Pixel rules of the bob family. Every bob is one placement (top-left,
// centred, or zoomed into a rectangle) combined with one skip test and one
// write rule; the members in SurfaceBobs.cpp and SurfaceBobZoom.cpp name their
// combination in a single line.
//
// Each rule has a plain form on one pixel and, where SSE2 is available, a
// form on four pixels at once that gives exactly the same bits (the tests
// compare both against a pixel-by-pixel model). They are the exact arithmetic
// existing demos were drawn with, quirks included: the alpha blend divides by
// 256 instead of 255 and the scaled channel keeps only bits 8-15 of the
// product.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define OMZ_BOB_SSE2 1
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

#ifdef OMZ_BOB_SSE2
// Four pixels in one register; lanes of 16 bits hold one channel each after
// widening.
inline __m128i RgbMask4() { return _mm_set1_epi32(0x00FFFFFF); }
inline __m128i Select4(__m128i skip, __m128i kept, __m128i written)
{
    return _mm_or_si128(_mm_and_si128(skip, kept), _mm_andnot_si128(skip, written));
}
// Bits 8-15 of channel * factor are the high byte of the product's low 16
// bits, so a 16-bit multiply gives the scaled channel exactly.
inline __m128i ScaleHalf4(__m128i channels16, __m128i factor16)
{
    return _mm_srli_epi16(_mm_mullo_epi16(channels16, factor16), 8);
}
inline __m128i Scale4(__m128i s, __m128i factor16)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(ScaleHalf4(_mm_unpacklo_epi8(s, zero), factor16),
                            ScaleHalf4(_mm_unpackhi_epi8(s, zero), factor16));
}
#endif

// ---- Skip tests: a skipped source pixel leaves the target pixel unchanged ----

// The four-pixel forms return all ones in the lanes to skip.

// Near-black is transparent: red, green and blue all at most 10; alpha ignored.
struct SkipKey {
    static bool Skips(uint32_t s) { return (Red(s) <= 10u) & (Green(s) <= 10u) & (Blue(s) <= 10u); }
#ifdef OMZ_BOB_SSE2
    static __m128i Skips4(__m128i s)
    {
        const __m128i above = _mm_and_si128(_mm_subs_epu8(s, _mm_set1_epi8(10)), RgbMask4());
        return _mm_cmpeq_epi32(above, _mm_setzero_si128());
    }
#endif
};
struct SkipZero {
    static bool Skips(uint32_t s) { return s == 0u; }
#ifdef OMZ_BOB_SSE2
    static __m128i Skips4(__m128i s) { return _mm_cmpeq_epi32(s, _mm_setzero_si128()); }
#endif
};
// Zero, or alpha byte 128 or more (the pixel read as a signed value is <= 0).
struct SkipNonPositive {
    static bool Skips(uint32_t s) { return uint32_t(s - 1u) >= 0x7FFFFFFFu; }
#ifdef OMZ_BOB_SSE2
    static __m128i Skips4(__m128i s) { return _mm_cmpgt_epi32(_mm_set1_epi32(1), s); }
#endif
};
struct SkipNone {
    static bool Skips(uint32_t) { return false; }
#ifdef OMZ_BOB_SSE2
    static __m128i Skips4(__m128i) { return _mm_setzero_si128(); }
#endif
};

// ---- Write rules: new target pixel from the old one (d) and the source (s) ----

// The level scales a channel in 1/256 units and only bits 8-15 of the product
// are kept, so levels wrap: bits 8-15 of c * level depend only on level mod
// 65536, which keeps the product within 32 bits for any int level.
struct Level {
    explicit Level(int level) : factor(uint32_t(level) & 0xFFFFu) {}
    uint32_t Scale(uint32_t c) const { return ((c * factor) >> 8) & 0xFFu; }
#ifdef OMZ_BOB_SSE2
    __m128i Scale4(__m128i s) const { return omzbob::Scale4(s, _mm_set1_epi16(short(factor))); }
#endif
    uint32_t factor;
};

struct WriteReplace {
    uint32_t operator()(uint32_t, uint32_t s) const { return s; }
#ifdef OMZ_BOB_SSE2
    __m128i Four(__m128i, __m128i s) const { return s; }
#endif
};
struct WriteAdd {
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Min255(Red(d) + Red(s)), Min255(Green(d) + Green(s)), Min255(Blue(d) + Blue(s)));
    }
#ifdef OMZ_BOB_SSE2
    __m128i Four(__m128i d, __m128i s) const { return _mm_and_si128(_mm_adds_epu8(d, s), RgbMask4()); }
#endif
};
struct WriteScale {
    Level level;
    uint32_t operator()(uint32_t, uint32_t s) const
    {
        return Rgb(level.Scale(Red(s)), level.Scale(Green(s)), level.Scale(Blue(s)));
    }
#ifdef OMZ_BOB_SSE2
    __m128i Four(__m128i, __m128i s) const { return _mm_and_si128(level.Scale4(s), RgbMask4()); }
#endif
};
struct WriteAddScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Min255(Red(d) + level.Scale(Red(s))), Min255(Green(d) + level.Scale(Green(s))),
                   Min255(Blue(d) + level.Scale(Blue(s))));
    }
#ifdef OMZ_BOB_SSE2
    __m128i Four(__m128i d, __m128i s) const
    {
        return _mm_and_si128(_mm_adds_epu8(d, level.Scale4(s)), RgbMask4());
    }
#endif
};
struct WriteSubScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(SubClamped(Red(d), level.Scale(Red(s))), SubClamped(Green(d), level.Scale(Green(s))),
                   SubClamped(Blue(d), level.Scale(Blue(s))));
    }
#ifdef OMZ_BOB_SSE2
    __m128i Four(__m128i d, __m128i s) const
    {
        return _mm_and_si128(_mm_subs_epu8(d, level.Scale4(s)), RgbMask4());
    }
#endif
};
// Lighten: keeps the brighter of the target and the scaled source per channel.
struct WriteIncScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Max(Red(d), level.Scale(Red(s))), Max(Green(d), level.Scale(Green(s))),
                   Max(Blue(d), level.Scale(Blue(s))));
    }
#ifdef OMZ_BOB_SSE2
    __m128i Four(__m128i d, __m128i s) const { return _mm_and_si128(_mm_max_epu8(d, level.Scale4(s)), RgbMask4()); }
#endif
};
// Source alpha a: (s * a + d * (255 - a)) >> 8 per channel. A transparent
// source still darkens the target by 255/256.
struct WriteAlpha {
    static uint32_t Mix(uint32_t sc, uint32_t dc, uint32_t a) { return (sc * a + dc * (255u - a)) >> 8; }
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        const uint32_t a = Alpha(s);
        return Rgb(Mix(Red(s), Red(d), a), Mix(Green(s), Green(d), a), Mix(Blue(s), Blue(d), a));
    }
#ifdef OMZ_BOB_SSE2
    // Two pixels widened to 16-bit channels. s * a + d * (255 - a) is at most
    // 255 * 255, so it fits an unsigned 16-bit lane exactly.
    static __m128i MixHalf4(__m128i d16, __m128i s16)
    {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), a);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, inverse)), 8);
    }
    __m128i Four(__m128i d, __m128i s) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = MixHalf4(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
        const __m128i hi = MixHalf4(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
        return _mm_and_si128(_mm_packus_epi16(lo, hi), RgbMask4());
    }
#endif
};

// One member's rule: the skip test decides, the write rule computes.
template <class Skip, class Write>
struct Rule {
    Write write;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        const uint32_t written = write(d, s);
        return Skip::Skips(s) ? d : written;
    }
#ifdef OMZ_BOB_SSE2
    __m128i Four(__m128i d, __m128i s) const { return Select4(Skip::Skips4(s), d, write.Four(d, s)); }
#endif
};

#ifdef OMZ_BOB_SSE2
// Adding a zero source changes nothing but the alpha byte, so the zero test
// only has to decide whether alpha is kept or cleared.
template <>
inline __m128i Rule<SkipZero, WriteAdd>::Four(__m128i d, __m128i s) const
{
    const __m128i kept = _mm_or_si128(SkipZero::Skips4(s), RgbMask4());
    return _mm_and_si128(_mm_adds_epu8(d, s), kept);
}
#endif

template <class Skip, class Write>
Rule<Skip, Write> MakeRule(Write write)
{
    return Rule<Skip, Write>{write};
}

// Applies a rule along a row: d[i] = rule(d[i], s[i]) in memory order. Four
// pixels at a time where possible, then one by one; the vector path is only
// for rows that do not overlap (a surface drawn onto itself may read a pixel
// it has just written).
template <class R>
void BlendRow(uint32_t* d, const uint32_t* s, int64_t n, R rule, bool overlapping)
{
    int64_t i = 0;
#ifdef OMZ_BOB_SSE2
    if (!overlapping) {
        for (; i + 8 <= n; i += 8) {
            const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 4));
            const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), rule.Four(d0, s0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), rule.Four(d1, s1));
        }
        for (; i + 4 <= n; i += 4) {
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), rule.Four(dv, sv));
        }
    }
#else
    (void)overlapping;
#endif
    for (; i < n; ++i)
        d[i] = rule(d[i], s[i]);
}

} // namespace omzbob
