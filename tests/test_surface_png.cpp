// PNG pictures: every colour type and depth, written by ImageMagick and by
// Pillow, loads to the pixels ImageMagick decodes from the same file (at
// the nearest 8-bit level, alpha in the alpha byte where the file has any,
// 0 where it has none); the signature chooses the decoder whatever the name; a broken or
// implausible file fails cleanly; a 12-bit JPEG is told apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "OmzKernel.h"
#include "resources/OmzResPicture.h"
#include "support/TestFiles.h"

namespace {

using omztest::ScratchPath;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    const std::string text = omztest::ReadText(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

bool HaveImageMagick() { return Shell("convert -version > /dev/null 2>&1"); }

// A Python that has Pillow (Debian's python3-pil): the one on the path, or
// the system's own when the path leads to another.
std::string PythonWithPillow()
{
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (Shell(std::string(python) + " -c 'import PIL' > /dev/null 2>&1"))
            return python;
    return "";
}

struct PngCase {
    const char* name;
    bool alpha; // the file has an alpha channel or a transparent colour
    int type, depth; // as the file's header gives them: the kind the case is for
};

// The pixels ImageMagick decodes, as the loader should give them: each of
// its 16-bit samples v at the nearest of 256 levels, (v * 255 + 32767) /
// 65535 (8-bit samples come out as they are), alpha where the file has
// any, else 0. (ImageMagick's own "-depth 8" rounds down instead, libpng's
// and Pillow's take the high byte: the nearest level is the exact one.)
std::vector<uint32_t> Reference(const std::string& path, bool alpha, int w, int h)
{
    const std::string raw = path + ".rgba";
    if (!Shell("convert '" + path + "' -depth 16 -endian LSB rgba:'" + raw + "'"))
        return {};
    const std::vector<unsigned char> bytes = ReadBytes(raw);
    if (bytes.size() != size_t(w) * size_t(h) * 8)
        return {};
    auto level = [&bytes](size_t at) {
        const uint32_t v = bytes[at] | uint32_t(bytes[at + 1]) << 8;
        return (v * 255u + 32767u) / 65535u;
    };
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (alpha ? level(i * 8 + 6) << 24 : 0u) | level(i * 8) << 16 | level(i * 8 + 2) << 8 | level(i * 8 + 4);
    return pixels;
}

// Loads each case's file and compares it with ImageMagick's decode.
void ExpectLikeImageMagick(const std::vector<PngCase>& cases, int w, int h)
{
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ScratchPath(c.name);
        const std::vector<unsigned char> file = ReadBytes(path);
        ASSERT_GT(file.size(), 28u);
        EXPECT_EQ(int(file[25]), c.type) << "colour type";
        EXPECT_EQ(int(file[24]), c.depth) << "bit depth";
        EXPECT_EQ(file[28] == 1, std::string(c.name).find("interlaced") != std::string::npos) << "interlace";
        const std::vector<uint32_t> expected = Reference(path, c.alpha, w, h);
        ASSERT_FALSE(expected.empty()) << "ImageMagick did not decode " << path;
        OMZ_Surface s;
        ASSERT_EQ(s.LoadFile(path.c_str()), 0);
        ASSERT_EQ(s.width, w);
        ASSERT_EQ(s.height, h);
        int wrong = 0, first = -1, levels = 0;
        for (int i = 0; i < w * h; ++i) {
            if (s.pixels[i] != expected[size_t(i)] && wrong++ == 0)
                first = i;
            levels += (s.pixels[i] != s.pixels[0]);
        }
        EXPECT_EQ(wrong, 0) << "first at " << first << ": " << std::hex << (first >= 0 ? s.pixels[first] : 0)
                            << " instead of " << (first >= 0 ? expected[size_t(first)] : 0);
        EXPECT_GT(levels, 0) << "a picture of one colour tests little";
    }
}

// Appends a PNG chunk: length, type, data, CRC.
void AppendChunk(std::vector<unsigned char>& file, const char* type, const std::vector<unsigned char>& data)
{
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<unsigned char>(length >> shift));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<unsigned char>(crc >> shift));
}

class SurfacePng : public ::testing::Test {
protected:
    void SetUp() override { OMZ_Sniffer::Open(ScratchPath("png.trace.txt")); }
};

