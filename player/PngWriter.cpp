#include "PngWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "surface/OmzSurface.h"

bool WriteSurfacePng(const OMZ_Surface& surface, const std::string& path, std::string& error)
{
    if (surface.width <= 0 || surface.height <= 0 || !surface.pixels) {
        error = "empty frame";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Everything that setjmp may come back to is created before it.
    std::vector<png_byte> row(size_t(surface.width) * 3);
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "the PNG encoder failed";
        return false;
    }
    png_init_io(png, file);
    // Fast compression: frames are many and large files are cheap.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(surface.width), png_uint_32(surface.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < surface.height; ++y) {
        const uint32_t* source = surface.pixels + size_t(y) * size_t(surface.width);
        for (int x = 0; x < surface.width; ++x) {
            row[size_t(x) * 3 + 0] = png_byte(source[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(source[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
