// The web form of surface/SurfaceLoadPng.cpp: the export decodes every PNG
// picture natively and stores its pixels under the picture's own name as
// "OMZPNG32", width, height and 1 when the file has an alpha channel else 0
// (32-bit little-endian), then each pixel's 0xAARRGGBB value (32-bit
// little-endian), so the page shows exactly the native decode, alpha
// included.
#include "surface/OmzSurface.h"

#include <cstring>
#include <vector>

#include "surface/SurfaceFile.h"

using namespace omz_surface_file;

namespace {
const char kMagic[8] = {'O', 'M', 'Z', 'P', 'N', 'G', '3', '2'};
}

bool omz_surface_file::HoldsPngPicture(const unsigned char* head, size_t size)
{
    return size >= sizeof kMagic && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

int OMZ_Surface::LoadPNG(const char* path, bool* hasAlpha)
{
    TraceBlock trace("OMZ_Surface::LoadPNG");
    if (hasAlpha)
        *hasAlpha = false;
    Reallocate(0, 0);
    FilePtr file(path ? std::fopen(path, "rb") : nullptr);
    if (!file)
        return 1;
    const long fileSize = FileSize(file.get());
    unsigned char header[20];
    if (fileSize < 20 || std::fread(header, 1, sizeof header, file.get()) != sizeof header ||
        !HoldsPngPicture(header, sizeof header))
        return 1;
    const int64_t w = ReadU32(header + 8), h = ReadU32(header + 12);
    if (w <= 0 || h <= 0 || w * h >= kMaxPixels || w * h * 4 > fileSize - 20)
        return 1;
    std::vector<unsigned char> bytes(size_t(w * h * 4));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return 1;
    Reallocate(int(w), int(h));
    for (int i = 0; i < PixelCount(); ++i)
        pixels[i] = ReadU32(bytes.data() + size_t(i) * 4);
    if (hasAlpha)
        *hasAlpha = ReadU32(header + 16) == 1;
    return 0;
}