TEST_F(SurfacePng, EveryKindImageMagickWritesLoadsAsImageMagickReadsIt)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string plasma = "-size 23x17 -seed 5 plasma:red-blue";
    const std::string fadeOut = "\\( -size 23x17 gradient:white-black \\) -alpha off -compose CopyOpacity -composite";
    const std::string corner = "\\( -size 23x17 xc:white -fill black -draw 'rectangle 0,0 7,7' \\) -alpha off "
                               "-compose CopyOpacity -composite";
    const std::string grey = " -colorspace Gray -define png:color-type=0 -define png:bit-depth=";
    struct Made {
        PngCase c;
        std::string arguments;
    } made[] = {
        {{"im_grey1.png", false, 0, 1}, "-size 23x17 gradient:white-black -threshold 50%" + grey + "1"},
        {{"im_grey2.png", false, 0, 2}, plasma + grey + "2"},
        {{"im_grey4.png", false, 0, 4}, plasma + grey + "4"},
        {{"im_grey8.png", false, 0, 8}, plasma + grey + "8"},
        {{"im_grey16.png", false, 0, 16}, plasma + grey + "16"},
        {{"im_grey16_trns.png", true, 0, 16}, plasma + " -colorspace Gray " + corner + " -define png:color-type=0"},
        {{"im_grey_alpha8.png", true, 4, 8},
         plasma + " " + fadeOut + " -colorspace Gray -define png:color-type=4 -define png:bit-depth=8"},
        {{"im_grey_alpha16.png", true, 4, 16},
         plasma + " " + fadeOut + " -colorspace Gray -define png:color-type=4 -define png:bit-depth=16"},
        {{"im_rgb8.png", false, 2, 8}, plasma + " -define png:color-type=2 -define png:bit-depth=8"},
        {{"im_rgb16.png", false, 2, 16}, plasma + " -define png:color-type=2 -define png:bit-depth=16"},
        {{"im_rgb16_interlaced.png", false, 2, 16}, plasma + " -define png:color-type=2 -interlace PNG"},
        {{"im_rgba8.png", true, 6, 8}, plasma + " " + fadeOut + " -define png:color-type=6 -define png:bit-depth=8"},
        {{"im_rgba16.png", true, 6, 16}, plasma + " " + fadeOut + " -define png:color-type=6 -define png:bit-depth=16"},
        {{"im_rgba16_interlaced.png", true, 6, 16},
         plasma + " " + fadeOut + " -define png:color-type=6 -define png:bit-depth=16 -interlace PNG"},
        {{"im_palette4.png", false, 3, 4}, plasma + " -colors 12 -define png:color-type=3"},
        {{"im_palette8.png", false, 3, 8}, plasma + " -colors 200 -define png:color-type=3"},
        {{"im_palette_trns.png", true, 3, 8}, plasma + " " + corner + " PNG8:"},
        {{"im_palette_alpha.png", true, 3, 8}, plasma + " " + fadeOut + " -colors 40 PNG8:"},
    };
    std::vector<PngCase> cases;
    for (const Made& m : made) {
        const std::string path = ScratchPath(m.c.name);
        // "PNG8:" goes right before the name it applies to.
        const bool prefixed = m.arguments.size() >= 5 && m.arguments.compare(m.arguments.size() - 5, 5, "PNG8:") == 0;
        ASSERT_TRUE(Shell("convert " + m.arguments + (prefixed ? "" : " ") + "'" + path + "'")) << m.arguments;
        cases.push_back(m.c);
    }
    ExpectLikeImageMagick(cases, 23, 17);
}

