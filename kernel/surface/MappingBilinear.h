#pragma once
// Bilinear sampling with 8-bit fractions and weights (255 - f) and f, shared
// by the public samplers and the triangle fillers' inner loops.
//
// Channel = (sum of w_ij * T_ij) >> 16 with w00 = (255-fx)(255-fy),
// w10 = fx(255-fy), w01 = (255-fx)fy, w11 = fx fy. The weights sum to 65025,
// so a uniform 255 samples as 253: that darkening is part of the look.
//
// The sum is computed separably, which is exact in integers:
//   (255-fy) * ((255-fx) T00 + fx T10) + fy * ((255-fx) T01 + fx T11)
// with the four channels side by side in one 64-bit word (16 bits each for
// the row blends, which stay <= 65025), then two channels per word (32 bits
// each) for the column blend, which stays below 2^24.
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace omz_mapping {

// 0xAARRGGBB -> lanes of 16 bits: B at 0, R at 16, G at 32, A at 48.
inline uint64_t SpreadChannels(uint32_t p)
{
    return uint64_t(p & 0x00FF00FFu) | (uint64_t(p & 0xFF00FF00u) << 24);
}

// Bilinear blend of the 2 x 2 block whose top-left texel is row[0], with the
// next row `stride` pixels further; fx, fy in 0..255. Returns 0xAARRGGBB.
inline uint32_t BlendBlockPortable(const uint32_t* row, int64_t stride, uint32_t fx, uint32_t fy)
{
    const uint64_t lanes = 0x0000FFFF0000FFFFull;
    const uint32_t gx = 255 - fx, gy = 255 - fy;
    const uint64_t top = SpreadChannels(row[0]) * gx + SpreadChannels(row[1]) * fx;
    const uint64_t bottom = SpreadChannels(row[stride]) * gx + SpreadChannels(row[stride + 1]) * fx;
    // B and G in the low word's 32-bit lanes, R and A in the high word's.
    const uint64_t bg = (top & lanes) * gy + (bottom & lanes) * fy;
    const uint64_t ra = ((top >> 16) & lanes) * gy + ((bottom >> 16) & lanes) * fy;
    return uint32_t(((bg >> 16) & 0xFFu) | ((bg >> 40) & 0xFF00u) | (ra & 0xFF0000u) | ((ra >> 24) & 0xFF000000u));
}

#ifdef __SSE2__
// The same with SSE2 pair multiply-adds. The row blends (<= 65025) are biased
// by -32768 to fit signed 16-bit lanes for the column blend; the bias
// contributes exactly -32768 * 255, added back before the shift.
inline uint32_t BlendBlock(const uint32_t* row, int64_t stride, uint32_t fx, uint32_t fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = _mm_set1_epi32(int((fx << 16) | (255 - fx)));
    const __m128i wy = _mm_set1_epi32(int((fy << 16) | (255 - fy)));
    // Bytes B0 B1 G0 G1 R0 R1 A0 A1 of the two texels of a row, widened to 16 bits.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[0])),
                                                            _mm_cvtsi32_si128(int(row[1]))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[stride])),
                                                               _mm_cvtsi32_si128(int(row[stride + 1]))), zero);
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i rows = _mm_packs_epi32(_mm_sub_epi32(_mm_madd_epi16(top, wx), bias),
                                         _mm_sub_epi32(_mm_madd_epi16(bottom, wx), bias));
    const __m128i pairs = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairs, wy), _mm_set1_epi32(32768 * 255));
    const __m128i channels = _mm_srli_epi32(sum, 16);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(channels, zero), zero)));
}
#else
inline uint32_t BlendBlock(const uint32_t* row, int64_t stride, uint32_t fx, uint32_t fy)
{
    return BlendBlockPortable(row, stride, fx, fy);
}
#endif

// Sample at 24.8 coordinates (x, y) of a w x h texture; 0 outside the usable
// area (negative coordinates, the last column, the last row).
inline uint32_t SampleBilinear(const uint32_t* pixels, int w, int h, int x, int y)
{
    if (x < 0 || y < 0)
        return 0;
    const int ix = x >> 8, iy = y >> 8;
    if (ix > w - 2 || iy > h - 2)
        return 0;
    return BlendBlock(pixels + int64_t(iy) * w + ix, w, uint32_t(x & 0xFF), uint32_t(y & 0xFF));
}

// Same, at 16.16 coordinates held in 64 bits, known to be >= 0.
inline uint32_t SampleBilinearFixed(const uint32_t* pixels, int w, int h, int64_t u, int64_t v)
{
    const int64_t ix = u >> 16, iy = v >> 16;
    if (ix > w - 2 || iy > h - 2)
        return 0;
    return BlendBlock(pixels + iy * w + ix, w, uint32_t(u >> 8) & 0xFFu, uint32_t(v >> 8) & 0xFFu);
}

} // namespace omz_mapping
