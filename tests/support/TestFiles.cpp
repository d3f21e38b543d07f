/*
 * Gives tests a scratch directory and builds small image, sound and surface fixtures in memory. A
 * single Scratch object, made on first use, supplies the directory behind ScratchPath and deletes
 * it with its contents at program exit. The BMP and WAV builders fill zeroed byte vectors at fixed
 * header offsets in little-endian order; WriteFile puts such bytes on disk.
 */
#include "support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "surface/OmzSurface.h"

namespace fs = std::filesystem;

namespace omztest {

namespace {
struct Scratch {
    std::string dir;
    Scratch()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char tmpl[] = "/tmp/omztest.XXXXXX";
        const char* made = mkdtemp(tmpl);
        dir = made ? made : "/tmp";
    }
    ~Scratch()
    {
        // If no directory could be made, dir is the shared /tmp and must be left alone. The
        // error_code overload reports a failed removal without throwing from the destructor.
        std::error_code ec;
        if (dir != "/tmp")
            fs::remove_all(dir, ec);
    }
};
Scratch& TheScratch()
{
    static Scratch s;
    return s;
}
} // namespace

std::string ScratchDir() { return TheScratch().dir; }
std::string ScratchPath(const std::string& name) { return ScratchDir() + "/" + name; }

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened reads as an empty string.
    ss << f.rdbuf();
    return ss.str();
}

std::string Unindented(const std::string& text)
{
    std::string flat;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // Skips only the spaces directly after a line break; spaces within a line, such as
            // those in attribute values, are kept.
            while (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
            continue;
        }
        flat += text[i];
    }
    return flat;
}

static void Put16(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
static void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

std::vector<unsigned char> MakeTwelveBitJpeg(std::vector<unsigned char> bytes)
{
    // The bound keeps i + 4 valid: two marker bytes and two length bytes come before the
    // precision.
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 1] = 0xC1; // extended sequential
            bytes[i + 4] = 12;   // sample precision
            return bytes;
        }
    }
    return {};
}

std::vector<unsigned char> MakeBmp(int w, int h, const std::vector<uint32_t>& colours, bool topDown,
                                   int bitsPerPixel, int compression)
{
    const size_t rowBytes = size_t(w) * 3;
    std::vector<unsigned char> b(54 + rowBytes * size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    // A negative height marks top-down rows: -2 is stored as FE FF FF FF.
    Put32(b, 22, uint32_t(topDown ? -h : h));
    Put16(b, 26, 1);
    // Depth and compression change only the header. The pixels below are three bytes each whatever
    // these say, so other values make a header that disagrees with its data.
    Put16(b, 28, uint32_t(bitsPerPixel));
    Put32(b, 30, uint32_t(compression));
    for (int y = 0; y < h; ++y) {
        // Bottom-up with h = 3, the top row y = 0 goes to file row 2.
        const int fileRow = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colours[size_t(y) * w + x];
            unsigned char* p = &b[54 + size_t(fileRow) * rowBytes + size_t(x) * 3];
            // Stored blue, green, red: 0x00112233 becomes 33 22 11.
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    }
    return b;
}

std::vector<unsigned char> MakeSilentWav(double seconds)
{
    // Two 16-bit channels take 4 bytes a frame: 0.5 seconds is 22050 frames and 88200 data bytes.
    const uint32_t frames = uint32_t(seconds * 44100), data = frames * 4;
    std::vector<unsigned char> bytes(44 + data, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + size_t(i)] = (unsigned char)(v >> (8 * i));
    };
    std::memcpy(&bytes[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    put(4, 36 + data, 4);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 2, 2);
    put(24, 44100, 4);
    put(28, 44100 * 4, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    std::memcpy(&bytes[36], "data", 4);
    put(40, data, 4);
    return bytes;
}

OMZ_Surface* MakeSurface(int w, int h, uint32_t fill)
{
    // No reference is taken here; the caller does that, as Surf does, or owns the surface
    // outright, as NoiseSurface does.
    OMZ_Surface* s = new OMZ_Surface(w, h);
    for (int i = 0; i < s->PixelCount(); ++i)
        s->pixels[i] = fill;
    return s;
}

} // namespace omztest
