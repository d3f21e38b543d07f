// Dispersion and Dispersion2: copies of a source picture whose pixels are
// displaced by the blue byte of a map picture. Coordinates into the source
// are clamped to the part of it that the target covers too. Dispersion reads
// its map as a run of pixels with the target's row length, whatever the map's
// own width; past the map's last pixel nothing is displaced.
#include "surface/OmzSurface.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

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
    for (int y = 0; y < height; ++y) {
        uint32_t* out = pixels + ptrdiff_t(y) * width;
        const ptrdiff_t mapStart = ptrdiff_t(y) * width;
        const ptrdiff_t mapLeft = mapCount > mapStart ? mapCount - mapStart : 0;
        const int mapped = mapLeft < width ? int(mapLeft) : width;
        const uint32_t* mapRow = mapped > 0 ? map->pixels + mapStart : nullptr;
        for (int x = 0; x < width; ++x) {
            const int blue = x < mapped ? int(mapRow[x] & 0xFFu) : 0;
            const int d = (amount * blue) >> 11;
            const int sx = MinInt(x + d, lastX);
            const int sy = MinInt(y + d, lastY);
            out[x] = src->pixels[ptrdiff_t(sy) * src->width + sx];
        }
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
        waveX[size_t(x)] = std::sin(0.1 * x);
    for (int y = 0; y < height; ++y)
        waveY[size_t(y)] = std::cos(0.1 * y);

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
