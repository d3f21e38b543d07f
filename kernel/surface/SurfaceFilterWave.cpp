// Wave effects: Parasitize shifts rows sideways in place by a wave of the row
// number; PutBobBlur copies a source through a sine-table displacement whose
// wave direction is turned by an angle.
#include "foundation/OmzCpu.h"
#include "foundation/OmzMath.h"
#include "surface/OmzSurface.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OMZ_WAVE_AVX2 1
#endif

#include "foundation/OmzTrunc.h"

namespace {

// 32-bit wrap-around arithmetic of the 16.16 and 20.12 wave accumulators.
inline int32_t Wrap(uint32_t v) { return int32_t(v); }
inline int32_t WrapAdd(int32_t a, int32_t b) { return Wrap(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return Wrap(uint32_t(a) * uint32_t(b)); }

// PutBobBlur's sine table, filled on first use and kept for the process,
// and its entries already shifted into displacements for vector lookups.
signed char sWaveTable[256];
int32_t sWaveShifts[256];
bool sWaveTablePending = true;

void FillWaveTable()
{
    for (int i = 0; i < 256; ++i) {
        sWaveTable[i] = static_cast<signed char>(int(OMZ_Sin(i * 3.1415 * 2 / 256) * 127));
        sWaveShifts[i] = sWaveTable[i] >> 3;
    }
    sWaveTablePending = false;
}

// Table lookup of accumulator value u (20.12) at frequency d with phase offset.
inline int WaveOffset(int32_t u, int32_t d, int32_t offset)
{
    const uint32_t index = (uint32_t(WrapMul(u >> 12, d)) - uint32_t(offset)) >> 16;
    return sWaveTable[index & 255u] >> 3;
}

// Wraps a coordinate into 0..size-1 (a mask for power-of-two sizes).
struct Wrapper {
    int size;
    bool pow2;
    explicit Wrapper(int s) : size(s), pow2((s & (s - 1)) == 0) {}
    int operator()(int v) const
    {
        if (pow2)
            return v & (size - 1);
        const int r = v % size;
        return r < 0 ? r + size : r;
    }
};

// One PutBobBlur row with eight pixels per step, for sources whose sizes are
// powers of two (wrapping is then a mask); returns how many pixels it did.
// The accumulators of the eight lanes are the scalar ones x steps apart.
#ifdef OMZ_WAVE_AVX2
__attribute__((target("avx2"))) int WaveRowAvx2(uint32_t* out, int width, int y, int32_t px, int32_t py,
                                                int32_t hx, int32_t hy, int32_t d, int32_t offsetX,
                                                int32_t offsetY, const OMZ_Surface& src)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(px), _mm256_mullo_epi32(lane, _mm256_set1_epi32(hx)));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(py), _mm256_mullo_epi32(lane, _mm256_set1_epi32(hy)));
    const __m256i stepX = _mm256_set1_epi32(int32_t(uint32_t(hx) * 8u));
    const __m256i stepY = _mm256_set1_epi32(int32_t(uint32_t(hy) * 8u));
    const __m256i vd = _mm256_set1_epi32(d), offX = _mm256_set1_epi32(offsetX), offY = _mm256_set1_epi32(offsetY);
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i maskX = _mm256_set1_epi32(src.width - 1), maskY = _mm256_set1_epi32(src.height - 1);
    const __m256i srcWidth = _mm256_set1_epi32(src.width), row = _mm256_set1_epi32(y);
    const int* const table = sWaveShifts;
    const int* const texels = reinterpret_cast<const int*>(src.pixels);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i iy = _mm256_and_si256(
            _mm256_srli_epi32(_mm256_sub_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vy, 12), vd), offY), 16), byte);
        const __m256i ix = _mm256_and_si256(
            _mm256_srli_epi32(_mm256_sub_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vx, 12), vd), offX), 16), byte);
        const __m256i ty = _mm256_i32gather_epi32(table, iy, 4);
        const __m256i tx = _mm256_i32gather_epi32(table, ix, 4);
        const __m256i sx = _mm256_and_si256(_mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(x), lane), tx), maskX);
        const __m256i sy = _mm256_and_si256(_mm256_add_epi32(row, ty), maskY);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(sy, srcWidth), sx);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_i32gather_epi32(texels, at, 4));
        vx = _mm256_add_epi32(vx, stepX);
        vy = _mm256_add_epi32(vy, stepY);
    }
    return x;
}
#endif

} // namespace

