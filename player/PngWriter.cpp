/*
 * Packs 32-bit pixels into RGB bytes and has libpng encode them into a file. WriteSurfacePng
 * passes a surface's fields to WritePixelsPng with a temporary buffer, while a caller of
 * WritePixelsPng brings its own. Failures return false with the reason in error.
 */
#include "PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "surface/OmzSurface.h"

bool WriteSurfacePng(const OMZ_Surface& surface, const std::string& path, std::string& error)
{
    std::vector<uint8_t> rows;
    return WritePixelsPng(surface.pixels, surface.width, surface.height, path, rows, error);
}

// rows is scratch space: resize keeps its capacity, so a caller that passes the same vector for
// frames of one size allocates once. Empty input is refused before the file is opened, so an
// existing file is not truncated.
bool WritePixelsPng(const uint32_t* pixels, int width, int height, const std::string& path,
                    std::vector<uint8_t>& rows, std::string& error)
{
    if (width <= 0 || height <= 0 || !pixels) {
        error = "empty frame";
        return false;
    }
    // The whole picture as RGB bytes, row after row.
    const size_t rowBytes = size_t(width) * 3;
    rows.resize(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + size_t(y) * size_t(width);
        uint8_t* target = rows.data() + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // The pixel 0x00FF8040 becomes the bytes FF, 80, 40.
            target[3 * x + 0] = uint8_t(source[x] >> 16);
            target[3 * x + 1] = uint8_t(source[x] >> 8);
            target[3 * x + 2] = uint8_t(source[x]);
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so it must come before the writing
    // calls.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "the PNG encoder failed";
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows.data() + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only here, so a full disk can first show as a failed
    // close.
    if (std::fclose(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
