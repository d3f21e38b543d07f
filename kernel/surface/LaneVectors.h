#pragma once
// Lane vectors for the neighbourhood filters, written with the compiler's
// vector extensions so that one kernel compiles both to AVX2 (eight 32-bit
// lanes, in functions marked target("avx2")) and to the plain instruction
// set (four lanes). Every helper is forced inline so that it takes the
// instruction set of the kernel it is used in.
#include <cstdint>
#include <cstring>

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#else
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

typedef int32_t OMZ_Lanes8 __attribute__((vector_size(32)));
typedef int32_t OMZ_Lanes4 __attribute__((vector_size(16)));

#define OMZ_LANES_INLINE inline __attribute__((always_inline))

namespace omz_lanes {

typedef OMZ_Lanes8 Vec8;
typedef OMZ_Lanes4 Vec4;
const int kMaxLanes = 8;

// The unsigned and float vectors of the same lane count.
template <class V>
struct LaneTypes;
template <>
struct LaneTypes<Vec8> {
    typedef uint32_t U __attribute__((vector_size(32)));
    typedef float F __attribute__((vector_size(32)));
};
template <>
struct LaneTypes<Vec4> {
    typedef uint32_t U __attribute__((vector_size(16)));
    typedef float F __attribute__((vector_size(16)));
};

template <class V>
constexpr int LanesOf()
{
    return int(sizeof(V) / sizeof(int32_t));
}

template <class V>
OMZ_LANES_INLINE V Splat(int32_t v);
template <>
OMZ_LANES_INLINE Vec8 Splat<Vec8>(int32_t v)
{
    return Vec8{v, v, v, v, v, v, v, v};
}
template <>
OMZ_LANES_INLINE Vec4 Splat<Vec4>(int32_t v)
{
    return Vec4{v, v, v, v};
}

// Lane indices 0, 1, 2 ...
template <class V>
OMZ_LANES_INLINE V Iota();
template <>
OMZ_LANES_INLINE Vec8 Iota<Vec8>()
{
    return Vec8{0, 1, 2, 3, 4, 5, 6, 7};
}
template <>
OMZ_LANES_INLINE Vec4 Iota<Vec4>()
{
    return Vec4{0, 1, 2, 3};
}

template <class V>
OMZ_LANES_INLINE V Select(V mask, V a, V b)
{
    return (a & mask) | (b & ~mask);
}
template <class V>
OMZ_LANES_INLINE V Load(const void* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
OMZ_LANES_INLINE void Store(void* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// Lanes in reverse order.
OMZ_LANES_INLINE Vec8 Reverse(Vec8 v)
{
    return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}
OMZ_LANES_INLINE Vec4 Reverse(Vec4 v)
{
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

// Lanes moved up by one, `first` entering lane 0.
OMZ_LANES_INLINE Vec8 ShiftIn(Vec8 v, int32_t first)
{
    return __builtin_shufflevector(v, Splat<Vec8>(first), 8, 0, 1, 2, 3, 4, 5, 6);
}
OMZ_LANES_INLINE Vec4 ShiftIn(Vec4 v, int32_t first)
{
    return __builtin_shufflevector(v, Splat<Vec4>(first), 4, 0, 1, 2);
}

// Interleaves of 32-bit and 64-bit pieces within each 128-bit half, and the
// two halves' joins.
OMZ_LANES_INLINE Vec8 Low32(Vec8 a, Vec8 b) { return __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13); }
OMZ_LANES_INLINE Vec8 High32(Vec8 a, Vec8 b) { return __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15); }
OMZ_LANES_INLINE Vec8 Low64(Vec8 a, Vec8 b) { return __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13); }
OMZ_LANES_INLINE Vec8 High64(Vec8 a, Vec8 b) { return __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15); }
OMZ_LANES_INLINE Vec8 Low128(Vec8 a, Vec8 b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11); }
OMZ_LANES_INLINE Vec8 High128(Vec8 a, Vec8 b) { return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15); }

// Turns a square tile of lane vectors (row i lane j) into its transpose.
OMZ_LANES_INLINE void Transpose(Vec8* r)
{
    Vec8 t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = Low32(r[i], r[i + 1]);
        t[i + 1] = High32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4)
        for (int j = 0; j < 2; ++j) {
            u[i + 2 * j] = Low64(t[i + j], t[i + j + 2]);
            u[i + 2 * j + 1] = High64(t[i + j], t[i + j + 2]);
        }
    for (int i = 0; i < 4; ++i) {
        r[i] = Low128(u[i], u[i + 4]);
        r[i + 4] = High128(u[i], u[i + 4]);
    }
}
OMZ_LANES_INLINE void Transpose(Vec4* r)
{
    const Vec4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Vec4 t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Vec4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Vec4 t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

} // namespace omz_lanes
