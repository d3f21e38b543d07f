#include "surface/OmzSurface.h"
#include "surface/PointRules.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Surfaces of 2^30 pixels or more cannot be addressed with 32-bit byte sizes.
const int64_t kMaxPixels = int64_t(1) << 30;

uint32_t* AllocatePixels(int w, int h)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    if (int64_t(w) * int64_t(h) >= kMaxPixels)
        throw std::bad_alloc();
    return new uint32_t[size_t(w) * size_t(h)];
}

} // namespace

OMZ_Surface::OMZ_Surface(int w, int h) : width(0), height(0), pixels(nullptr)
{
    pixels = AllocatePixels(w, h);
    if (pixels) {
        width = w;
        height = h;
    }
}

OMZ_Surface::OMZ_Surface() : width(0), height(0), pixels(nullptr) {}

OMZ_Surface::~OMZ_Surface() { delete[] pixels; }

void OMZ_Surface::Reallocate(int w, int h)
{
    uint32_t* fresh = AllocatePixels(w, h);
    delete[] pixels;
    pixels = fresh;
    width = fresh ? w : 0;
    height = fresh ? h : 0;
}

void OMZ_Surface::Clear()
{
    if (pixels)
        std::memset(pixels, 0, size_t(PixelCount()) * sizeof(uint32_t));
}

void OMZ_Surface::InverseVideo()
{
    omzpoint::Transform(pixels, PixelCount(), omzpoint::InvertRgb{});
}

// Channels are 0..255, so an amount of 255 already takes every channel to its
// limit: larger amounts give the same results.
namespace {
inline uint32_t ClampAmount(int64_t v, int64_t lo, int64_t hi) { return uint32_t(v < lo ? lo : (v > hi ? hi : v)); }
} // namespace

void OMZ_Surface::Sub(int amount)
{
    // A negative amount adds.
    const uint32_t down = ClampAmount(amount, 0, 255), up = ClampAmount(-int64_t(amount), 0, 255);
    omzpoint::Transform(pixels, PixelCount(), omzpoint::OffsetChannels{down, up});
}

void OMZ_Surface::Add(int amount)
{
    if (amount < 1)
        return;
    omzpoint::Transform(pixels, PixelCount(), omzpoint::OffsetChannels{0, ClampAmount(amount, 1, 255)});
}

void OMZ_Surface::Mul(int factor)
{
    // Negative factors make every channel negative or 0, clamped to 0.
    const uint32_t f = ClampAmount(factor, 0, 65535);
    if (f <= 256)
        omzpoint::Transform(pixels, PixelCount(), omzpoint::ScaleChannels<false>{f});
    else
        omzpoint::Transform(pixels, PixelCount(), omzpoint::ScaleChannels<true>{f});
}

void OMZ_Surface::Copy(OMZ_Surface* source)
{
    if (!source || !source->pixels || !pixels)
        return;
    // Copies what both arrays hold, so a smaller source never reads past its end.
    int n = PixelCount();
    if (source->PixelCount() < n)
        n = source->PixelCount();
    std::memmove(pixels, source->pixels, size_t(n) * sizeof(uint32_t));
}

void OMZ_Surface::Plot(int x, int y, uint32_t colour)
{
    if (pixels && x >= 0 && x < width && y >= 0 && y < height)
        pixels[y * width + x] = colour;
}

void OMZ_Surface::Line(int x1, int y1, int x2, int y2, uint32_t colour)
{
    // Bresenham, end point excluded; an error of exactly 0 steps the minor axis.
    const int64_t dx = std::llabs(int64_t(x2) - x1);
    const int64_t dy = std::llabs(int64_t(y2) - y1);
    const int sx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0);
    const int sy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    const bool steep = dy > dx;
    const int64_t major = steep ? dy : dx;
    const int64_t minor = steep ? dx : dy;
    if (major == 0 || !pixels)
        return;

    // Only steps whose major coordinate lies on the surface can draw, so the
    // walk starts at the first of them and stops after the last. The minor
    // offset after i steps is floor((2 minor i + major) / (2 major)), which is
    // what the step-by-step error term gives.
    const int64_t start = steep ? y1 : x1;
    const int step = steep ? sy : sx;
    const int64_t limit = steep ? height : width;
    int64_t first, last; // step indices, last excluded
    if (step > 0) {
        first = start < 0 ? -start : 0;
        last = limit - start;
    } else {
        first = start >= limit ? start - limit + 1 : 0;
        last = start + 1;
    }
    if (last > major)
        last = major;
    if (first >= last)
        return;

    const __int128 minorSteps = (__int128(2) * minor * first + major) / (2 * major);
    int64_t err = int64_t(__int128(2) * minor * (first + 1) - major - __int128(2) * major * minorSteps);
    int64_t x = x1, y = y1;
    if (steep) {
        y += int64_t(step) * first;
        x += int64_t(sx) * int64_t(minorSteps);
    } else {
        x += int64_t(step) * first;
        y += int64_t(sy) * int64_t(minorSteps);
    }
    for (int64_t i = first; i < last; ++i) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels[y * width + x] = colour;
        if (err >= 0) {
            if (steep)
                x += sx;
            else
                y += sy;
            err -= 2 * major;
        }
        if (steep)
            y += sy;
        else
            x += sx;
        err += 2 * minor;
    }
}
