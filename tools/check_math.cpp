// Compares the kernel's own math functions with the C library's: every
// float input for the float functions, a dense sweep for the double ones.
// Run once after changing kernel/foundation/OmzMath.cpp (a minute or two a
// function); CI checks a fixed sample (tests/test_math.cpp).
//   check_math [sinf|cosf|expf|asinf|sin|cos|atan2f]...
#include "foundation/OmzMath.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Compares bits, not values, so 0.0 and -0.0 count as different although == calls them equal. Two
// NaNs match whatever their payload bits.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Walks the bit patterns rather than the values, so both zeros, subnormals, infinities and NaNs
// are tried too. Returns the number of mismatches.
template <typename Own, typename Lib>
uint64_t EveryFloat(const char* name, Own own, Lib lib)
{
    uint64_t differ = 0;
    // The counter is 64 bits wide because a uint32_t could never exceed 0xffffffff: it would wrap
    // to 0 and the loop would not end.
    for (uint64_t i = 0; i <= 0xffffffffULL; ++i) {
        const uint32_t bits = uint32_t(i);
        float x;
        std::memcpy(&x, &bits, sizeof x);
        const float a = own(x), b = lib(x);
        // The && raises differ only on a mismatch, so the total stays exact while just the first
        // five are printed.
        if (!SameBits(a, b) && differ++ < 5)
            std::printf("%s(%a): own %a, library %a\n", name, double(x), double(a), double(b));
    }
    std::printf("%s: %llu of 2^32 inputs differ\n", name, (unsigned long long)differ);
    return differ;
}

// Every 2^20th double from 2^-30 to 105414350 (the exact range), both signs,
// plus every 7th float-valued input in that range.
template <typename Own, typename Lib>
uint64_t DenseDoubles(const char* name, Own own, Lib lib)
{
    uint64_t differ = 0, count = 0;
    // Both sweeps below share this lambda and its counters, so the limit of five printed
    // mismatches covers them together.
    auto check = [&](double x) {
        ++count;
        const double a = own(x), b = lib(x);
        if (!SameBits(a, b) && differ++ < 5)
            std::printf("%s(%a): own %a, library %a\n", name, x, a, b);
    };
    // Stepping the bit pattern keeps the relative spacing even: each full power of two gets 2^32
    // samples. The excluded upper bound is 1.5703125 * 2^26 = 105381888.
    for (uint64_t bits = 0x3e10000000000000ULL; bits < 0x4199200000000000ULL; bits += 1ULL << 20) {
        double x;
        std::memcpy(&x, &bits, sizeof x);
        check(x);
        check(-x);
    }
    // Starts at zero and the subnormal floats, which the first sweep does not reach, and stops
    // before the same value, 105381888, written as float bits. Negating the first input also tests
    // -0.0.
    for (uint32_t bits = 0; bits < 0x4cc90000u; bits += 7) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        check(double(f));
        check(-double(f));
    }
    std::printf("%s: %llu of %llu inputs differ\n", name, (unsigned long long)differ, (unsigned long long)count);
    return differ;
}

} // namespace

// Runs the named checks in order and adds up their mismatches. An unknown name ends the run with
// 2, after any earlier names have been checked; with no names nothing is compared and the result
// is 0.
int main(int argc, char** argv)
{
    uint64_t differ = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string f = argv[i];
        // Lambdas wrap the library functions because std::sin and the others are overloaded, so a
        // bare name would not let the template deduce Lib.
        if (f == "sinf")
            differ += EveryFloat("sinf", OMZ_Sinf, [](float x) { return std::sin(x); });
        else if (f == "cosf")
            differ += EveryFloat("cosf", OMZ_Cosf, [](float x) { return std::cos(x); });
        else if (f == "expf")
            differ += EveryFloat("expf", OMZ_Expf, [](float x) { return std::exp(x); });
        else if (f == "asinf")
            differ += EveryFloat("asinf", OMZ_Asinf, [](float x) { return std::asin(x); });
        else if (f == "atan2f")
            differ += EveryFloat("atan2f(x, 0.75)", [](float x) { return OMZ_Atan2f(x, 0.75f); },
                                 [](float x) { return std::atan2(x, 0.75f); }) +
                      EveryFloat("atan2f(-1.25, x)", [](float x) { return OMZ_Atan2f(-1.25f, x); },
                                 [](float x) { return std::atan2(-1.25f, x); });
        else if (f == "sin")
            differ += DenseDoubles("sin", OMZ_Sin, [](double x) { return std::sin(x); });
        else if (f == "cos")
            differ += DenseDoubles("cos", OMZ_Cos, [](double x) { return std::cos(x); });
        else {
            std::fprintf(stderr, "check_math: unknown function '%s'; use sinf, cosf, expf, asinf, atan2f, sin or cos\n", argv[i]);
            return 2;
        }
    }
    // The count itself is not returned, since systems that keep only eight bits of the exit status
    // would turn 256 mismatches into 0.
    return differ == 0 ? 0 : 1;
}
