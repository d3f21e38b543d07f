// Dispersion and Dispersion2: copies of a source picture whose pixels are
// displaced by the blue byte of a map picture. Coordinates into the source
// are clamped to the part of it that the target covers too. Dispersion reads
// its map as a run of pixels with the target's row length, whatever the map's
// own width; past the map's last pixel nothing is displaced.
#include "foundation/OmzCpu.h"
#include "foundation/OmzMath.h"
#include "surface/OmzSurface.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef OMZ_X86_SIMD
#include <immintrin.h>
#endif

namespace {

// Keeps level * 255 * 255 within 32-bit range.
const float kMaxDispersionAmount = 8421504.0f;

inline int MinInt(int a, int b) { return a < b ? a : b; }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline bool Usable(const OMZ_Surface* s) { return s && s->PixelCount() > 0; }

// Blue byte of the map at (x, y), 0 off the map.
inline int MapBlue(const OMZ_Surface* map, int x, int y)
{
    if (!map || x >= map->width || y >= map->height || !map->pixels)
        return 0;
    return int(map->pixels[ptrdiff_t(y) * map->width + x] & 0xFFu);
}

// One target row of Dispersion: pixel x reads blue from mapRow[x] while
// x < mapped, else 0.
struct DisperseRow {
    uint32_t* out;
    const uint32_t* mapRow;
    int mapped, y, amount, lastX, lastY;
    const uint32_t* src;
    int srcWidth;
};

// Pixels x0..end-1. Each reads its source at or after its own position in
// the target when the source is the target itself, so going left to right
// reads only pixels not yet written.
inline void DispersePixels(const DisperseRow& r, int x0, int end)
{
    for (int x = x0; x < end; ++x) {
        const int blue = x < r.mapped ? int(r.mapRow[x] & 0xFFu) : 0;
        const int d = (r.amount * blue) >> 11;
        const int sx = MinInt(x + d, r.lastX);
        const int sy = MinInt(r.y + d, r.lastY);
        r.out[x] = r.src[ptrdiff_t(sy) * r.srcWidth + sx];
    }
}

#ifdef OMZ_X86_SIMD
// The same eight pixels at a time while eight remain; returns where the
// plain form takes over. All eight sources of a group are read before any
// of its pixels is written, which gives the same pixels: no source lies
// before its own target pixel.
OMZ_TARGET_AVX2 int DisperseAvx2(const DisperseRow& r, int end)
{
    const __m256i amount = _mm256_set1_epi32(r.amount), lastX = _mm256_set1_epi32(r.lastX);
    const __m256i lastY = _mm256_set1_epi32(r.lastY), y = _mm256_set1_epi32(r.y);
    const __m256i srcWidth = _mm256_set1_epi32(r.srcWidth), lowByte = _mm256_set1_epi32(0xFF);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int* src = reinterpret_cast<const int*>(r.src);
    int x = 0;
    for (; x + 8 <= end; x += 8) {
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(x), lanes);
        // Blue past the map's pixels is 0 (those lanes are not loaded).
        __m256i blue = _mm256_setzero_si256();
        if (x + 8 <= r.mapped)
            blue = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.mapRow + x));
        else if (x < r.mapped)
            blue = _mm256_maskload_epi32(reinterpret_cast<const int*>(r.mapRow + x),
                                         _mm256_cmpgt_epi32(_mm256_set1_epi32(r.mapped), at));
        // amount * blue < 2^31 (the amount is capped for it).
        const __m256i d = _mm256_srai_epi32(_mm256_mullo_epi32(amount, _mm256_and_si256(blue, lowByte)), 11);
        const __m256i sx = _mm256_min_epi32(_mm256_add_epi32(at, d), lastX);
        const __m256i sy = _mm256_min_epi32(_mm256_add_epi32(y, d), lastY);
        const __m256i texel = _mm256_i32gather_epi32(src, _mm256_add_epi32(_mm256_mullo_epi32(sy, srcWidth), sx), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.out + x), texel);
    }
    return x;
}
#endif

} // namespace

void OMZ_Surface::Dispersion(OMZ_Surface* src, OMZ_Surface* map, float level)
{
    if (!Usable(src) || PixelCount() == 0)
        return;
    // Amount of displacement per unit of blue, 11 bits of fraction.
    float scaled = level * 255;
    if (!(scaled > 0.0f))
        scaled = 0.0f;
    if (scaled > kMaxDispersionAmount)
        scaled = kMaxDispersionAmount;
    const int amount = int(scaled);

    const int lastX = MinInt(width, src->width) - 1;
    const int lastY = MinInt(height, src->height) - 1;
    // Map pixel x + y * width for target pixel (x, y); the rows past the
    // map's pixel count read blue 0.
    const ptrdiff_t mapCount = Usable(map) ? ptrdiff_t(map->PixelCount()) : 0;
    // Every source index fits a 32-bit gather lane.
    const bool avx2 = OMZ_CpuHasAvx2() && int64_t(src->width) * src->height <= INT32_MAX;
    for (int y = 0; y < height; ++y) {
        uint32_t* out = pixels + ptrdiff_t(y) * width;
        const ptrdiff_t mapStart = ptrdiff_t(y) * width;
        const ptrdiff_t mapLeft = mapCount > mapStart ? mapCount - mapStart : 0;
        const int mapped = mapLeft < width ? int(mapLeft) : width;
        const uint32_t* mapRow = mapped > 0 ? map->pixels + mapStart : nullptr;
        const DisperseRow row{out, mapRow, mapped, y, amount, lastX, lastY, src->pixels, src->width};
        int x = 0;
#ifdef OMZ_X86_SIMD
        if (avx2)
            x = DisperseAvx2(row, width);
#endif
        DispersePixels(row, x, width);
    }
}

void OMZ_Surface::Dispersion2(OMZ_Surface* src, OMZ_Surface* map, float /*unused*/)
{
    if (!Usable(src) || PixelCount() == 0)
        return;
    const int lastX = MinInt(width, src->width) - 1;
    const int lastY = MinInt(height, src->height) - 1;
    // The wave factors depend on x or y alone.
    std::vector<double> waveX(size_t(width > 0 ? width : 0)), waveY(size_t(height > 0 ? height : 0));
    for (int x = 0; x < width; ++x)
        waveX[size_t(x)] = OMZ_Sin(0.1 * x);
    for (int y = 0; y < height; ++y)
        waveY[size_t(y)] = OMZ_Cos(0.1 * y);

    // The two-pixel border is left as it is.
    for (int y = 2; y < height - 2; ++y) {
        uint32_t* out = pixels + ptrdiff_t(y) * width;
        for (int x = 2; x < width - 2; ++x) {
            const int m = MapBlue(map, x, y);
            const int dx = int(m * waveX[size_t(x)]) >> 2;
            const int dy = int(m * waveY[size_t(y)]) >> 2;
            const int sx = Clamp(x + dx, 0, lastX);
            const int sy = Clamp(y + dy, 0, lastY);
            out[x] = src->pixels[ptrdiff_t(sy) * src->width + sx];
        }
    }
}
