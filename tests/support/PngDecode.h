#pragma once
// Reads a PNG file with libpng, an independent decoder of the files the
// player writes.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace omztest {

// The pixels as 0x00RRGGBB words, row after row; empty when the file cannot
// be read.
inline std::vector<uint32_t> DecodePng(const std::string& path, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    width = int(image.width);
    height = int(image.height);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return pixels;
}

} // namespace omztest
