#pragma once
// The kernel's own sine, cosine and exponential. C libraries differ in the
// last bits of these functions, and a last bit can move a pixel, so every
// build of the kernel (native, WebAssembly) computes them here, with fused
// multiply-adds where glibc's x86-64 build with FMA uses them: the results
// equal that library's bit for bit (doubles: for |x| < 105414350; beyond,
// an exact reduction by 2 pi of our own). The arc functions follow glibc's
// float code, which has no fused multiply-adds.

float OMZ_Sinf(float x);
float OMZ_Cosf(float x);
float OMZ_Expf(float x);
float OMZ_Asinf(float x);
float OMZ_Atan2f(float y, float x);
double OMZ_Sin(double x);
double OMZ_Cos(double x);
