#pragma once
// Lane vectors for the neighbourhood filters, written with the compiler's
// vector extensions so that one kernel compiles both to AVX2 (eight 32-bit
// lanes, in functions marked target("avx2")) and to the plain instruction
// set (four lanes). Every helper is forced inline so that it takes the
// instruction set of the kernel it is used in.
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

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
    return __builtin_shuffle(v, Vec8{7, 6, 5, 4, 3, 2, 1, 0});
}
OMZ_LANES_INLINE Vec4 Reverse(Vec4 v)
{
    return __builtin_shuffle(v, Vec4{3, 2, 1, 0});
}

// Lanes moved up by one, `first` entering lane 0.
OMZ_LANES_INLINE Vec8 ShiftIn(Vec8 v, int32_t first)
{
    return __builtin_shuffle(v, Splat<Vec8>(first), Vec8{8, 0, 1, 2, 3, 4, 5, 6});
}
OMZ_LANES_INLINE Vec4 ShiftIn(Vec4 v, int32_t first)
{
    return __builtin_shuffle(v, Splat<Vec4>(first), Vec4{4, 0, 1, 2});
}

// Turns a square tile of lane vectors (row i lane j) into its transpose.
OMZ_LANES_INLINE void Transpose(Vec8* r)
{
    Vec8 t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shuffle(r[i], r[i + 1], Vec8{0, 8, 1, 9, 4, 12, 5, 13});
        t[i + 1] = __builtin_shuffle(r[i], r[i + 1], Vec8{2, 10, 3, 11, 6, 14, 7, 15});
    }
    for (int i = 0; i < 8; i += 4)
        for (int j = 0; j < 2; ++j) {
            u[i + 2 * j] = __builtin_shuffle(t[i + j], t[i + j + 2], Vec8{0, 1, 8, 9, 4, 5, 12, 13});
            u[i + 2 * j + 1] = __builtin_shuffle(t[i + j], t[i + j + 2], Vec8{2, 3, 10, 11, 6, 7, 14, 15});
        }
    for (int i = 0; i < 4; ++i) {
        r[i] = __builtin_shuffle(u[i], u[i + 4], Vec8{0, 1, 2, 3, 8, 9, 10, 11});
        r[i + 4] = __builtin_shuffle(u[i], u[i + 4], Vec8{4, 5, 6, 7, 12, 13, 14, 15});
    }
}
OMZ_LANES_INLINE void Transpose(Vec4* r)
{
    const Vec4 t0 = __builtin_shuffle(r[0], r[1], Vec4{0, 4, 1, 5});
    const Vec4 t1 = __builtin_shuffle(r[0], r[1], Vec4{2, 6, 3, 7});
    const Vec4 t2 = __builtin_shuffle(r[2], r[3], Vec4{0, 4, 1, 5});
    const Vec4 t3 = __builtin_shuffle(r[2], r[3], Vec4{2, 6, 3, 7});
    r[0] = __builtin_shuffle(t0, t2, Vec4{0, 1, 4, 5});
    r[1] = __builtin_shuffle(t0, t2, Vec4{2, 3, 6, 7});
    r[2] = __builtin_shuffle(t1, t3, Vec4{0, 1, 4, 5});
    r[3] = __builtin_shuffle(t1, t3, Vec4{2, 3, 6, 7});
}

} // namespace omz_lanes
