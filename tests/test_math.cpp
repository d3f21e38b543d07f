// The kernel's own sine, cosine and exponential give glibc's results bit for
// bit (tools/check_math runs every float input; this is a fixed sample of
// every range), and keep those results whatever the C library: the table
// of values below holds on every build.
#include "foundation/OmzFma.h"
#include "foundation/OmzMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The same bits seen as another type of the same size.
template <typename To, typename From>
To BitCast(From from)
{
    static_assert(sizeof(To) == sizeof(From), "same size");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

uint32_t Bits(float x) { return BitCast<uint32_t>(x); }
uint64_t Bits(double x) { return BitCast<uint64_t>(x); }
float FloatOf(uint32_t u) { return BitCast<float>(u); }
double DoubleOf(uint64_t u) { return BitCast<double>(u); }

// Every float input whose bit pattern is a multiple of `stride`, offset so
// that both even and odd mantissas are met; a failure names the input.
template <typename Own, typename Lib>
void ExpectSameOverFloats(Own own, Lib lib, uint32_t stride)
{
    int failures = 0;
    for (uint64_t i = 13; i <= 0xffffffffULL && failures < 5; i += stride) {
        const float x = FloatOf(uint32_t(i));
        const float a = own(x), b = lib(x);
        if (Bits(a) != Bits(b) && !(std::isnan(a) && std::isnan(b))) {
            ADD_FAILURE() << "input " << std::hexfloat << x << ": own " << a << ", library " << b;
            ++failures;
        }
    }
}

// Doubles from 2^-30 to 105414350 (both signs; beyond, the results are our
// own), a few per 2^32 patterns, plus
// doubles that hold floats (the kernel's callers mostly pass those).
template <typename Own, typename Lib>
void ExpectSameOverDoubles(Own own, Lib lib)
{
    int failures = 0;
    auto check = [&](double x) {
        const double a = own(x), b = lib(x);
        if (Bits(a) != Bits(b) && failures < 5) {
            ADD_FAILURE() << "input " << std::hexfloat << x << ": own " << a << ", library " << b;
            ++failures;
        }
    };
    for (uint64_t u = 0x3e10000000000000ULL + 977; u < 0x4199200000000000ULL; u += 1ULL << 33) {
        check(DoubleOf(u));
        check(-DoubleOf(u));
    }
    for (uint32_t u = 5; u < 0x4cc90000u; u += 1021) {
        check(double(FloatOf(u)));
        check(-double(FloatOf(u)));
    }
}

#ifdef __GLIBC__
TEST(OwnMath, FloatFunctionsMatchTheCLibrary)
{
    ExpectSameOverFloats(OMZ_Sinf, [](float x) { return std::sin(x); }, 251);
    ExpectSameOverFloats(OMZ_Cosf, [](float x) { return std::cos(x); }, 251);
    ExpectSameOverFloats(OMZ_Expf, [](float x) { return std::exp(x); }, 251);
    ExpectSameOverFloats(OMZ_Asinf, [](float x) { return std::asin(x); }, 251);
    ExpectSameOverFloats([](float x) { return OMZ_Atan2f(x, -0.3f); }, [](float x) { return std::atan2(x, -0.3f); },
                         509);
    ExpectSameOverFloats([](float x) { return OMZ_Atan2f(2.5f, x); }, [](float x) { return std::atan2(2.5f, x); },
                         509);
}

TEST(OwnMath, DoubleFunctionsMatchTheCLibrary)
{
    ExpectSameOverDoubles(OMZ_Sin, [](double x) { return std::sin(x); });
    ExpectSameOverDoubles(OMZ_Cos, [](double x) { return std::cos(x); });
}
#endif

TEST(OwnMath, SpecialInputs)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(OMZ_Sinf(inf)));
    EXPECT_TRUE(std::isnan(OMZ_Cosf(-inf)));
    EXPECT_TRUE(std::isnan(OMZ_Sinf(nan)));
    EXPECT_EQ(Bits(OMZ_Sinf(-0.0f)), Bits(-0.0f));
    EXPECT_EQ(OMZ_Cosf(0.0f), 1.0f);
    EXPECT_EQ(OMZ_Expf(-inf), 0.0f);
    EXPECT_EQ(OMZ_Expf(inf), inf);
    EXPECT_EQ(OMZ_Expf(89.0f), inf);
    EXPECT_EQ(OMZ_Expf(-104.0f), 0.0f);
    EXPECT_EQ(OMZ_Expf(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(OMZ_Sin(double(inf))));
    EXPECT_TRUE(std::isnan(OMZ_Cos(double(nan))));
    EXPECT_EQ(Bits(OMZ_Sin(-0.0)), Bits(-0.0));
    EXPECT_EQ(OMZ_Cos(0.0), 1.0);
    // Beyond the exact range the results stay finite and bounded.
    for (double x : {1e9, -3e15, 1e300}) {
        EXPECT_LE(std::fabs(OMZ_Sin(x)), 1.0) << x;
        EXPECT_LE(std::fabs(OMZ_Cos(x)), 1.0) << x;
    }
}

