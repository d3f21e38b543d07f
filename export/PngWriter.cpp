#include "PngWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/OmzCpu.h"
#ifdef OMZ_X86_SIMD
#include <immintrin.h>
#endif

#include "PngDeflate.h"
#include "surface/OmzSurface.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "filtered pixels are stored as little-endian words");

namespace {

constexpr size_t kChunkMax = 0x7FFFFFFF;  // longest PNG chunk

void PutBig32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// Length, type and (left for later) data of a chunk starting at at.
void BeginChunk(uint8_t* at, const char* type, size_t length)
{
    PutBig32(at, uint32_t(length));
    std::memcpy(at + 4, type, 4);
}

// The CRC of the type and data of the chunk at at, stored after its data;
// returns where the next chunk starts.
uint8_t* EndChunk(uint8_t* at, size_t length)
{
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, at + 4, uInt(4 + length));
    PutBig32(at + 8 + length, uint32_t(crc));
    return at + 12 + length;
}

// A row as the "Sub" filter has it: filter type 1, then each byte of R, G
// and B minus the same byte of the pixel to its left. Pixels from first on;
// each is stored as four bytes, the fourth overwritten by the next pixel,
// so target needs one byte of room past the row.
void SubFilterPixels(const uint32_t* source, int first, int width, uint8_t* target)
{
    uint32_t left = first ? source[first - 1] : 0;
    for (int x = first; x < width; ++x) {
        const uint32_t pixel = source[x];
        // Four byte-wise subtractions at once, no borrow crossing bytes.
        const uint32_t d = ((pixel | 0x80808080u) - (left & 0x7F7F7F7Fu)) ^ ((pixel ^ ~left) & 0x80808080u);
        const uint32_t rgb = __builtin_bswap32(d << 8);  // R, G, B, 0 in memory order
        std::memcpy(target + 3 * x, &rgb, 4);
        left = pixel;
    }
}

#ifdef OMZ_X86_SIMD
// The same eight pixels at a time from pixel 1; the last sixteen-byte store
// of a row reaches up to four bytes past it.
OMZ_TARGET_AVX2 void SubFilterRowAvx2(const uint32_t* source, int width, uint8_t* target)
{
    // Within each half: R, G, B of four pixels, then four unused bytes.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 1;
    for (; x + 8 <= width; x += 8) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x - 1));
        const __m256i rgb = _mm256_shuffle_epi8(_mm256_sub_epi8(here, left), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 3 * x), _mm256_castsi256_si128(rgb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 3 * x + 12), _mm256_extracti128_si256(rgb, 1));
    }
    SubFilterPixels(source, x, width, target);
}
#endif

// Row y filtered into target: the filter byte, then the pixels.
void SubFilterRow(const uint32_t* source, int width, uint8_t* target)
{
    *target++ = 1;
    SubFilterPixels(source, 0, 1, target);
#ifdef OMZ_X86_SIMD
    if (OMZ_CpuHasAvx2()) {
        SubFilterRowAvx2(source, width, target);
        return;
    }
#endif
    SubFilterPixels(source, 1, width, target);
}

} // namespace

bool WriteSurfacePng(const OMZ_Surface& surface, const std::string& path, std::string& error)
{
    std::vector<uint8_t> rows;
    return WritePixelsPng(surface.pixels, surface.width, surface.height, path, rows, error);
}

bool WritePixelsPng(const uint32_t* pixels, int width, int height, const std::string& path,
                    std::vector<uint8_t>& rows, std::string& error)
{
    if (width <= 0 || height <= 0 || !pixels) {
        error = "empty frame";
        return false;
    }
    // rows holds the filtered picture, then the file built after it (each
    // filtered row may write four bytes past its end: into the next row,
    // which is filtered after it, or into the file, which is built after).
    const size_t rowBytes = 1 + size_t(width) * 3;
    if (size_t(height) > kChunkMax / rowBytes) {
        error = "frame too large for one PNG data chunk";
        return false;
    }
    const size_t filtered = rowBytes * size_t(height);
    const size_t bound = DeflateZlibBound(filtered);
    if (bound > kChunkMax) {
        error = "frame too large for one PNG data chunk";
        return false;
    }
    rows.resize(filtered + 8 + 25 + 12 + bound + 12);
    for (int y = 0; y < height; ++y)
        SubFilterRow(pixels + size_t(y) * size_t(width), width, rows.data() + size_t(y) * rowBytes);

    uint8_t* const file = rows.data() + filtered;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::memcpy(file, kSignature, 8);
    uint8_t* at = file + 8;
    BeginChunk(at, "IHDR", 13);
    PutBig32(at + 8, uint32_t(width));
    PutBig32(at + 12, uint32_t(height));
    const uint8_t format[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, not interlaced
    std::memcpy(at + 16, format, 5);
    at = EndChunk(at, 13);
    const size_t compressed = DeflateZlib(rows.data(), filtered, rowBytes, at + 8);
    BeginChunk(at, "IDAT", compressed);
    at = EndChunk(at, compressed);
    BeginChunk(at, "IEND", 0);
    at = EndChunk(at, 0);

    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    const size_t size = size_t(at - file);
    const bool written = std::fwrite(file, 1, size, out) == size;
    const int writeErrno = errno;
    if (std::fclose(out) != 0 || !written) {
        error = std::strerror(written ? errno : writeErrno);
        return false;
    }
    return true;
}
