#pragma once
// Which optional vector instructions the processor running us has. Asked
// once; the answer selects between a pixel kernel's AVX2 and plain forms,
// which give identical results. Setting OMZ_NO_AVX2 in the environment
// forces the plain forms (tests and benchmarks compare both).
bool OMZ_CpuHasAvx2();

// Switches the AVX2 forms off (false) or back on (true, which only takes
// effect when the processor has AVX2 and OMZ_NO_AVX2 is not set), so that a
// test can run every kernel both ways in one program. Not for use while
// another thread draws.
void OMZ_CpuAllowAvx2(bool allow);

// OMZ_X86_SIMD: SSE2 intrinsics are always available. OMZ_TARGET_AVX2 marks
// a function compiled for AVX2; it may only run when OMZ_CpuHasAvx2().
#if defined(__x86_64__) && defined(__GNUC__)
#define OMZ_X86_SIMD 1
#define OMZ_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define OMZ_TARGET_AVX2
#endif