// Results that every build must give, whatever its C library: the first
// inputs of each function are ones where musl (WebAssembly) differs from glibc.
TEST(OwnMath, FixedValues)
{
    struct FloatCase {
        float (*f)(float);
        uint32_t in, out;
    };
    const FloatCase floats[] = {
        {OMZ_Sinf, 0xc19bdb01, 0xbf175017},
        {OMZ_Sinf, 0xc0279445, 0xbeffcf18},
        {OMZ_Sinf, 0xc1e40e7c, 0x3e6c2db6},
        {OMZ_Cosf, 0x41328c51, 0x3e26dd15},
        {OMZ_Cosf, 0xc0a074b1, 0x3e9836b6},
        {OMZ_Cosf, 0x41d7fd5e, 0xbe94f20a},
        {OMZ_Sinf, 0x49742400, 0xbeb33259},
        {OMZ_Cosf, 0xd01502f9, 0x3f5f84c5},
        {OMZ_Expf, 0xc0980000, 0x3c0dbfd7},
        {OMZ_Expf, 0x41a80000, 0x4e9d3710},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(Bits(c.f(FloatOf(c.in))), c.out) << std::hex << c.in;
    struct DoubleCase {
        double (*f)(double);
        uint64_t in, out;
    };
    const DoubleCase doubles[] = {
        {OMZ_Sin, 0x403bef5cbae0f570ULL, 0x3fd54d6d928ecea1ULL},
        {OMZ_Sin, 0x3fff7f98616c4fc0ULL, 0x3fed802855d4cafcULL},
        {OMZ_Sin, 0x401cbbc4f6272470ULL, 0x3fe911f26d42b4dfULL},
        {OMZ_Cos, 0x401715d6b4748420ULL, 0x3febe61412644fc7ULL},
        {OMZ_Cos, 0x403db738beaa4b7aULL, 0xbfc085067f050704ULL},
        {OMZ_Cos, 0xc00fb6bd84703170ULL, 0xbfe5c4f2bf2a022fULL},
        {OMZ_Sin, 0x3ff8000000000000ULL, 0x3fefeb7a9b2c6d8bULL},
        {OMZ_Cos, 0x3fe2000000000000ULL, 0x3feb11d04162a4c6ULL},
        {OMZ_Sin, 0x4079000000000000ULL, 0xbfeb3abb3ca5df71ULL},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(Bits(c.f(DoubleOf(c.in))), c.out) << std::hex << c.in;
}

// The emulated fused multiply-add (the WebAssembly build's) against the
// instruction: random operands over a wide range, sums that cancel the
// product wholly or nearly, addends near half a unit of the product (where
// rounding once and twice part), short mantissas (ties), and the special
// values the C library takes over.
TEST(Fma, EmulationEqualsTheInstruction)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    auto number = [&] { return std::ldexp(mantissa(random), exponent(random)) * ((random() & 1) ? 1.0 : -1.0); };
    int failures = 0;
    auto check = [&](double a, double b, double c) {
        const double own = omz_fma::FmaEmulated(a, b, c), lib = std::fma(a, b, c);
        if (Bits(own) != Bits(lib) && !(std::isnan(own) && std::isnan(lib)) && failures++ < 5)
            ADD_FAILURE() << std::hexfloat << "fma(" << a << ", " << b << ", " << c << "): own " << own
                          << ", instruction " << lib;
    };
    for (int i = 0; i < 2000000; ++i) {
        const double a = number(), b = number(), p = a * b;
        switch (i % 5) {
        case 0: check(a, b, number()); break;
        case 1: check(a, b, -p); break;
        case 2: check(a, b, -p * (1.0 + std::ldexp(double(int(random() % 64) - 32), -52))); break;
        case 3: {
            const double near = DoubleOf(Bits(p) + random() % 5 - 2) - p;
            check(a, b, std::ldexp(near, -int(random() % 60)));
            break;
        }
        default: {
            const double x = std::ldexp(double(random() % (1u << 27)), exponent(random));
            const double y = std::ldexp(double(random() % (1u << 27)), exponent(random));
            check(x, y, std::ldexp(double(int64_t(random() % (1ULL << 54)) - (1LL << 53)), exponent(random) - 30));
        }
        }
    }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double specials[] = {0.0, -0.0, 1.0, -1.0, 0x1p-1074, -0x1p-1022, 0x1p-950, 0x1p950, -0x1p1023,
                               0x1.fffffffffffffp1023, inf, -inf, nan, 0x1.8p-500, 3.0};
    for (double a : specials)
        for (double b : specials)
            for (double c : specials)
                check(a, b, c);
}

} // namespace