// Pillow writes the grey, palette and colour transparency as tRNS, and
// 16-bit grey as "I;16".
TEST_F(SurfacePng, EveryKindPillowWritesLoadsAsImageMagickReadsIt)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string python = PythonWithPillow();
    if (python.empty())
        GTEST_SKIP() << "Pillow is not installed (python3-pil)";
    const std::string script = ScratchPath("write_pngs.py");
    omztest::WriteText(script, R"(import sys
from PIL import Image
folder, w, h = sys.argv[1], 29, 13
def image(mode, value):
    im = Image.new(mode, (w, h))
    im.putdata([value(x, y) for y in range(h) for x in range(w)])
    return im
level = lambda x, y: (x * 9 + y * 7) % 256
colour = lambda x, y: (level(x, y), (x * 31) % 256, (y * 19) % 256)
image('1', lambda x, y: 255 if (x + y) % 3 else 0).save(folder + '/pil_1bit.png')
image('L', level).save(folder + '/pil_grey.png')
image('L', level).save(folder + '/pil_grey_trns.png', transparency=level(3, 2))
image('LA', lambda x, y: (level(x, y), (x * 17) % 256)).save(folder + '/pil_grey_alpha.png')
image('I;16', lambda x, y: (x * 2311 + y * 977) % 65536).save(folder + '/pil_grey16.png')
image('RGB', colour).save(folder + '/pil_rgb.png')
image('RGB', colour).save(folder + '/pil_rgb_trns.png', transparency=colour(4, 5))
image('RGBA', lambda x, y: colour(x, y) + ((x * 23 + y) % 256,)).save(folder + '/pil_rgba.png')
small = image('P', lambda x, y: (x + y) % 4)
small.putpalette([10, 20, 30, 200, 100, 0, 0, 255, 0, 255, 255, 255])
small.save(folder + '/pil_palette2.png', bits=2)
palette = image('P', lambda x, y: (x * 5 + y) % 256)
palette.putpalette([(i * 7 + c * 50) % 256 for i in range(256) for c in range(3)])
palette.save(folder + '/pil_palette8.png')
palette.save(folder + '/pil_palette_trns.png', transparency=bytes((i * 3) % 256 for i in range(256)))
)");
    ASSERT_TRUE(Shell(python + " '" + script + "' '" + omztest::ScratchDir() + "'"));
    ExpectLikeImageMagick({{"pil_1bit.png", false, 0, 1},
                           {"pil_grey.png", false, 0, 8},
                           {"pil_grey_trns.png", true, 0, 8},
                           {"pil_grey_alpha.png", true, 4, 8},
                           {"pil_grey16.png", false, 0, 16},
                           {"pil_rgb.png", false, 2, 8},
                           {"pil_rgb_trns.png", true, 2, 8},
                           {"pil_rgba.png", true, 6, 8},
                           {"pil_palette2.png", false, 3, 2},
                           {"pil_palette8.png", false, 3, 8},
                           {"pil_palette_trns.png", true, 3, 8}},
                          29, 13);
}

// The alpha byte holds the file's alpha exactly: Pillow's own decode of an
// RGBA file, pixel for pixel.
TEST_F(SurfacePng, AlphaIsTheFilesAlphaAsPillowReadsIt)
{
    const std::string python = PythonWithPillow();
    if (python.empty())
        GTEST_SKIP() << "Pillow is not installed (python3-pil)";
    const std::string png = ScratchPath("alpha.png"), raw = ScratchPath("alpha.raw");
    ASSERT_TRUE(Shell(python + " -c \"from PIL import Image\n"
                             "im = Image.new('RGBA', (16, 16))\n"
                             "im.putdata([(x * 16, y * 16, 255 - x * 8, (x * 16 + y) % 256) for y in range(16) "
                             "for x in range(16)])\n"
                             "im.save('" +
                    png + "')\nopen('" + raw + "', 'wb').write(Image.open('" + png + "').convert('RGBA').tobytes())\""));
    const std::vector<unsigned char> rgba = ReadBytes(raw);
    ASSERT_EQ(rgba.size(), 16u * 16u * 4u);
    OMZ_Surface s;
    ASSERT_EQ(s.LoadPNG(png.c_str()), 0);
    ASSERT_EQ(s.PixelCount(), 256);
    for (int i = 0; i < 256; ++i) {
        const unsigned char* p = &rgba[size_t(i) * 4];
        EXPECT_EQ(s.pixels[i], uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) << i;
    }
}

// The signature decides before the name: a PNG under a BMP's, a JPEG's or
// no extension loads as a PNG; the picture resource takes it too.
TEST_F(SurfacePng, TheSignatureChoosesPngWhateverTheName)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = ScratchPath("sig.png");
    ASSERT_TRUE(Shell("convert -size 6x5 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel '" + png +
                    "'"));
    OMZ_Surface reference;
    ASSERT_EQ(reference.LoadPNG(png.c_str()), 0);
    ASSERT_EQ(reference.PixelCount(), 30);
    EXPECT_GT(reference.pixels[0] >> 24, 100u); // half transparent
    EXPECT_LT(reference.pixels[0] >> 24, 160u);
    const std::vector<unsigned char> bytes = ReadBytes(png);
    for (const char* name : {"sig.bmp", "sig.jpg", "sig", "sig.PNG"}) {
        SCOPED_TRACE(name);
        omztest::WriteFile(ScratchPath(name), bytes);
        OMZ_Surface s;
        ASSERT_EQ(s.LoadFile(ScratchPath(name).c_str()), 0);
        ASSERT_EQ(s.PixelCount(), 30);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(s.pixels[i], reference.pixels[i]);
        char quoted[256];
        std::snprintf(quoted, sizeof quoted, "\"%s\"", ScratchPath(name).c_str());
        OMZ_Surface init;
        init.Init(quoted);
        EXPECT_EQ(init.PixelCount(), 30);
    }
    // A BMP and a JPEG keep their last-letter rule: a BMP under ".jpg" is
    // still read as a JPEG, and fails.
    omztest::WriteFile(ScratchPath("plain.bmp"), omztest::MakeBmp(4, 1, {1, 2, 3, 4}));
    omztest::WriteFile(ScratchPath("plain-bmp.jpg"), omztest::MakeBmp(4, 1, {1, 2, 3, 4}));
    OMZ_Surface s;
    EXPECT_EQ(s.LoadFile(ScratchPath("plain.bmp").c_str()), 0);
    EXPECT_EQ(s.pixels[3], 4u);
    EXPECT_NE(s.LoadFile(ScratchPath("plain-bmp.jpg").c_str()), 0);
}

