#pragma once
// Unaligned loads and stores of four (SSE2) and eight (AVX2) pixels, shared
// by the pixel kernels.
#include <cstdint>

#include "foundation/OmzCpu.h"

#ifdef OMZ_X86_SIMD
#include <immintrin.h>

namespace omzsimd {

inline __m128i Load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
OMZ_TARGET_AVX2 inline __m256i Load8(const uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
OMZ_TARGET_AVX2 inline void Store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The compiler likes to fold a load into every instruction that uses the
// value, reading memory once per use; that multiplies the loads of
// memory-bound kernels. An empty asm pins the loaded value in a register.
inline void KeepInRegister(__m128i& v) { __asm__("" : "+x"(v)); }
OMZ_TARGET_AVX2 inline void KeepInRegister(__m256i& v) { __asm__("" : "+x"(v)); }

} // namespace omzsimd

#endif