void OMZ_Surface::Parasitize(float level)
{
    if (!(level >= 0.001f) || PixelCount() == 0)
        return;
    const int h = height;
    for (int y = 0; y < h; ++y) {
        const int k = y - h / 2;
        const double wave1 = OMZ_Sin(double(level * float(k) * 50) * 6.28 / h);
        const double wave2 = OMZ_Sin(double(level * float(k) * 45) * 6.28 / h);
        const double shift = double(50 * level) * wave1 * wave2 * double(level);
        // A shift of the whole width or more (or no number at all) keeps the row.
        if (!(shift > -double(width) && shift < double(width)))
            continue;
        const int s = int(shift);
        uint32_t* row = pixels + ptrdiff_t(y) * width;
        if (s > 0)
            std::memmove(row + s, row, size_t(width - s) * sizeof(uint32_t));
        else if (s < 0)
            std::memmove(row, row - s, size_t(width + s) * sizeof(uint32_t));
    }
}

void OMZ_Surface::PutBobBlur(OMZ_Surface* src, int /*unused1*/, int /*unused2*/, float angle, float frequency)
{
    if (!src || src->PixelCount() == 0 || PixelCount() == 0)
        return;
    if (sWaveTablePending)
        FillWaveTable();

    // Wave frequency (16.16) and the phase offsets of the two waves.
    const int32_t d = OMZ_TruncToInt(double(frequency * 10 * 65536));
    const double phase = double(frequency) * 6.28 * 0.5;
    const int32_t offsetX = OMZ_TruncToInt(double(WrapMul(256, d)) - OMZ_Cos(phase) * d * 256);
    const int32_t offsetY = OMZ_TruncToInt(double(WrapMul(128, d)) - OMZ_Sin(phase) * d * 128);

    // Direction of the wave: accumulators in 20.12 stepping per pixel and per row.
    const float cw = float(OMZ_Cos(double(angle)) * 512);
    const float sw = float(OMZ_Sin(double(angle)) * 512);
    const int32_t hx = OMZ_TruncToInt((OMZ_Cos(angle + 1.57) * 512 - cw) * 4096 / 512);
    const int32_t hy = OMZ_TruncToInt((OMZ_Sin(angle + 1.57) * 512 - sw) * 4096 / 512);
    const int32_t bx = OMZ_TruncToInt((OMZ_Cos(angle + 3.14 + 1.57) * 512 - cw) * 4096 / 512);
    const int32_t by = OMZ_TruncToInt((OMZ_Sin(angle + 3.14 + 1.57) * 512 - sw) * 4096 / 512);
    int32_t ux = OMZ_TruncToInt(double(cw * 4096));
    int32_t uy = OMZ_TruncToInt(double(sw * 4096));

    const Wrapper wrapX(src->width), wrapY(src->height);
#ifdef OMZ_WAVE_AVX2
    // Eight lanes need power-of-two sizes and source offsets within 31 bits.
    const bool lanes = OMZ_CpuHasAvx2() && wrapX.pow2 && wrapY.pow2 && int64_t(src->width) * src->height <= INT32_MAX;
#endif
    for (int y = 0; y < height; ++y) {
        ux = WrapAdd(ux, bx);
        uy = WrapAdd(uy, by);
        int32_t px = ux, py = uy;
        uint32_t* out = pixels + ptrdiff_t(y) * width;
        int x = 0;
#ifdef OMZ_WAVE_AVX2
        if (lanes) {
            x = WaveRowAvx2(out, width, y, px, py, hx, hy, d, offsetX, offsetY, *src);
            px = WrapAdd(px, WrapMul(hx, x));
            py = WrapAdd(py, WrapMul(hy, x));
        }
#endif
        for (; x < width; ++x) {
            const int ty = WaveOffset(py, d, offsetY);
            const int tx = WaveOffset(px, d, offsetX);
            out[x] = src->pixels[ptrdiff_t(wrapY(y + ty)) * src->width + wrapX(x + tx)];
            px = WrapAdd(px, hx);
            py = WrapAdd(py, hy);
        }
    }
}
