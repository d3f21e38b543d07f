/*
 * Computes sine, cosine, exponential, arc sine and two-argument arc tangent from constant tables
 * and polynomials, in a fixed order of operations on which the last bit of each result depends.
 * The entry points read the argument's bits as an integer to sort it by magnitude, settle tiny,
 * infinite and NaN inputs directly, and bring the rest to a short interval where a polynomial is
 * accurate. Float sine and cosine share one routine and differ by a phase of one quadrant; the
 * double pair shares a reduction and two kernels near zero. No mutable state is kept here, so
 * calls need no order.
 */
#include "foundation/OmzMath.h"
#include "foundation/OmzFma.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Copying the bytes is the defined way to see a float's bits; a pointer cast would break the
// aliasing rules. With the sign bit masked off, these integers sort like the magnitudes, infinity
// above the finite values and NaN above infinity, and the range tests below rely on that.
inline uint32_t BitsOf(float x)
{
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline uint64_t BitsOf(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline double DoubleOf(uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Exponent and top mantissa bits of |x|, enough to sort inputs by range.
inline uint32_t AbsTop12(float x)
{
    // Keeps 8 exponent and 3 mantissa bits, so a limit is exact only if its lower 20 bits are
    // zero: 120 is 0x42f00000 and gives 0x42f, but pi/4 is 0x3f490fdb and gives 0x3f4, which puts
    // that limit at 0.75.
    return (BitsOf(x) >> 20) & 0x7ff;
}

// A fused step rounds once, after the addition. Writing a call out as a * b + c, or fusing a
// product that is written out plainly elsewhere, can change the last bit of a result.
inline double Fma(double a, double b, double c)
{
    return OMZ_Fma(a, b, c);
}

// ---- float sine and cosine: a polynomial in double on [-pi/4, pi/4] ----

// Coefficients of the sine and cosine polynomials; the second set gives
// -cos so that quadrants 2 and 3 need no extra negation.
struct SinCosfPoly {
    double c0, c1, c2, c3, c4;
    double s1, s2, s3;
};
constexpr SinCosfPoly kSinCosfPoly[2] = {
    {0x1p0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5, -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16,
     -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13},
    {-0x1p0, 0x1.ffffffd0c621cp-2, -0x1.55553e1068f19p-5, 0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16,
     -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13},
};
// Indexed by quadrant and multiplied into the reduced argument. It affects sine terms only,
// because the cosine branch uses just the square: sine needs the minus in quadrant 2, cosine needs
// it in quadrant 1.
constexpr double kQuadrantSign[4] = {1.0, -1.0, -1.0, 1.0};
constexpr double kPiOver4 = 0x1.921FB54442D18p-1;
constexpr double kPiOver2 = 0x1.921FB54442D18p0;
constexpr double kTwoOverPiScaled = 0x1.45F306DC9C883p+23; // 2/pi * 2^24
// Turns a 64-bit fraction of a full turn into radians: 2^64 units are 2 pi, so 2^62 units are one
// quadrant.
constexpr double kTwoPiOver2e64 = 0x1.921FB54442D18p-62;

// 4/pi to 192 bits, each entry 8 bits further along so that any 96-bit
// window is three aligned words 4 entries apart.
constexpr uint32_t kFourOverPiBits[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041,
};

// Sine of x (x2 = x * x) for even n, the polynomial's cosine for odd n.
inline float SinCosfPolynomial(double x, double x2, const SinCosfPoly& p, int n)
{
    if ((n & 1) == 0) {
        const double x3 = x * x2;
        const double tail = Fma(x2, p.s3, p.s2);
        // Holds x^5, so the tail s2 + s3 * x2 supplies the terms in x^5 and x^7. The large terms x
        // + s1 * x^3 are formed separately and the tail is added last.
        const double x7 = x3 * x2;
        const double s = Fma(x3, p.s1, x);
        return float(Fma(x7, tail, s));
    }
    const double x4 = x2 * x2;
    const double tail = Fma(x2, p.c4, p.c3);
    const double head = Fma(x2, p.c1, p.c0);
    const double x6 = x4 * x2;
    const double c = Fma(x4, p.c2, head);
    return float(Fma(x6, tail, c));
}

// |x| < 120: one multiply-subtract by pi/2 (the quadrant lands in bits
// 24..31 of the scaled product, which rounds negative values correctly).
inline double ReduceSmall(double x, int& quadrant)
{
    // With |x| below 120 the product stays under about 76.4 * 2^24, which fits the int32_t
    // conversion in the next step. A product of 128 * 2^24 or more would overflow it.
    const double r = x * kTwoOverPiScaled;
    // Adding half a quadrant before the arithmetic shift rounds to nearest. For x = 3 the scaled
    // value is 1.91 quadrants, 2.41 after the addition, so the quadrant is 2 and the remainder is
    // 3 - pi = -0.1416.
    quadrant = (int32_t(r) + 0x800000) >> 24;
    return Fma(-double(quadrant), kPiOver2, x);
}

// Any finite |x| >= 2: the exact fixed-point remainder of x * 4/pi.
inline double ReduceLarge(uint32_t bits, int& quadrant)
{
    // The upper exponent bits choose the window in steps of 8 bits and the lower three become the
    // shift. The index is at most 15, so window[8] reaches at most entry 23, the last one.
    const uint32_t* window = &kFourOverPiBits[(bits >> 26) & 15];
    const int shift = (bits >> 23) & 7;
    // Restores the implicit leading one and drops the sign, so the reduction works on |x|; the
    // caller accounts for negative input through the quadrant.
    uint32_t mantissa = ((bits & 0xffffff) | 0x800000) << shift;
    // The product is cut to 32 bits on purpose: what overflows is a whole number of turns and does
    // not change the sine or cosine.
    uint64_t r0 = uint64_t(uint32_t(mantissa * window[0]));
    const uint64_t r1 = uint64_t(mantissa) * window[4];
    const uint64_t r2 = uint64_t(mantissa) * window[8];
    r0 = (r2 >> 32) | (r0 << 32);
    r0 += r1;
    // The top two bits of r0 count quadrants, and adding half a quadrant rounds to the nearest.
    // For 200, r0 stands for 3.324 quadrants, so n is 3 and 0.324 quadrants, about 0.509 radians,
    // remain. Near a full turn the sum wraps and n becomes 0.
    const uint64_t n = (r0 + (1ULL << 61)) >> 62;
    r0 -= n << 62;
    quadrant = int(n);
    // The signed reading is what makes remainders below the nearest quadrant negative, including
    // the wrapped case, where r0 lies just under 2^64.
    return double(int64_t(r0)) * kTwoPiOver2e64;
}

// The sine (cosine: phase 1) of y.
float SinCosf(float y, int phase)
{
    double x = y;
    const uint32_t top = AbsTop12(y);
    if (top < AbsTop12(float(kPiOver4))) {
        // Below 2^-12 the next series term is too small to matter in a float, and returning y
        // itself keeps the sign of zero.
        if (top < AbsTop12(0x1p-12f))
            return phase ? 1.0f : y;
        return SinCosfPolynomial(x, x * x, kSinCosfPoly[0], phase);
    }
    // n selects sine or cosine polynomial and q selects the signs. They differ only for negative
    // input to ReduceLarge.
    int n;
    int q;
    if (top < AbsTop12(120.0f)) {
        x = ReduceSmall(x, n);
        q = n;
    } else if (top < AbsTop12(INFINITY)) {
        x = ReduceLarge(BitsOf(y), n);
        // Since n was found for |y|, one more quadrant in the sign lookup alone makes up for a
        // negative y. With n = 0 the sine gets factor -1 and is negated, while the cosine still
        // uses the positive set and stays as it is.
        q = n + int(BitsOf(y) >> 31);
    } else {
        return y - y; // NaN for infinities and NaN
    }
    const double s = kQuadrantSign[q & 3];
    const SinCosfPoly& p = kSinCosfPoly[(q & 2) ? 1 : 0];
    // Phase 1 flips the parity of n and so swaps the polynomials, while the signs still come from
    // q. For y = 3, n is 2: sine evaluates the sine branch at +0.1416 and gives 0.1411, cosine
    // takes the negated cosine set and gives -0.98999.
    return SinCosfPolynomial(x * s, x * x, p, n ^ phase);
}

// ---- float exponential: 2^(k/32) from a table times a cubic ----

// Bits of 2^(i/32) less i << 47, so that adding k << 47 scales by 2^(k/32).
constexpr uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
constexpr double kInvLn2Scaled = 0x1.71547652b82fep+0 * 32;
// Adding 1.5 * 2^52 leaves no fraction bits, so the sum is rounded to an integer whose two's
// complement sits in the low mantissa bits, negative values included. This needs the
// round-to-nearest mode.
constexpr double kRoundShift = 0x1.8p+52;
// The divisions by powers of 32 let the cubic take r in table steps, from -0.5 to 0.5, instead of
// as a power of two.
constexpr double kExpPoly[3] = {0x1.c6af84b912394p-5 / 32 / 32 / 32, 0x1.ebfce50fac4f3p-3 / 32 / 32,
                                0x1.62e42ff0c52d6p-1 / 32};


// ---- float arc sine and arc tangent, all in float ----

inline float FloatOf(uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

constexpr float kAsinP[5] = {1.666675248e-1f, 7.495297643e-2f, 4.547037598e-2f, 2.417951451e-2f, 4.216630880e-2f};
// The float nearest pi/2 lies slightly above it, hence the negative low part. Adding the low part
// to small terms before the high part comes in keeps bits that a single float constant would lose.
constexpr float kHalfPiHighF = 1.57079637050628662109375f;
constexpr float kHalfPiLowF = -4.37113900018624283e-8f;
constexpr float kQuarterPiHighF = 0.785398185253143310546875f;

// Gives (asin(x) - x) / x for t = x * x, so callers form x + x * result and the dominant term x is
// not rounded inside the polynomial.
inline float AsinPolynomial(float t)
{
    return t * (kAsinP[0] + t * (kAsinP[1] + t * (kAsinP[2] + t * (kAsinP[3] + t * kAsinP[4]))));
}

// atan of the reference points 0.5, 1, 1.5 and infinity, high and low parts.
constexpr float kAtanHigh[4] = {4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f};
constexpr float kAtanLow[4] = {5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f};
constexpr float kAtanT[11] = {3.3333334327e-01f,  -2.0000000298e-01f, 1.4285714924e-01f, -1.1111110449e-01f,
                              9.0908870101e-02f,  -7.6918758452e-02f, 6.6610731184e-02f, -5.8335702866e-02f,
                              4.9768779427e-02f,  -3.6531571299e-02f, 1.6285819933e-02f};

// Uses atan(x) = atan(c) + atan((x - c) / (1 + c * x)) with c one of the reference points. For x =
// 2, c is 1.5 and the new argument is 0.5 / 4 = 0.125, so the result is 0.98279 + 0.12435 =
// 1.10715.
float Atanf(float x)
{
    const int32_t hx = int32_t(BitsOf(x));
    const int32_t ix = hx & 0x7fffffff;
    int id;
    if (ix >= 0x4c000000) { // |x| >= 2^25
        if (ix > 0x7f800000)
            return x + x;
        return hx > 0 ? kAtanHigh[3] + kAtanLow[3] : -kAtanHigh[3] - kAtanLow[3];
    }
    if (ix < 0x3ee00000) { // |x| < 0.4375
        if (ix < 0x31000000)
            return x;
        // Marks the range without a reference point. Here x keeps its sign and the odd polynomial
        // carries it to the result; the other ranges work on |x| and restore the sign from hx at
        // the end.
        id = -1;
    } else {
        x = std::fabs(x);
        if (ix < 0x3f980000) {
            if (ix < 0x3f300000) {
                id = 0;
                x = (2.0f * x - 1.0f) / (2.0f + x);
            } else {
                id = 1;
                x = (x - 1.0f) / (x + 1.0f);
            }
        } else if (ix < 0x401c0000) {
            id = 2;
            x = (x - 1.5f) / (1.0f + 1.5f * x);
        } else {
            id = 3;
            x = -1.0f / x;
        }
    }
    const float z = x * x;
    const float w = z * z;
    // Odd and even coefficients are summed in two separate chains in w = x^4. Merging them into
    // one chain would round differently.
    const float s1 = z * (kAtanT[0] + w * (kAtanT[2] + w * (kAtanT[4] + w * (kAtanT[6] + w * (kAtanT[8] + w * kAtanT[10])))));
    const float s2 = w * (kAtanT[1] + w * (kAtanT[3] + w * (kAtanT[5] + w * (kAtanT[7] + w * kAtanT[9]))));
    if (id < 0)
        return x - x * (s1 + s2);
    // The small terms are combined with the low part first and the large high part comes last, so
    // the low part is not lost.
    const float r = kAtanHigh[id] - ((x * (s1 + s2) - kAtanLow[id]) - x);
    return hx < 0 ? -r : r;
}

// ---- double sine and cosine: a table of sin and cos at i/128 ----

// sin(i/128) and cos(i/128), each as a double and the rest of its value.
struct SinCosEntry {
    double sin, sinRest, cos, cosRest;
};
// The last index is 109 because arguments stay below 0.85546875, which is 109.5 / 128 and so the
// point where rounding would move to entry 110. Raising kTopNear requires a longer table.
constexpr SinCosEntry kSinCosTable[110] = {
    {0x0p+0, 0x0p+0, 0x1p+0, 0x0p+0},
    {0x1.fffeaaaaeeeefp-8, -0x1.e45e2ec67b77cp-62, 0x1.fffc000155552p-1, 0x1.f4a01a0196daep-55},
    {0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63, 0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55},
    {0x1.7ff7001033255p-6, 0x1.efe2b51527336p-64, 0x1.ffdc006bff7e6p-1, 0x1.ae6dae86977bdp-55},
    {0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60, 0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55},
    {0x1.3feb2b12d45d5p-5, 0x1.4ec54203d1c11p-60, 0x1.ff9c03414a7bap-1, 0x1.991f4be6c59bfp-57},
    {0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59, 0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56},
    {0x1.bfc6d78586dacp-5, 0x1.8e4fd03dbf236p-62, 0x1.ff3c0c8103a31p-1, 0x1.4856dbddc0e66p-56},
    {0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59, 0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55},
    {0x1.1fc343d808befp-4, -0x1.f3d32e6f3be4fp-58, 0x1.febc222a8ef9fp-1, 0x1.7934934f54c77p-58},
    {0x1.3facb12d1755bp-4, -0x1.921915299468bp-58, 0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f96p-57},
    {0x1.5f911fd10b737p-4, -0x1.0184f02be9102p-58, 0x1.fe1c4c3c873ebp-1, -0x1.5a9c9057c4a02p-60},
    {0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60, 0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55},
    {0x1.9f4902d55d1f9p-4, 0x1.2696d7eac1dc1p-58, 0x1.fd5c94b43ep-1, -0x1.2e768cb4f92f9p-57},
    {0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58, 0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57},
    {0x1.dee6f16c1cce6p-4, -0x1.50f8e2fb71673p-59, 0x1.fc7d078d1bc88p-1, 0x1.075d2447db685p-55},
    {0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59, 0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55},
    {0x1.0f3378ddd71d1p-3, 0x1.d8468724f0f9ep-57, 0x1.fb7db2bfe0695p-1, 0x1.21dadf4f65ab1p-55},
    {0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57, 0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58},
    {0x1.2ee285e4ab88fp-3, -0x1.e4d0f05dee058p-57, 0x1.fa5ea641c36f2p-1, 0x1.04da6ed17cc7cp-59},
    {0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57, 0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55},
    {0x1.4e7ea4dc5f27bp-3, 0x1.949db2ac072fcp-58, 0x1.f91ff40374d01p-1, -0x1.7d03f4d3a9e4cp-57},
    {0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57, 0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55},
    {0x1.6e05dc05a4d4cp-3, -0x1.32c5c8b81c918p-66, 0x1.f7c1afeffde24p-1, -0x1.8f55bc47540b1p-56},
    {0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59, 0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55},
    {0x1.8d7632efaa944p-3, -0x1.20fa262cbb953p-57, 0x1.f643efeb82acdp-1, 0x1.6b00ac1fe28acp-56},
    {0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58, 0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57},
    {0x1.accdb297a0765p-3, -0x1.9883b57d6cdeap-58, 0x1.f4a6cbd1e3a79p-1, 0x1.13df0edaebb57p-55},
    {0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57, 0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57},
    {0x1.cc0a6588289a3p-3, -0x1.868d09bc87c6bp-57, 0x1.f2ea5d753ffedp-1, 0x1.cc4215f56d583p-55},
    {0x1.db9e15fb5a5dp-3, -0x1.32e20d6cc6fc2p-57, 0x1.f20073086649fp-1, 0x1.b940416c1984bp-56},
    {0x1.eb2a57f8ae5a3p-3, -0x1.0be06af572cebp-57, 0x1.f10ec09c5873bp-1, 0x1.d9072762c1283p-55},
    {0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57, 0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55},
    {0x1.0515cbf65155cp-2, -0x1.9b8c29dfd8ec7p-56, 0x1.ef141300d2f26p-1, -0x1.2aa1b08ded372p-55},
    {0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56, 0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59},
    {0x1.14861aa94ddebp-2, -0x1.be881b5b615a4p-57, 0x1.ecfa744d5efa1p-1, -0x1.56d0a4af541dp-58},
    {0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56, 0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55},
    {0x1.23e52111aaf36p-2, -0x1.4f080334eff18p-56, 0x1.eac2061bbaf4fp-1, 0x1.2c1d53e94658dp-57},
    {0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57, 0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55},
    {0x1.3331e94049f87p-2, 0x1.e0cb6b40c302cp-56, 0x1.e86aebf29a9edp-1, 0x1.9397afdbb58a7p-55},
    {0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63, 0x1.e733ea0193d4p-1, -0x1.6428b3546ce13p-55},
    {0x1.426b7e69ee697p-2, -0x1.f09c75705c59fp-56, 0x1.e5f54b436e9dp-1, 0x1.7eb0fd02fc8bcp-55},
    {0x1.4a00c9b0f3d2p-2, 0x1.823ba6bb08eadp-56, 0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55},
    {0x1.5190ecf68a77ap-2, 0x1.b357155eef0f3p-56, 0x1.e3614b680d6a5p-1, -0x1.27793aa015237p-56},
    {0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57, 0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636cp-58},
    {0x1.60a1429078775p-2, 0x1.b1fd80ba89133p-58, 0x1.e0af15a03dbcep-1, 0x1.fe8e702771ae6p-58},
    {0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56, 0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55},
    {0x1.6f9b8e33a0255p-2, 0x1.42bc14ee9da0dp-56, 0x1.ddded50f228d6p-1, -0x1.e80c8d42ba2bfp-57},
    {0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57, 0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58},
    {0x1.7e7ee03c86d4ep-2, -0x1.b63bcdabf5af2p-56, 0x1.daf0b6b888e83p-1, 0x1.a249e2b5e5ceap-55},
    {0x1.85e7a12826949p-2, 0x1.8a40e9b5facep-56, 0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55},
    {0x1.8d4a4a774992fp-2, 0x1.44a02ea766326p-56, 0x1.d7e4e97e17b4ap-1, -0x1.3b770352bed94p-57},
    {0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56, 0x1.d653f073e404p-1, -0x1.76236434bec37p-55},
    {0x1.9bfce02e8051p-2, 0x1.09e39a320b0a4p-56, 0x1.d4bb9e1c619ep-1, 0x1.f34bb77858f61p-55},
    {0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58, 0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56},
    {0x1.aa95b63a09277p-2, -0x1.6293eb13c0381p-57, 0x1.d1750727d94fp-1, 0x1.0d52b1ec1a48ep-55},
    {0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56, 0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55},
    {0x1.b913e30dbac43p-2, -0x1.e38ad2f6c3ff1p-56, 0x1.ce115909a82e5p-1, 0x1.1f139bb31109ap-55},
    {0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa6p-57, 0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57},
    {0x1.c7767ec7fd19ep-2, -0x1.eb14d1a3d5826p-58, 0x1.ca90c9fc67d0bp-1, -0x1.46a81485e3462p-57},
    {0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57, 0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56},
    {0x1.d5bca34047661p-2, 0x1.28a44a75fc29cp-56, 0x1.c6f39208be53bp-1, -0x1.741dbfbaadb42p-55},
    {0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56, 0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa88p-57},
    {0x1.e3e56c1582a69p-2, -0x1.0a4821099f88fp-58, 0x1.c339eb01ddd81p-1, -0x1.caaf5ee82c5cp-55},
    {0x1.eaee8744b05fp-2, -0x1.789b43c9b027cp-58, 0x1.c1528065b7d5p-1, -0x1.892111312e828p-55},
    {0x1.f1eff6bc4f97bp-2, 0x1.17212f8a7525cp-56, 0x1.bf641081e7536p-1, 0x1.b7bd71628a9a1p-55},
    {0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58, 0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56},
    {0x1.ffdb628d2f57ap-2, 0x1.f4a992e905b6ap-57, 0x1.bb723fe630f32p-1, 0x1.72bd2452d0a39p-56},
    {0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55, 0x1.b96eeef58840ep-1, 0x1.45a3cc78fadep-58},
    {0x1.06d3686946e5bp-1, 0x1.3f5ae4538ff1bp-55, 0x1.b764b84b704c2p-1, -0x1.f5848c21b389bp-55},
    {0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55, 0x1.b553a410c104ep-1, 0x1.8ff7947027a16p-58},
    {0x1.0da8b26b5672ep-1, -0x1.a58def0bee909p-55, 0x1.b33bba89c8948p-1, 0x1.ea6a51d1f6ca9p-55},
    {0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55, 0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56},
    {0x1.146d21f8b7f82p-1, 0x1.bf9535e2739a8p-56, 0x1.aef78930bd275p-1, -0x1.f836279746f94p-56},
    {0x1.17c8e5f2eedbp-1, 0x1.35e57102e2488p-57, 0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55},
    {0x1.1b204acb02fddp-1, -0x1.f190c70cbb5fep-58, 0x1.aa98688308913p-1, -0x1.b83d607cd5074p-63},
    {0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56, 0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57},
    {0x1.21c1c1b0394cfp-1, 0x1.e5b324b23aa31p-58, 0x1.a61e9e72586afp-1, 0x1.58330e2fd453fp-55},
    {0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56, 0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55},
    {0x1.28511c917a067p-1, -0x1.01df1d9a16b7p-55, 0x1.a18a729aee445p-1, 0x1.95e25736c0358p-60},
    {0x1.2b91dea88421ep-1, -0x1.fa371db216abp-55, 0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55},
    {0x1.2ecdf279a3082p-1, 0x1.d3557e0e7e37ep-55, 0x1.9cdc2e3f25e5cp-1, 0x1.3f99112993f62p-55},
    {0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55, 0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55},
    {0x1.3537db9be0367p-1, 0x1.b327e7af040fp-57, 0x1.98141c42e131p-1, 0x1.d1ff80488f08dp-55},
    {0x1.386597456282bp-1, -0x1.10fada93b07a8p-56, 0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55},
    {0x1.3b8e715a2840ap-1, -0x1.97653a7d2f07ap-56, 0x1.93328926d9e92p-1, -0x1.bb77003600cdap-55},
    {0x1.3eb25d36cd53ap-1, -0x1.be570e1570fcp-58, 0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56},
    {0x1.41d14e4ba679p-1, 0x1.4608fd287ecf5p-55, 0x1.8e37c303d9ad1p-1, -0x1.463a4b53d4bf8p-57},
    {0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55, 0x1.8bb105a5dc9p-1, 0x1.863e03e9474c1p-55},
    {0x1.48000e431159fp-1, -0x1.b194a7463ed1p-55, 0x1.89241985d871fp-1, 0x1.c48d9c413ed84p-55},
    {0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61, 0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56},
    {0x1.4e1a4e54ed51bp-1, -0x1.a492f89b7c76ap-55, 0x1.83f7dde701cap-1, -0x1.152cf609bc6e8p-59},
    {0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55, 0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57},
    {0x1.541facddbb724p-1, 0x1.232c28520d391p-56, 0x1.7eb362eaa1488p-1, 0x1.a1d65a4a5959fp-58},
    {0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58, 0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57},
    {0x1.5a0fc98813a12p-1, -0x1.d82e2b7d4227bp-55, 0x1.7956fcd7f6543p-1, -0x1.ab276e9d45ae4p-55},
    {0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55, 0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57},
    {0x1.5fea4552a9e57p-1, 0x1.0b6cef7ee20b7p-55, 0x1.73e30174efba1p-1, -0x1.5d3ae3d94ad5fp-57},
    {0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55, 0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55},
    {0x1.65aec2963e755p-1, 0x1.126f96b71053cp-55, 0x1.6e57c800cf55ep-1, 0x1.60286dedbd0a6p-55},
    {0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55, 0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56},
    {0x1.6b5ce50b7821ap-1, -0x1.5d5158f702e0fp-57, 0x1.68b5a92eb6253p-1, -0x1.9a91ad985f89cp-55},
    {0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56, 0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58},
    {0x1.70f451d0a8c4p-1, 0x1.97ede3885770dp-57, 0x1.62fcff20191c7p-1, 0x1.d9143895756efp-57},
    {0x1.73b7680dea578p-1, -0x1.2248306dc12a2p-56, 0x1.6018526f563dfp-1, 0x1.46ca5e0e432dp-55},
    {0x1.7674af6f7b524p-1, 0x1.e9d3f94ac84a8p-56, 0x1.5d2e255f1f17ap-1, 0x1.0314104c8892bp-55},
    {0x1.792c1d0041d52p-1, -0x1.abf05eeb354ebp-55, 0x1.5a3e839824077p-1, 0x1.428aa2759be62p-55},
    {0x1.7bdda5e28b3c2p-1, 0x1.ad1197ccd0392p-59, 0x1.574978d8e83f2p-1, 0x1.f4714af282d23p-55},
    {0x1.7e893f5037959p-1, 0x1.0eefbaa650c4cp-55, 0x1.544f10f592ca5p-1, -0x1.e7ae8e6c7a62fp-55},
    {0x1.812ede9ae4ba4p-1, -0x1.7830adf402ddap-55, 0x1.514f57d7bf3dap-1, 0x1.47a108073c259p-56},
};

constexpr double kTaylor1 = -0x1.5555555555555p-3;
constexpr double kTaylor2 = 0x1.1111111110ECEp-7;
constexpr double kTaylor3 = -0x1.A01A019DB08B8p-13;
constexpr double kTaylor4 = 0x1.71DE27B9A7ED9p-19;
constexpr double kTaylor5 = -0x1.ADDFFC2FCDF59p-26;
constexpr double kSin3 = -1.66666666666664880952546298448555E-01;
constexpr double kSin5 = 8.33333214285722277379541354343671E-03;
constexpr double kCos2 = 4.99999999999999999999950396842453E-01;
constexpr double kCos4 = -4.16666666666664434524222570944589E-02;
constexpr double kCos6 = 1.38888874007937613028114285595617E-03;
// At this size one unit in the last place is 1/128, so after the addition the low 32 bits of the
// sum are the table index itself.
constexpr double kTableShift = 0x1.8p45; // adding it rounds to a multiple of 1/128
constexpr double kHalfPiHigh = 0x1.921FB54442D18p0;
constexpr double kHalfPiLow = 0x1.1A62633145C07p-54;
// These four parts add up to pi/2 with far more bits than one double holds. They are subtracted
// from the largest to the smallest, so the order of the names matters.
constexpr double kHalfPi1 = 0x1.921FB58000000p0;
constexpr double kHalfPi2 = -0x1.DDE973C000000p-27;
constexpr double kHalfPi3 = -0x1.CB3B398000000p-55;
constexpr double kHalfPi4 = -0x1.d747f23e32ed7p-83;
constexpr double kTwoOverPi = 0x1.45F306DC9C883p-1;
constexpr double kIntShift = 0x1.8p52;

inline const SinCosEntry& TableEntry(double shifted)
{
    return kSinCosTable[uint32_t(BitsOf(shifted))];
}

// cos(x + dx), |x| < 0.855469.
double CosNear(double x, double dx)
{
    // Cosine is even, so x can be replaced by |x|, but then the correction must change sign with
    // it to describe the same angle.
    if (x < 0)
        dx = -dx;
    const double shifted = kTableShift + std::fabs(x);
    // Subtracting the shift again gives i/128 exactly, and the rest is at most 1/256 plus dx. For
    // x = 0.3, i is 38 and the rest is 0.3 - 0.296875 = 0.003125.
    x = std::fabs(x) - (shifted - kTableShift) + dx;
    const double xx = x * x;
    const double s = Fma(x * xx, Fma(xx, kSin5, kSin3), x);
    // This is 1 - cos(x), not cos(x). The final sum can then start from the table value and add
    // only a small correction, which keeps the rounding error low.
    const double c = xx * Fma(xx, Fma(xx, kCos6, kCos4), kCos2);
    const SinCosEntry& e = TableEntry(shifted);
    // Expands cos(u + x) = cos u - cos u * c - sin u * s around the table point u. The tiny table
    // rests go in at the innermost level, before the larger products.
    const double cor = Fma(-e.sin, s, Fma(-e.cos, c, Fma(-s, e.sinRest, e.cosRest)));
    return e.cos + cor;
}

// sin(x + dx), |x| < 0.855469.
double SinNear(double x, double dx)
{
    const double original = x;
    // Close to zero the result is itself small, so x is kept as the leading term and the series
    // adds only the correction. The dx part is dx * (1 - x * x / 2), the first-order effect of dx
    // on the sine.
    if (std::fabs(x) < 0.126) {
        const double xx = x * x;
        const double poly = Fma(Fma(Fma(Fma(kTaylor5, xx, kTaylor4), xx, kTaylor3), xx, kTaylor2), xx, kTaylor1);
        const double t = Fma(Fma(poly, x, -(0.5 * dx)), xx, dx);
        return x + t;
    }
    if (x <= 0)
        dx = -dx;
    const double shifted = kTableShift + std::fabs(x);
    x = std::fabs(x) - (shifted - kTableShift);
    const double xx = x * x;
    // Unlike in CosNear, dx is not added to x but enters s directly and enters c as x * dx.
    const double s = x + Fma(x * xx, Fma(xx, kSin5, kSin3), dx);
    const double c = Fma(x, dx, xx * Fma(xx, Fma(xx, kCos6, kCos4), kCos2));
    const SinCosEntry& e = TableEntry(shifted);
    const double cor = Fma(e.cos, s, Fma(-e.sin, c, Fma(s, e.cosRest, e.sinRest)));
    // The table path worked on |x|, so the sign comes from the argument as it was passed in.
    return std::copysign(e.sin + cor, original);
}

// x - n pi/2 as a + da with |a| <= pi/4, for |x| < 105414350 (x times 2/pi
// then fits the rounding shift); returns n.
int ReduceByHalfPi(double x, double& a, double& da)
{
    // The rounded quotient sits in the low mantissa bits, so the lowest two bits give n modulo 4
    // for negative x as well: x = -2 gives xn = -1, n = 3 and a = -0.4292.
    const double t = Fma(x, kTwoOverPi, kIntShift);
    const double xn = t - kIntShift;
    const int n = int(BitsOf(t) & 3);
    const double y = Fma(-xn, kHalfPi2, Fma(-xn, kHalfPi1, x));
    const double t2 = Fma(-xn, kHalfPi3, y);
    // Recovers what rounding took from t2. The same is done for b two steps later, and the sum of
    // both errors is returned as da.
    double db = Fma(-xn, kHalfPi3, y - t2);
    const double b = Fma(-xn, kHalfPi4, t2);
    db += Fma(-xn, kHalfPi4, t2 - b);
    a = b;
    da = db;
    return n;
}

// x - n pi/2 for larger |x|: the remainder by 2 pi is exact, then the
// reduction above (its error grows with the remainder only).
int ReduceHuge(double x, double& a, double& da)
{
    // fmod keeps the sign of x and leaves a magnitude below 2 pi, well within the range of
    // ReduceByHalfPi.
    return ReduceByHalfPi(std::fmod(x, 2 * kHalfPiHigh * 2), a, da);
}

// Only the two low bits of n count, so n + phase may reach 4 and then acts as quadrant 0.
double SinCosQuadrant(double a, double da, int n)
{
    const double r = (n & 1) ? CosNear(a, da) : SinNear(a, da);
    return (n & 2) ? -r : r;
}

// The limits are upper halves of doubles, compared with AbsTop32. Below 2^-26 sine returns its
// argument, below 2^-27 cosine returns 1.
constexpr uint32_t kTopTiny = 0x3e500000;
constexpr uint32_t kTopTinyCos = 0x3e400000;
constexpr uint32_t kTopNear = 0x3feb6000;   // 0.855469
constexpr uint32_t kTopMiddle = 0x400368fd; // 2.426265
constexpr uint32_t kTopReduce = 0x419921FB; // 105414350
constexpr uint32_t kTopFinite = 0x7ff00000;

inline uint32_t AbsTop32(double x)
{
    return uint32_t(BitsOf(x) >> 32) & 0x7fffffff;
}

// Reduced to [-pi/4, pi/4], then the quadrant's sine or cosine.
double SinCosReduced(double x, uint32_t k, int phase)
{
    double a = 0, da = 0;
    const int n = k < kTopReduce ? ReduceByHalfPi(x, a, da) : ReduceHuge(x, a, da);
    return SinCosQuadrant(a, da, n + phase);
}

} // namespace

float OMZ_Sinf(float x)
{
    return SinCosf(x, 0);
}

float OMZ_Cosf(float x)
{
    return SinCosf(x, 1);
}

float OMZ_Expf(float x)
{
    const uint32_t top = AbsTop12(x);
    if (top >= AbsTop12(88.0f)) {
        // Minus infinity must be caught first, because the next test returns x + x, which suits
        // only plus infinity and NaN.
        if (BitsOf(x) == BitsOf(-INFINITY))
            return 0.0f;
        if (top >= AbsTop12(INFINITY))
            return x + x;
        // Above about 88.72 the result exceeds the largest float, and below about -103.97 it
        // rounds to zero. Values from -88 down to that limit go on to the normal path.
        if (x > 0x1.62e42ep6f)
            return INFINITY;
        if (x < -0x1.9fe368p6f)
            return 0.0f;
    }
    const double xd = x;
    // x * 32/ln2 = k + r, k rounded to nearest by the shift.
    double kd = Fma(kInvLn2Scaled, xd, kRoundShift);
    // ki % 32 picks the table entry, and ki << 47 adds the whole powers of two to the exponent
    // while the shift's own bits fall off the top. For x = 1, k is 46: entry 14 with one doubling
    // gives 2^(46/32) = 2.7085.
    const uint64_t ki = BitsOf(kd);
    kd -= kRoundShift;
    const double r = Fma(kInvLn2Scaled, xd, -kd);
    const double scale = DoubleOf(kExp2Table[ki % 32] + (ki << 47));
    const double z = Fma(kExpPoly[0], r, kExpPoly[1]);
    const double r2 = r * r;
    double y = Fma(kExpPoly[2], r, 1.0);
    y = Fma(z, r2, y);
    return float(y * scale);
}

double OMZ_Sin(double x)
{
    const uint32_t k = AbsTop32(x);
    if (k < kTopTiny)
        return x;
    if (k < kTopNear)
        return SinNear(x, 0.0);
    // sin(x) = cos(pi/2 - |x|), which is positive throughout this range, so the sign of x can
    // simply be copied on. For x = 2 it is cos(-0.4292) = 0.9093.
    if (k < kTopMiddle)
        return std::copysign(CosNear(kHalfPiHigh - std::fabs(x), kHalfPiLow), x);
    if (k < kTopFinite)
        return SinCosReduced(x, k, 0);
    return x - x;
}

double OMZ_Cos(double x)
{
    const uint32_t k = AbsTop32(x);
    if (k < kTopTinyCos)
        return 1.0;
    if (k < kTopNear)
        return CosNear(x, 0.0);
    if (k < kTopMiddle) {
        const double y = kHalfPiHigh - std::fabs(x);
        // Near pi/2, y is small and the low part of pi/2 becomes significant. It is added into a,
        // and da keeps the rounding error of that sum.
        const double a = y + kHalfPiLow;
        const double da = (y - a) + kHalfPiLow;
        return SinNear(a, da);
    }
    if (k < kTopFinite)
        return SinCosReduced(x, k, 1);
    return x - x;
}

float OMZ_Asinf(float x)
{
    const int32_t hx = int32_t(BitsOf(x));
    const int32_t ix = hx & 0x7fffffff;
    if (ix == 0x3f800000)
        return x * kHalfPiHighF + x * kHalfPiLowF;
    if (ix > 0x3f800000)
        return (x - x) / (x - x); // NaN
    if (ix < 0x3f000000) { // |x| < 0.5
        if (ix < 0x32000000)
            return x;
        const float t = x * x;
        return x + x * AsinPolynomial(t);
    }
    // Uses asin(x) = pi/2 - 2 * asin(sqrt((1 - x) / 2)), since the polynomial is poor near 1. For
    // 0.8, t is 0.1 and the result is 1.5708 - 2 * 0.32175 = 0.9273.
    const float t = (1.0f - std::fabs(x)) * 0.5f;
    const float p = AsinPolynomial(t);
    const float s = std::sqrt(t);
    float r;
    if (ix >= 0x3F79999A) { // |x| > 0.975
        r = kHalfPiHighF - (2.0f * (s + s * p) - kHalfPiLowF);
    } else {
        // s split so that s_high^2 is exact.
        const float sHigh = FloatOf(BitsOf(s) & 0xfffff000u);
        // Equals the true root of t minus sHigh, and so also makes up for the rounding of s.
        const float c = (t - sHigh * sHigh) / (s + sHigh);
        const float pp = 2.0f * s * p - (kHalfPiLowF - 2.0f * c);
        const float q = kQuarterPiHighF - 2.0f * sHigh;
        r = kQuarterPiHighF - (pp - q);
    }
    return hx > 0 ? r : -r;
}

float OMZ_Atan2f(float y, float x)
{
    // Far below half a unit in the last place of the constants it is added to, so under
    // round-to-nearest it leaves their values unchanged.
    constexpr float kTiny = 1.0e-30f;
    constexpr float kQuarterPi = 7.8539818525e-01f;
    constexpr float kHalfPi = 1.5707963705e+00f;
    constexpr float kPi = 3.1415927410e+00f;
    constexpr float kPiLow = -8.7422776573e-08f;
    const int32_t hx = int32_t(BitsOf(x)), hy = int32_t(BitsOf(y));
    const int32_t ix = hx & 0x7fffffff, iy = hy & 0x7fffffff;
    if (ix > 0x7f800000 || iy > 0x7f800000)
        return x + y;
    if (hx == 0x3f800000)
        return Atanf(y);
    const int m = ((hy >> 31) & 1) | ((hx >> 30) & 2); // 2 * sign(x) + sign(y)
    // Tested before x == 0, so that two zeros give a zero or plus or minus pi according to the
    // sign of x. Returning y keeps a negative zero.
    if (iy == 0)
        return m < 2 ? y : (m == 2 ? kPi + kTiny : -kPi - kTiny);
    if (ix == 0)
        return hy < 0 ? -kHalfPi - kTiny : kHalfPi + kTiny;
    if (ix == 0x7f800000) {
        if (iy == 0x7f800000) {
            const float corner[4] = {kQuarterPi + kTiny, -kQuarterPi - kTiny, 3.0f * kQuarterPi + kTiny,
                                     -3.0f * kQuarterPi - kTiny};
            return corner[m];
        }
        const float edge[4] = {0.0f, -0.0f, kPi + kTiny, -kPi - kTiny};
        return edge[m];
    }
    if (iy == 0x7f800000)
        return hy < 0 ? -kHalfPi - kTiny : kHalfPi + kTiny;
    // The difference of the exponents, give or take one, estimates the size of y / x without
    // dividing. Beyond 60 the angle is pi/2 to float precision.
    const int k = (iy - ix) >> 23;
    float z;
    if (k > 60)
        z = kHalfPi + 0.5f * kPiLow;
    else if (hx < 0 && k < -60)
        z = 0.0f;
    else
        z = Atanf(std::fabs(y / x));
    switch (m) {
    case 0:
        return z;
    case 1:
        return -z;
    case 2:
        // kPi is slightly above pi and kPiLow corrects it within the small term. For y = 1, x =
        // -1, z is pi/4 and the result is 2.3562.
        return kPi - (z - kPiLow);
    default:
        return (z - kPiLow) - kPi;
    }
}
