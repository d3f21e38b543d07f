#pragma once
// What the picture loaders share: files closed on every path out, the trace
// block of a load, and the largest picture they accept.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "foundation/OmzSniffer.h"

namespace omz_surface_file {

// Closes the file on every path out of a loader.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Leaves the trace block on every path out of a traced operation.
struct TraceBlock {
    explicit TraceBlock(const char* name) { OMZ_Sniffer::Enter(name); }
    ~TraceBlock() { OMZ_Sniffer::Leave(); }
};

inline uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline long FileSize(FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    return size;
}

// Pictures are addressed with 32-bit pixel counts.
// Packed RGB bytes to 0x00RRGGBB pixels.
inline void RgbToPixels(const unsigned char* rgb, uint32_t* pixels, int count)
{
    for (int i = 0; i < count; ++i, rgb += 3)
        pixels[i] = (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
}

constexpr int64_t kMaxPixels = int64_t(1) << 28;

// Whether a file beginning with these bytes is one LoadPNG reads: the PNG
// signature (in the web build, the pixels the export decoded a PNG into).
bool HoldsPngPicture(const unsigned char* head, size_t size);


} // namespace omz_surface_file
