/*
 * Exercises how OMZ_Surface is filled from BMP and JPEG files, from an Init string and from an
 * alpha mask. Each file test writes its pictures to scratch paths, loads them, then compares the
 * return code, the size, the pixels as 0x00RRGGBB words or the text left in the trace. The fixture
 * opens that trace before a test body runs, and the tests read it back from disk. JPEG inputs come
 * from two libjpeg writers, and ImageMagick serves as the reference for CMYK colours. The error
 * reporter is global state, so the test that installs one also removes it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "OmzKernel.h"
#include "support/TestFiles.h"

namespace {

using omztest::ScratchPath;
using Surface = std::unique_ptr<OMZ_Surface>;

// Writes a JPEG of w x h with 1 or 3 components from 0x00RRGGBB colours.
void WriteJpeg(const std::string& path, int w, int h, int components, const std::vector<uint32_t>& colours)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT here leaves only this helper; the calling test goes on and fails later at
    // its load.
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults are derived from in_color_space and input_components, so both are set first;
    // the quality call then adjusts the tables made here.
    jpeg_set_defaults(&c);
    // Quality 100 keeps the loss to rounding, which lets the colour test demand values within 5 of
    // pure red.
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * components);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t v = colours[size_t(y) * w + x];
            if (components == 3) {
                row[3 * x] = uint8_t(v >> 16);
                row[3 * x + 1] = uint8_t(v >> 8);
                row[3 * x + 2] = uint8_t(v);
            } else {
                // Grey input uses only the low byte of the colour word.
                row[x] = uint8_t(v);
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing flushes libjpeg's last buffer into f, so the file may be closed only afterwards.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Gives each test an opened trace at a fixed scratch path; a loader's messages are checked by
// searching that text.
class SurfaceLoad : public ::testing::Test {
protected:
    void SetUp() override { OMZ_Sniffer::Open(ScratchPath("load.trace.txt")); }
    std::string Trace() { return omztest::ReadText(ScratchPath("load.trace.txt")); }
};

TEST_F(SurfaceLoad, BmpPixelsAndRowOrder)
{
    std::vector<uint32_t> colours(8);
    for (int i = 0; i < 8; ++i)
        colours[i] = 0x00102030 + uint32_t(i);
    // Three different channel values make a red and blue swap visible, which a grey pixel would
    // hide.
    colours[0] = 0x00302010; // stored as bytes 0x10, 0x20, 0x30
    // The two files differ only in the row order flag, and both must load into the same top-first
    // pixel array. One goes through LoadFile and the other straight to LoadBMP, so the dispatch is
    // covered too.
    omztest::WriteFile(ScratchPath("up.bmp"), omztest::MakeBmp(4, 2, colours, false));
    omztest::WriteFile(ScratchPath("down.bmp"), omztest::MakeBmp(4, 2, colours, true));
    OMZ_Surface a, b;
    EXPECT_EQ(a.LoadFile(ScratchPath("up.bmp").c_str()), 0);
    EXPECT_EQ(b.LoadBMP(ScratchPath("down.bmp").c_str()), 0);
    ASSERT_EQ(a.width, 4);
    ASSERT_EQ(a.height, 2);
    ASSERT_EQ(b.width, 4);
    ASSERT_EQ(b.height, 2);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(a.pixels[i], colours[i]);
        EXPECT_EQ(b.pixels[i], colours[i]);
    }
    EXPECT_EQ(a.pixels[0], 0x00302010u);
    EXPECT_NE(Trace().find("OMZ_Surface::LoadBMP()\n{\n   Chargement surface BMP : OK\n}\n"), std::string::npos);
}

TEST_F(SurfaceLoad, BmpErrorsKeepTheSurface)
{
    const std::vector<uint32_t> six(12, 0x111111);
    omztest::WriteFile(ScratchPath("six.bmp"), omztest::MakeBmp(6, 2, six));
    const std::vector<uint32_t> four(8, 0x111111);
    omztest::WriteFile(ScratchPath("eight.bmp"), omztest::MakeBmp(4, 2, four, false, 8));
    omztest::WriteFile(ScratchPath("rle.bmp"), omztest::MakeBmp(4, 2, four, false, 24, 1));
    omztest::WriteText(ScratchPath("text.bmp"), "hello, not a picture at all");
    // A 4 x 2 picture at 24 bits takes 54 header bytes plus 2 rows of 12, 78 in all; cutting 5
    // leaves the last row incomplete.
    std::vector<unsigned char> truncated = omztest::MakeBmp(4, 2, four);
    truncated.resize(truncated.size() - 5);
    omztest::WriteFile(ScratchPath("short.bmp"), truncated);
    // Offsets 22 to 25 hold the height, low byte first, so FF FF FF 7F reads as 0x7FFFFFFF. At 12
    // bytes a row the pixel size no longer fits in 32 bits, and the loader must still answer 6 as
    // for a short file.
    std::vector<unsigned char> huge = omztest::MakeBmp(4, 2, four);
    huge[22] = 0xFF; // height 0x7FFFFF02 rows in a 78-byte file
    huge[23] = 0xFF;
    huge[24] = 0xFF;
    huge[25] = 0x7F;
    omztest::WriteFile(ScratchPath("huge.bmp"), huge);

    // Pairs a bad file with its return code and trace message. Each cause has its own code, except
    // that the last two both count as truncated.
    struct Case {
        const char* file;
        int result;
        const char* message;
    } cases[] = {
        {"missing.bmp", 1, "fichier non trouvé!"}, {"text.bmp", 2, "fichier non bmp!"},
        {"eight.bmp", 3, "BMP pas 24 Bits"},       {"six.bmp", 4, "Pas multiple de 4"},
        {"rle.bmp", 5, "Compression non supportée"}, {"short.bmp", 6, "fichier BMP tronqué!"},
        {"huge.bmp", 6, "fichier BMP tronqué!"},
    };
    for (const Case& c : cases) {
        // Reopens the trace for each case. This matters for huge.bmp, which expects the same
        // message as short.bmp: leftover text would satisfy the search.
        SetUp();
        // A new 2 x 2 surface of known colour shows that a failed BMP load changes neither size
        // nor pixels.
        Surface s(omztest::MakeSurface(2, 2, 0xABCDEF));
        EXPECT_EQ(s->LoadBMP(ScratchPath(c.file).c_str()), c.result) << c.file;
        EXPECT_EQ(s->width, 2);
        EXPECT_EQ(s->height, 2);
        EXPECT_EQ(s->pixels[3], 0xABCDEFu);
        EXPECT_EQ(Trace().find(std::string("   ") + c.message + "\n}\n") != std::string::npos, true) << c.file;
    }
}

TEST_F(SurfaceLoad, DispatchByLastLetter)
{
    const std::vector<uint32_t> c(16, 0x204060);
    omztest::WriteFile(ScratchPath("a.bmp"), omztest::MakeBmp(4, 4, c));
    omztest::WriteFile(ScratchPath("a.BMP"), omztest::MakeBmp(4, 4, c));
    OMZ_Surface s;
    EXPECT_EQ(s.LoadFile(ScratchPath("a.bmp").c_str()), 0);
    EXPECT_EQ(s.LoadFile(ScratchPath("a.BMP").c_str()), 1); // goes to the JPEG decoder
    // Unlike a failed BMP load, a failed JPEG load empties the surface: the 16 pixels from a.bmp
    // are gone.
    EXPECT_EQ(s.PixelCount(), 0);
    EXPECT_EQ(s.LoadFile(""), 1);
    EXPECT_EQ(s.LoadFile(nullptr), 1);
}

TEST_F(SurfaceLoad, JpegColourAndGreyscale)
{
    std::vector<uint32_t> flat(16 * 8, 0x00FF0000);
    WriteJpeg(ScratchPath("red.jpg"), 16, 8, 3, flat);
    std::vector<uint32_t> grey(8 * 8);
    // The ramp runs from 0 to 252, so it stays within one byte.
    for (int i = 0; i < 64; ++i)
        grey[i] = uint32_t(i * 4);
    WriteJpeg(ScratchPath("grey.jpeg"), 8, 8, 1, grey);

    OMZ_Surface s;
    ASSERT_EQ(s.LoadFile(ScratchPath("red.jpg").c_str()), 0);
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.height, 8);
    for (int i = 0; i < s.PixelCount(); ++i) {
        EXPECT_EQ(s.pixels[i] >> 24, 0u);
        EXPECT_GE((s.pixels[i] >> 16) & 0xFF, 250u);
        EXPECT_LE(s.pixels[i] & 0xFFFF, 0x0505u);
    }
    // Reuses the surface that held 16 x 8 pixels, so the load also has to replace an earlier
    // picture of another size.
    ASSERT_EQ(s.LoadFile(ScratchPath("grey.jpeg").c_str()), 0);
    // Compares the channels with each other rather than with the ramp, so JPEG loss cannot upset
    // the check.
    for (int i = 0; i < s.PixelCount(); ++i) {
        const uint32_t p = s.pixels[i];
        EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
        EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
        EXPECT_EQ(p >> 24, 0u);
    }
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    const std::string text = omztest::ReadText(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Writes w x h samples of `components` channels with libjpeg, encoded in the
// colour space `stored` (JCS_YCCK from CMYK input, JCS_UNKNOWN as given).
void WriteRawJpeg(const std::string& path, int w, int h, int components, J_COLOR_SPACE input, J_COLOR_SPACE stored,
                  const std::vector<unsigned char>& samples)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = input;
    jpeg_set_defaults(&c);
    // Must follow jpeg_set_defaults, which picks a stored colour space from the input one and
    // would overwrite this choice.
    jpeg_set_colorspace(&c, stored);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        // libjpeg takes a non-const row pointer but only reads it when compressing. With w = 40
        // and 4 components, row 2 starts at byte 320.
        JSAMPROW r = const_cast<unsigned char*>(samples.data()) + size_t(y) * w * components;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// CMYK pictures (the Adobe-inverted samples every writer stores) load as
// ImageMagick shows them in RGB, to the byte: r = (c * k + 127) / 255 on
// the stored samples is exactly its 1 - (1 - C)(1 - K) rounded.
TEST_F(SurfaceLoad, CmykAndYcckJpegsLoadAsTheirColours)
{
    if (!RunCommand("convert -version > /dev/null 2>&1"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 40, h = 24;
    const std::string cmyk = ScratchPath("cmyk.jpg"), ycck = ScratchPath("ycck.jpg");
    // The fixed seed makes the plasma picture repeatable.
    ASSERT_TRUE(RunCommand("convert -size 40x24 -seed 7 plasma:red-navy -colorspace CMYK -quality 90 '" + cmyk + "'"));
    ASSERT_TRUE(RunCommand("convert '" + cmyk + "' -depth 8 cmyk:'" + ScratchPath("cmyk.raw") + "'"));
    // The same inks stored as YCCK by libjpeg, inverted as Adobe files are.
    std::vector<unsigned char> inks = ReadBytes(ScratchPath("cmyk.raw"));
    ASSERT_EQ(inks.size(), size_t(w * h * 4));
    int blackInks = 0;
    for (size_t i = 0; i < inks.size(); ++i) {
        // Every fourth byte is the black ink; it is counted before the next line inverts it.
        blackInks += (i % 4 == 3 && inks[i] > 16);
        inks[i] = uint8_t(255 - inks[i]);
    }
    // More than 240 of the 960 pixels need real black ink, otherwise a loader that ignored that
    // channel could pass.
    EXPECT_GT(blackInks, w * h / 4); // the black channel takes part
    WriteRawJpeg(ycck, w, h, 4, JCS_CMYK, JCS_YCCK, inks);

    for (const std::string& path : {cmyk, ycck}) {
        ASSERT_TRUE(RunCommand("convert '" + path + "' -depth 8 rgb:'" + ScratchPath("rgb.raw") + "'"));
        const std::vector<unsigned char> rgb = ReadBytes(ScratchPath("rgb.raw"));
        ASSERT_EQ(rgb.size(), size_t(w * h * 3));
        OMZ_Surface s;
        ASSERT_EQ(s.LoadJPEG(path.c_str()), 0) << path;
        ASSERT_EQ(s.width, w);
        ASSERT_EQ(s.height, h);
        // Counting mismatches gives one figure per file instead of up to 960 separate failures.
        int wrong = 0;
        for (int i = 0; i < w * h; ++i) {
            const uint32_t expected = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
            wrong += (s.pixels[i] != expected);
        }
        EXPECT_EQ(wrong, 0) << path;
    }
}

TEST_F(SurfaceLoad, JpegOfAnotherColourSpaceFails)
{
    std::vector<unsigned char> samples(8 * 8 * 2, 200);
    WriteRawJpeg(ScratchPath("two.jpg"), 8, 8, 2, JCS_UNKNOWN, JCS_UNKNOWN, samples);
    OMZ_Surface s;
    EXPECT_EQ(s.LoadJPEG(ScratchPath("two.jpg").c_str()), 1);
    EXPECT_EQ(s.PixelCount(), 0);
    EXPECT_NE(Trace().find("   JPEG: colour space not supported"), std::string::npos);
}

// Global because the reporter is a plain function pointer and cannot carry a capture.
std::string g_reported;
void CaptureReport(const char* caption, const char* text) { g_reported = std::string(caption) + "|" + text; }

TEST_F(SurfaceLoad, CorruptJpegReportsAndFails)
{
    OMZ_SetErrorReporter(CaptureReport);
    omztest::WriteText(ScratchPath("bad.jpg"), "this is not a jpeg file, just words");
    Surface s(omztest::MakeSurface(2, 2, 1));
    EXPECT_EQ(s->LoadJPEG(ScratchPath("bad.jpg").c_str()), 1);
    EXPECT_EQ(s->PixelCount(), 0);
    EXPECT_EQ(s->width, 0);
    // rfind limited to position 0 is a prefix test: the caption is fixed, while the text after the
    // bar is left open.
    EXPECT_EQ(g_reported.rfind("JPEG Fatal Error|", 0), 0u);
    EXPECT_EQ(s->LoadJPEG(ScratchPath("nothing.jpg").c_str()), 1);
    // Removes the hook so that later tests do not report into g_reported.
    OMZ_SetErrorReporter(nullptr);
    EXPECT_NE(Trace().find("OMZ_Surface::LoadJPEG()\n{\n}\n"), std::string::npos);
}

TEST_F(SurfaceLoad, InitParsesSizesOrAQuotedName)
{
    OMZ_Surface s;
    // Init gets writable arrays, not literals, because it may cut the text in place, as the quoted
    // case shows.
    char sizes[] = "  320 240";
    s.Init(sizes);
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240);
    EXPECT_NE(Trace().find("OMZ_Surface::Init()\n{\n   TailleX = 320\n   TailleY = 240\n}\n"), std::string::npos);

    WriteJpeg(ScratchPath("q.jpg"), 8, 4, 3, std::vector<uint32_t>(32, 0x808080));
    std::string quoted = " \"" + ScratchPath("q.jpg") + "\"";
    std::vector<char> text(quoted.begin(), quoted.end());
    text.push_back('\0');
    s.Init(text.data());
    EXPECT_EQ(s.width, 8);
    EXPECT_EQ(s.height, 4);
    // The last element is the terminator pushed above, so size() - 2 is where the closing quote
    // stood.
    EXPECT_EQ(text[text.size() - 2], '\0'); // closing quote cut in place

    char garbage[] = "abc";
    s.Init(garbage); // keeps and reuses the previous size
    EXPECT_EQ(s.width, 8);
    EXPECT_EQ(s.height, 4);
    // An opening quote with no name after it only has to return; no size is checked until the
    // negative one has been tried.
    char lone[] = "\"";
    s.Init(lone);
    char negative[] = "-5 7";
    s.Init(negative);
    EXPECT_EQ(s.PixelCount(), 0);
}

TEST_F(SurfaceLoad, AlphaFromMaskByNearestNeighbour)
{
    Surface s(omztest::MakeSurface(4, 4, 0x00ABCDEF));
    Surface mask(omztest::MakeSurface(2, 2, 0));
    mask->pixels[0] = 0x00123456;
    mask->pixels[1] = 0x000000FF;
    mask->pixels[2] = 0x00000080;
    mask->pixels[3] = 0x00000000;
    s->SetAlphaChannel(mask.get());
    // Alpha is the low byte of the mask pixel, so 0x00123456 gives 0x56 and its upper bytes are
    // ignored.
    const uint32_t expectAlpha[4] = {0x56, 0xFF, 0x80, 0x00};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(s->pixels[y * 4 + x], (expectAlpha[(y / 2) * 2 + x / 2] << 24) | 0x00ABCDEFu);
    // A larger mask or an empty one never reads outside.
    Surface big(omztest::MakeSurface(7, 5, 0x11));
    s->SetAlphaChannel(big.get());
    // This pixel had alpha 0 from the first mask, so 0x11 shows that a second call replaces the
    // old alpha.
    EXPECT_EQ(s->pixels[15] >> 24, 0x11u);
    OMZ_Surface empty;
    // An empty surface is tried as the mask and then as the target; both calls only have to
    // return.
    s->SetAlphaChannel(&empty);
    empty.SetAlphaChannel(s.get());
}

} // namespace
