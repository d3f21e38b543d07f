// PNG pictures through libpng (the WebAssembly build reads the pixels the
// export decoded beforehand instead: web/platform/SurfaceLoadPngWeb.cpp).
// Every colour type and depth loads: grey and palette pictures become their
// colours, 16-bit samples are rounded to the nearest of 256 levels, and
// interlaced pictures are put together. A picture with an alpha channel or a
// transparent colour (tRNS) keeps its alpha in the pixels' alpha byte; an
// opaque one has alpha byte 0, the same pixels as a JPEG or BMP of it.
#include "surface/OmzSurface.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <png.h>

#include "surface/SurfaceFile.h"

using namespace omz_surface_file;

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PngFatalError(png_structp png, png_const_charp text)
{
    {
        const std::string line = std::string("PNG: ") + text;
        OMZ_Sniffer::Message(line.c_str());
    } // gone before the jump, which runs no destructor
    png_longjmp(png, 1);
}

// Warnings (a bad checksum on an ancillary chunk, an unknown chunk) are not
// worth a report: the picture loads.
void PngSilentWarning(png_structp, png_const_charp) {}

// The nearest 8-bit level of a 16-bit sample: v * 255 / 65535 rounded.
inline unsigned char Level8(const unsigned char* big)
{
    const uint32_t v = (uint32_t(big[0]) << 8) | big[1];
    return static_cast<unsigned char>((v * 255u + 32767u) / 65535u);
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Decodes into rows of RGB or RGBA samples (8 or 16 bits each). No C++
// object with a destructor is made between setjmp and longjmp: the buffers
// and the reader belong to the caller.
bool DecodePng(PngReader& reader, FILE* file, long fileSize, std::vector<unsigned char>& samples,
               std::vector<png_bytep>& rows, int& w, int& h, int& channels, int& depth)
{
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Deflate packs at most about 1032 bytes into one, and a pixel takes
    // its samples' bits: a header claiming more pixels than that is refused
    // before anything is allocated for it.
    const int64_t claimed = int64_t(width) * int64_t(height);
    const int64_t pixelBits = std::max(1, int(png_get_channels(png, info)) * int(png_get_bit_depth(png, info)));
    const int64_t plausible = int64_t(fileSize) * 1032 * 8 / pixelBits + (int64_t(1) << 16);
    if (claimed <= 0 || claimed >= kMaxPixels || claimed > plausible) {
        OMZ_Sniffer::Message("PNG: size not plausible for the file");
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    depth = png_get_bit_depth(png, info);
    if (channels != (alpha ? 4 : 3) || (depth != 8 && depth != 16)) {
        OMZ_Sniffer::Message("PNG: unexpected layout after conversion");
        return false;
    }
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != size_t(width) * size_t(channels) * size_t(depth / 8))
        return false;
    try {
        samples.assign(rowBytes * size_t(height), 0);
        rows.assign(height, nullptr);
    } catch (const std::bad_alloc&) {
        OMZ_Sniffer::Message("PNG: not enough memory for the picture");
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = samples.data() + size_t(y) * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    w = int(width);
    h = int(height);
    return true;
}

} // namespace

bool omz_surface_file::HoldsPngPicture(const unsigned char* head, size_t size)
{
    return size >= sizeof kPngSignature && std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0;
}

int OMZ_Surface::LoadPNG(const char* path, bool* hasAlpha)
{
    TraceBlock trace("OMZ_Surface::LoadPNG");
    if (hasAlpha)
        *hasAlpha = false;
    // The surface has no pixels from here until a successful decode.
    Reallocate(0, 0);
    FilePtr file(path ? std::fopen(path, "rb") : nullptr);
    if (!file)
        return 1;
    const long fileSize = FileSize(file.get());
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFatalError, PngSilentWarning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    if (fileSize <= 0 || !reader.info)
        return 1;
    std::vector<unsigned char> samples;
    std::vector<png_bytep> rows;
    int w = 0, h = 0, channels = 0, depth = 0;
    if (!DecodePng(reader, file.get(), fileSize, samples, rows, w, h, channels, depth))
        return 1;
    file.reset();
    Reallocate(w, h);
    if (PixelCount() == 0)
        return 1;
    const int step = depth / 8;
    const unsigned char* s = samples.data();
    for (int i = 0; i < PixelCount(); ++i, s += channels * step) {
        const uint32_t r = step == 2 ? Level8(s) : s[0];
        const uint32_t g = step == 2 ? Level8(s + 2) : s[step];
        const uint32_t b = step == 2 ? Level8(s + 4) : s[2 * step];
        const uint32_t a = channels == 4 ? (step == 2 ? Level8(s + 6) : s[3]) : 0u;
        pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    if (hasAlpha)
        *hasAlpha = channels == 4;
    return 0;
}
