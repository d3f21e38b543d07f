// The web form of surface/SurfaceLoadJpeg.cpp: the export decodes every JPEG
// picture natively and stores its pixels under the picture's own name as
// "OMZRGB24", width and height (32-bit little-endian), then the rows' RGB
// bytes, so the page shows exactly the native decode.
#include "surface/OmzSurface.h"

#include <cstring>
#include <vector>

#include "surface/SurfaceFile.h"

using namespace omz_surface_file;

int OMZ_Surface::LoadJPEG(const char* path)
{
    TraceBlock trace("OMZ_Surface::LoadJPEG");
    Reallocate(0, 0);
    FilePtr file(path ? std::fopen(path, "rb") : nullptr);
    if (!file)
        return 1;
    const long fileSize = FileSize(file.get());
    unsigned char header[16];
    if (fileSize < 16 || std::fread(header, 1, sizeof header, file.get()) != sizeof header ||
        std::memcmp(header, "OMZRGB24", 8) != 0)
        return 1;
    const int64_t w = ReadU32(header + 8), h = ReadU32(header + 12);
    if (w <= 0 || h <= 0 || w * h >= kMaxPixels || w * h * 3 > fileSize - 16)
        return 1;
    std::vector<unsigned char> rgb(size_t(w * h * 3));
    if (std::fread(rgb.data(), 1, rgb.size(), file.get()) != rgb.size())
        return 1;
    Reallocate(int(w), int(h));
    RgbToPixels(rgb.data(), pixels, PixelCount());
    return 0;
}