// Cut short, damaged or claiming a size its bytes cannot hold: the load
// fails, the surface is empty and nothing is allocated for the claim.
TEST_F(SurfacePng, BrokenFilesFailAndLeaveNoPicture)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string good = ScratchPath("good.png");
    ASSERT_TRUE(Shell("convert -size 40x30 -seed 2 plasma: '" + good + "'"));
    const std::vector<unsigned char> bytes = ReadBytes(good);
    ASSERT_GT(bytes.size(), 100u);
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    files.emplace_back("signature_only.png", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8));
    files.emplace_back("cut.png", std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    std::vector<unsigned char> damaged = bytes;
    for (size_t i = 60; i < damaged.size() - 20; i += 7)
        damaged[i] ^= 0x5A;
    files.emplace_back("damaged.png", damaged);
    // Whole chunks claiming 16000 x 16000 pixels (just under the largest
    // picture taken) in a file of some sixty bytes.
    std::vector<unsigned char> huge(bytes.begin(), bytes.begin() + 8);
    AppendChunk(huge, "IHDR", {0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80, 8, 2, 0, 0, 0});
    AppendChunk(huge, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    AppendChunk(huge, "IEND", {});
    files.emplace_back("huge.png", huge);
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        omztest::WriteFile(ScratchPath(file.first), file.second);
        OMZ_Surface s(3, 3);
        EXPECT_NE(s.LoadFile(ScratchPath(file.first).c_str()), 0);
        EXPECT_EQ(s.PixelCount(), 0);
        EXPECT_EQ(s.width, 0);
    }
    EXPECT_NE(omztest::ReadText(ScratchPath("png.trace.txt")).find("PNG: size not plausible for the file"),
              std::string::npos);
    OMZ_Surface s;
    EXPECT_NE(s.LoadPNG(ScratchPath("absent.png").c_str()), 0);
    EXPECT_NE(s.LoadPNG(nullptr), 0);
}

// A JPEG of 12-bit samples is told apart from a broken file,
// and the picture resource says what to do about it.
TEST_F(SurfacePng, TwelveBitJpegIsToldApart)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string eight = ScratchPath("monkey8.jpg"), twelve = ScratchPath("monkey12.jpg");
    ASSERT_TRUE(Shell("convert -size 16x16 -seed 4 plasma: -quality 90 '" + eight + "'"));
    const std::vector<unsigned char> bytes = omztest::MakeTwelveBitJpeg(ReadBytes(eight));
    ASSERT_FALSE(bytes.empty());
    omztest::WriteFile(twelve, bytes);
    OMZ_Surface s;
    EXPECT_EQ(s.LoadFile(eight.c_str()), 0);
    EXPECT_EQ(s.LoadFile(twelve.c_str()), OMZ_Surface::kJpeg12Bit);
    EXPECT_EQ(s.PixelCount(), 0);
    omztest::WriteText(ScratchPath("broken.jpg"), "not a picture");
    EXPECT_EQ(s.LoadFile(ScratchPath("broken.jpg").c_str()), 1);

    COmzResImage picture;
    picture.GetFilenameProperty()->SetValue(twelve);
    picture.Update();
    EXPECT_EQ(picture.GetSurface(), nullptr);
    EXPECT_STREQ(picture.GetLoadProblem(), "12-bit JPEG is not supported: convert it to 8-bit");
    picture.GetFilenameProperty()->SetValue(ScratchPath("broken.jpg"));
    picture.Update();
    EXPECT_STREQ(picture.GetLoadProblem(), "");
    picture.GetFilenameProperty()->SetValue(eight);
    picture.Update();
    EXPECT_NE(picture.GetSurface(), nullptr);
    EXPECT_STREQ(picture.GetLoadProblem(), "");
}

} // namespace
