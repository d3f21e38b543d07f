// The public bilinear samplers of OMZ_Surface.
#include "surface/MappingBilinear.h"
#include "surface/OmzSurface.h"

namespace {
// True when the 2 x 2 block at 24.8 coordinates (x, y) lies inside a w x h
// surface: the last column and the last row are never sampled.
bool InUsableArea(const uint32_t* pixels, int w, int h, int x, int y)
{
    return pixels && x >= 0 && y >= 0 && (x >> 8) <= w - 2 && (y >> 8) <= h - 2;
}
} // namespace

int OMZ_Surface::GetPixelRGB_BiLinear256(int x, int y)
{
    if (!InUsableArea(pixels, width, height, x, y))
        return 0;
    return int(omz_mapping::SampleBilinear(pixels, width, height, x, y) & 0x00FFFFFFu);
}

void OMZ_Surface::GetPixelRGB_BiLinear256alpha(PIXEL32& out, const int& x, const int& y, const bool& withAlpha) const
{
    if (!InUsableArea(pixels, width, height, x, y)) {
        out.value = 0;
        return;
    }
    const uint32_t sample = omz_mapping::SampleBilinear(pixels, width, height, x, y);
    // Without alpha the caller's alpha byte stays as it was.
    out.value = withAlpha ? sample : (out.value & 0xFF000000u) | (sample & 0x00FFFFFFu);
}
