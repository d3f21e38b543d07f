#pragma once
// a * b + c rounded once, for the math functions. Where the processor has a
// fused multiply-add the C library's fma is one instruction; WebAssembly has
// none, and the C library there works it out with wide integers, slowly. The
// emulated form gives the same result from ordinary double operations: the
// product split exactly into two doubles (Veltkamp and Dekker), the sum of
// the three parts rounded once through an intermediate rounding to odd
// (Boldo and Melquiond). That holds while nothing overflows and the product's
// error term is a normal number, so other inputs go to the C library.
// Compile without contraction (-ffp-contract=off): each step must round.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace omz_fma {

// hi + lo == a exactly, hi with at most 26 significant bits.
inline void Split(double a, double& hi, double& lo)
{
    const double scaled = 134217729.0 * a; // 2^27 + 1
    hi = scaled - (scaled - a);
    lo = a - hi;
}

// p + e == a * b exactly (no overflow, e not below the normal range).
inline void ExactProduct(double a, double b, double& p, double& e)
{
    p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// s + e == a + b exactly.
inline void ExactSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

// a + b rounded to odd: exact sums as they are, the others to whichever of
// the two neighbours of the exact sum has an odd last bit.
inline double SumRoundedToOdd(double a, double b)
{
    double s, e;
    ExactSum(a, b, s, e);
    uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    if (e == 0.0 || (bits & 1u))
        return s;
    // s is the even neighbour (and not 0, as the sum is inexact): one step
    // towards the exact sum reaches the odd one.
    bits = ((s > 0.0) == (e > 0.0)) ? bits + 1 : bits - 1;
    std::memcpy(&s, &bits, sizeof s);
    return s;
}

inline double FmaEmulated(double a, double b, double c)
{
    const double kLarge = 0x1p900, kSmall = 0x1p-900;
    // NaNs and infinities fail the first test too.
    if (!(std::fabs(a) < kLarge && std::fabs(b) < kLarge && std::fabs(c) < kLarge))
        return std::fma(a, b, c);
    if (a == 0.0 || b == 0.0)
        return a * b + c; // exact product: one rounding, signed zeros as fma's
    double ph, pl;
    ExactProduct(a, b, ph, pl);
    if (std::fabs(ph) < kSmall || (c != 0.0 && std::fabs(c) < kSmall))
        return std::fma(a, b, c);
    double sh, sl;
    ExactSum(c, ph, sh, sl);
    return sh + SumRoundedToOdd(sl, pl);
}

} // namespace omz_fma

// The math functions' fused multiply-add: the instruction where there is
// one, else the emulation above (OMZ_FMA_EMULATED asks for it anywhere, to
// check it against the instruction).
inline double OMZ_Fma(double a, double b, double c)
{
#if defined(__wasm__) || defined(OMZ_FMA_EMULATED)
    return omz_fma::FmaEmulated(a, b, c);
#else
    return std::fma(a, b, c);
#endif
}
