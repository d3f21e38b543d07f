#pragma once
// Eight-pixel helpers the texture fillers and the dots share: the
// per-channel blend (target * (255 - a) + colour * a) >> 8 for blue, green
// and red (top byte 0), and groups of eight at the end of a row, whose
// lanes past the row are neither read nor written.
#include "foundation/OmzCpu.h"

#include <cstdint>

#ifdef OMZ_X86_SIMD
#include <immintrin.h>

namespace omz_lanes8 {

// a in 0..255 per 32-bit lane. Each channel's sum stays <= 65025, so it is
// exact in a 16-bit lane.
OMZ_TARGET_AVX2 inline __m256i Blend8(__m256i target, __m256i colour, __m256i a)
{
    const __m256i evenBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i a2 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    const __m256i ia2 = _mm256_sub_epi16(_mm256_set1_epi16(255), a2);
    const __m256i rb = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(target, evenBytes), ia2),
                         _mm256_mullo_epi16(_mm256_and_si256(colour, evenBytes), a2)),
        8);
    const __m256i ga = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(target, 8), evenBytes), ia2),
                         _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(colour, 8), evenBytes), a2)),
        8);
    return _mm256_or_si256(rb, _mm256_slli_epi32(_mm256_and_si256(ga, _mm256_set1_epi32(0xFF)), 8));
}

// All ones in lanes 0..count-1 (all eight when count >= 8).
OMZ_TARGET_AVX2 inline __m256i FirstLanes8(int count)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The pixels of a group of which the first count exist: all eight when
// count >= 8, else the lanes of inGroup (within the first count), the others
// reading as 0.
OMZ_TARGET_AVX2 inline __m256i LoadGroup8(const uint32_t* pixels, int count, __m256i inGroup)
{
    return count >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels))
                      : _mm256_maskload_epi32(reinterpret_cast<const int*>(pixels), inGroup);
}

// colour into the lanes of draw (within the group's count), target, as
// LoadGroup8 read it, into the others: all eight are written when count >= 8,
// else only the lanes of draw.
OMZ_TARGET_AVX2 inline void StoreGroup8(uint32_t* pixels, int count, __m256i target, __m256i colour, __m256i draw)
{
    if (count >= 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm256_blendv_epi8(target, colour, draw));
    else
        _mm256_maskstore_epi32(reinterpret_cast<int*>(pixels), draw, colour);
}

} // namespace omz_lanes8
#endif
