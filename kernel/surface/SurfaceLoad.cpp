/*
 * Fills a surface from a picture file or resizes it from a line of text, and copies a mask into
 * the alpha byte. Init takes either a quoted file name, passed on to LoadFile, or two sizes.
 * LoadFile picks the decoder from the file's first bytes, then from the last letter of its name.
 * LoadBMP checks and reads the whole picture into a buffer before it reallocates the surface, so a
 * refused BMP leaves the old pixels in place.
 */
#include "surface/OmzSurface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/OmzSniffer.h"
#include "surface/SurfaceFile.h"

using namespace omz_surface_file;

namespace {

// Whether the file at path starts as a PNG does.
bool IsPngFile(const char* path)
{
    FilePtr file(std::fopen(path, "rb"));
    unsigned char head[16];
    // A file that cannot be opened counts as zero bytes read; only the first got bytes of head are
    // set.
    const size_t got = file ? std::fread(head, 1, sizeof head, file.get()) : 0;
    return HoldsPngPicture(head, got);
}

} // namespace

int OMZ_Surface::LoadFile(const char* path, bool* hasAlpha)
{
    // Cleared up front because the BMP and JPEG paths never receive the pointer.
    if (hasAlpha)
        *hasAlpha = false;
    if (!path)
        return LoadJPEG(path);
    // The signature goes first, so that a PNG loads whatever its name; the
    // rule by last letter is kept for every other file, so that each name
    // loads as it always did.
    if (IsPngFile(path))
        return LoadPNG(path, hasAlpha);
    const size_t n = std::strlen(path);
    // The test is case-sensitive: "a.bmp" goes to LoadBMP, "a.BMP" to LoadJPEG.
    if (n > 0 && path[n - 1] == 'p')
        return LoadBMP(path);
    return LoadJPEG(path);
}

// Reads width * height triplets, so the surface must already have the picture's size. Bytes come
// blue first and the top byte stays 0: 10, 20, 30 in hex become 0x00302010.
void OMZ_Surface::BMP_24to32(const unsigned char* triplets, uint32_t* out)
{
    const int n = width * height;
    for (int i = 0; i < n; ++i, triplets += 3)
        out[i] = (uint32_t(triplets[2]) << 16) | (uint32_t(triplets[1]) << 8) | uint32_t(triplets[0]);
}

int OMZ_Surface::LoadBMP(const char* path)
{
    TraceBlock trace("OMZ_Surface::LoadBMP");
    FilePtr file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        OMZ_Sniffer::Message("fichier non trouvé!");
        return 1;
    }
    const long fileSize = FileSize(file.get());

    unsigned char header[54];
    // Fields beyond the end of a short file then read as 0, and the bit depth test rejects it.
    std::memset(header, 0, sizeof header);
    const size_t got = std::fread(header, 1, sizeof header, file.get());
    if (got < 2 || ReadU16(header) != 0x4D42) {
        OMZ_Sniffer::Message("fichier non bmp!");
        return 2;
    }
    if (ReadU16(header + 28) != 24) {
        OMZ_Sniffer::Message("BMP pas 24 Bits");
        return 3;
    }
    const int32_t fileWidth = int32_t(ReadU32(header + 18));
    const int32_t fileHeight = int32_t(ReadU32(header + 22));
    // BMP rows are padded to 4 bytes; a width divisible by 4 needs no padding (4 * 3 = 12), so
    // rows can be read back to back.
    if (fileWidth & 3) {
        OMZ_Sniffer::Message("Pas multiple de 4");
        return 4;
    }
    if (ReadU32(header + 30) != 0) {
        OMZ_Sniffer::Message("Compression non supportée");
        return 5;
    }
    // Sizes the file cannot hold are refused before anything is allocated:
    // a header never makes us ask for more memory than the file can fill.
    const int64_t w = fileWidth;
    // Widened before negating, since the lowest 32-bit value has no positive counterpart.
    const int64_t h = fileHeight < 0 ? -int64_t(fileHeight) : int64_t(fileHeight);
    const int64_t offset = ReadU32(header + 10);
    // The pixel limit is tested before the product is tripled. A 4 x 2 picture at offset 54 needs
    // 24 bytes, hence a file of at least 78.
    if (w <= 0 || h <= 0 || w * h >= kMaxPixels || got < sizeof header || offset > fileSize ||
        w * h * 3 > int64_t(fileSize) - offset) {
        OMZ_Sniffer::Message("fichier BMP tronqué!");
        return 6;
    }
    const int width32 = int(w), height32 = int(h);
    const size_t rowBytes = size_t(w) * 3;
    std::vector<unsigned char> buffer(rowBytes * size_t(h), 0);
    if (std::fseek(file.get(), long(offset), SEEK_SET) != 0) {
        OMZ_Sniffer::Message("fichier BMP tronqué!");
        return 6;
    }
    // A negative height means rows stored top first; otherwise the file's first row is the bottom
    // one.
    if (fileHeight < 0) {
        if (std::fread(buffer.data(), 1, buffer.size(), file.get()) != buffer.size()) {
            OMZ_Sniffer::Message("fichier BMP tronqué!");
            return 6;
        }
    } else {
        for (int64_t row = h - 1; row >= 0; --row) {
            if (std::fread(buffer.data() + size_t(row) * rowBytes, 1, rowBytes, file.get()) != rowBytes) {
                OMZ_Sniffer::Message("fichier BMP tronqué!");
                return 6;
            }
        }
    }
    file.reset();
    OMZ_Sniffer::Message("Chargement surface BMP : OK");

    Reallocate(width32, height32);
    BMP_24to32(buffer.data(), pixels);
    return 0;
}

void OMZ_Surface::Init(char* text)
{
    TraceBlock trace("OMZ_Surface::Init");
    if (!text)
        return;
    while (*text == ' ')
        ++text;
    if (*text == '"') {
        // The closing quote is cut off the caller's text in place.
        const size_t n = std::strlen(text);
        text[n - 1] = '\0';
        const char* name = text + 1;
        if (n < 2)
            name = text + n - 1; // a lone quote leaves an empty name
        LoadFile(name);
        return;
    }
    int w = width, h = height;
    // With one number only, w is already overwritten, so both sizes are restored.
    if (std::sscanf(text, "%d %d", &w, &h) != 2) {
        w = width;
        h = height;
    }
    OMZ_Sniffer::Value("TailleX", w);
    OMZ_Sniffer::Value("TailleY", h);
    if (w <= 0 || h <= 0 || int64_t(w) * h >= kMaxPixels) {
        Reallocate(0, 0);
        return;
    }
    Reallocate(w, h);
}

// Stretches the mask over the surface by nearest lower sample: with a mask 2 wide and a surface 4
// wide, x = 3 reads column 3 * 2 / 4 = 1. Only the mask's low byte survives the shift into alpha;
// colours are kept.
void OMZ_Surface::SetAlphaChannel(OMZ_Surface* mask)
{
    if (!mask || !mask->pixels || !pixels)
        return;
    const int64_t mw = mask->width, mh = mask->height;
    const int64_t W = width, H = height;
    for (int64_t y = 0; y < H; ++y) {
        const uint32_t* maskRow = mask->pixels + ((y * mh) / H) * mw;
        uint32_t* row = pixels + y * W;
        for (int64_t x = 0; x < W; ++x) {
            const uint32_t m = maskRow[(x * mw) / W];
            row[x] = (m << 24) | (row[x] & 0x00FFFFFFu);
        }
    }
}
