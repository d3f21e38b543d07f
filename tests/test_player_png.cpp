// The frame writer's deflate encoder and PNG files: every stream inflates
// back to its input, every file decodes to the exact pixels written.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "PngDeflate.h"
#include "PngWriter.h"
#include "foundation/OmzCpu.h"
#include "support/PngDecode.h"
#include "support/TestFiles.h"

namespace {

// An input for the encoder and the row length it is told; a rowBytes of 0 is used for data without
// rows.
struct DeflateCase {
    const char* name;
    std::vector<uint8_t> data;
    size_t rowBytes;
};

// The seed fixes the bytes, so a failing case fails the same way on every run.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Runs of 1-12 copies of random bytes, pixels and rows: every kind of match.
std::vector<uint8_t> ShortRuns(size_t size, size_t rowBytes, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    while (bytes.size() < size) {
        const size_t count = 1 + random() % 12;
        // Kind 0 copies the byte one row back and kind 1 the byte three back, one RGB pixel. Near
        // the start, where there is nothing that far back, both fall through to a random byte.
        // Kind 2 draws from four values only, so short matches arise by chance, and kind 3 from
        // all 256.
        const uint32_t kind = random() % 4;
        for (size_t k = 0; k < count && bytes.size() < size; ++k) {
            const size_t n = bytes.size();
            if (kind == 0 && n >= rowBytes)
                bytes.push_back(bytes[n - rowBytes]);
            else if (kind == 1 && n >= 3)
                bytes.push_back(bytes[n - 3]);
            else
                bytes.push_back(uint8_t(random() % (kind == 2 ? 4 : 256)));
        }
    }
    return bytes;
}

// Rows of a smooth picture: a filter byte, then R, G, B steps.
std::vector<uint8_t> Gradient(size_t width, size_t height)
{
    // A row is 1 + 3 * width bytes, which must agree with the rowBytes of the cases: 512 gives
    // 1537 and 3 gives 10.
    std::vector<uint8_t> bytes;
    for (size_t y = 0; y < height; ++y) {
        bytes.push_back(1);
        for (size_t x = 0; x < width; ++x) {
            // Red takes three steps across the row and shifts by 8 every eight rows; green repeats
            // every three rows; blue is a checkerboard of 16-pixel squares.
            bytes.push_back(uint8_t(x * 3 / width + (y & 8)));
            bytes.push_back(uint8_t(y % 3));
            bytes.push_back(uint8_t((x ^ y) & 16 ? 7 : 0));
        }
    }
    return bytes;
}

// Byte k as often as the k-th Fibonacci number, shuffled: Huffman codes
// far longer than the 15 bits deflate allows, unless limited.
std::vector<uint8_t> FibonacciCounts(uint32_t seed)
{
    std::vector<uint8_t> bytes;
    size_t a = 1, b = 1;
    // b += a followed by a = b - a moves a on to the old b, so a runs 1, 1, 2, 3, 5. The 24 counts
    // add up to 121392 bytes, and the largest value, 230, still fits a byte.
    for (int k = 0; k < 24; ++k, b += a, a = b - a)
        bytes.insert(bytes.end(), a, uint8_t(k * 10));
    // Unshuffled, the equal bytes would lie in long runs and be coded as matches, leaving few
    // literals to skew the Huffman code.
    std::shuffle(bytes.begin(), bytes.end(), std::mt19937(seed));
    return bytes;
}

std::vector<DeflateCase> DeflateCases()
{
    const size_t chunk = size_t(1) << 17;
    // The rows of 40000 bytes are longer than deflate's greatest match distance, 32768, so the row
    // above cannot be used there.
    std::vector<DeflateCase> cases = {
        {"empty", {}, 0},
        {"one byte", {42}, 0},
        {"one byte with rows", {7}, 1},
        {"three bytes", {1, 2, 3}, 3},
        {"zeros 1 MB", std::vector<uint8_t>(1 << 20, 0), 1537},
        {"0xFF 1 MB (largest checksum sums)", std::vector<uint8_t>(1 << 20, 0xFF), 0},
        {"random 100 KB", RandomBytes(100000, 1), 0},
        {"random 300 KB with rows", RandomBytes(300000, 2), 1537},
        {"short runs", ShortRuns(400000, 1537, 3), 1537},
        {"short runs, narrow rows", ShortRuns(50000, 10, 4), 10},
        {"short runs, rows too far", ShortRuns(200000, 40000, 5), 40000},
        {"gradient 512 x 256", Gradient(512, 256), 1537},
        {"gradient 3 x 1000", Gradient(3, 1000), 10},
        {"skewed byte counts", FibonacciCounts(6), 0},
    };
    // Lengths just below, on and just above 65536 and 131072, where an error of one would show;
    // the last leaves a tail of three bytes after two chunks.
    for (size_t size : {size_t(65535), size_t(65536), chunk - 1, chunk, chunk + 1, 2 * chunk + 3}) {
        cases.push_back({"runs at a block boundary", ShortRuns(size, 771, uint32_t(size)), 771});
        cases.push_back({"random at a block boundary", RandomBytes(size, uint32_t(size)), 0});
    }
    return cases;
}

using omztest::DecodePng;

// The same with ImageMagick's convert; empty when it cannot be run.
std::vector<uint32_t> DecodeWithConvert(const std::string& path, size_t pixelCount)
{
    FILE* pipe = popen(("convert '" + path + "' -depth 8 rgb:- 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    // The spare byte reveals output that is too long: fread then returns one more than pixelCount
    // * 3 and the result is refused.
    std::vector<uint8_t> rgb(pixelCount * 3 + 1);
    const size_t got = std::fread(rgb.data(), 1, rgb.size(), pipe);
    // pclose stands first in the condition so that the pipe is closed whatever was read.
    if (pclose(pipe) != 0 || got != pixelCount * 3)
        return {};
    std::vector<uint32_t> pixels(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return pixels;
}

bool HaveConvert()
{
    return std::system("convert -version >/dev/null 2>&1") == 0;
}

} // namespace

// zlib's own uncompress is the judge. In the size limit, 6 is zlib's two-byte header and four-byte
// checksum, and 5 the header of a stored block: 100000 random bytes may take 100016.
TEST(PngDeflate, EveryStreamInflatesToItsInput)
{
    for (const DeflateCase& c : DeflateCases()) {
        // DeflateZlib is given no capacity, so the buffer must have its full bound before the
        // call.
        std::vector<uint8_t> stream(DeflateZlibBound(c.data.size()));
        const size_t size = DeflateZlib(c.data.data(), c.data.size(), c.rowBytes, stream.data());
        ASSERT_LE(size, stream.size()) << c.name;
        // Never more than a few bytes per 64 KB over the input.
        EXPECT_LE(size, c.data.size() + 6 + 5 * (c.data.size() / 65535 + c.data.size() / 131072 + 1)) << c.name;
        // One byte over the input's size, so a stream that inflates to slightly too much fails the
        // comparison below, and the empty case still has a buffer.
        std::vector<uint8_t> back(c.data.size() + 1);
        // Holds the capacity going in and the inflated length coming out, which is why back is
        // resized from it.
        uLongf backSize = uLongf(back.size());
        ASSERT_EQ(uncompress(back.data(), &backSize, stream.data(), uLong(size)), Z_OK) << c.name;
        back.resize(backSize);
        EXPECT_EQ(back, c.data) << c.name;
    }
}

TEST(PngDeflate, RepeatsShrink)
{
    const std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> stream(DeflateZlibBound(zeros.size()));
    EXPECT_LT(DeflateZlib(zeros.data(), zeros.size(), 0, stream.data()), 8000u);
    const std::vector<uint8_t> gradient = Gradient(512, 256);
    // The limit is a twentieth of 256 rows of 1537 bytes, about 19 KB. The buffer is reused,
    // having been sized for the larger megabyte of zeros.
    EXPECT_LT(DeflateZlib(gradient.data(), gradient.size(), 1537, stream.data()), gradient.size() / 20);
}

TEST(PngWriter, FilesDecodeToThePixelsWritten)
{
    struct Frame {
        int width, height;
        uint32_t seed;  // 0: a smooth picture with flat parts, else random pixels
    };
    // Sizes go up and down while one scratch buffer serves them all, so leftovers of a larger
    // frame would show in a smaller one. The 11000-pixel row takes 33001 bytes, more than deflate
    // can reach back.
    const Frame frames[] = {{1, 1, 1},   {7, 3, 2},     {7, 3, 0},     {1, 300, 0},  {23, 5, 5},
                            {301, 2, 3}, {512, 256, 0}, {512, 256, 4}, {11000, 3, 0}};
    const bool convert = HaveConvert();
    std::vector<uint8_t> scratch;
    for (const Frame& f : frames) {
        std::vector<uint32_t> pixels(size_t(f.width) * size_t(f.height));
        std::mt19937 random(f.seed);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                pixels[size_t(y) * size_t(f.width) + size_t(x)] =
                    f.seed ? uint32_t(random()) : (x / 64 % 2 ? 0xFF102030u : uint32_t(x * 0x010203 + y * 0x020100));
        // The files hold no alpha, so the expected pixels have their top byte cleared: 0xFF102030
        // is read back as 0x102030.
        std::vector<uint32_t> rgb = pixels;
        for (auto& p : rgb)
            p &= 0xFFFFFFu;
        const std::string file = std::to_string(f.width) + "x" + std::to_string(f.height) + "-" + std::to_string(f.seed);
        const std::string path = omztest::ScratchPath(file + ".png");
        // Rows filtered with AVX2 (where the processor has it) and without.
        for (const bool avx2 : {true, false}) {
            OMZ_CpuAllowAvx2(avx2);
            const std::string name = (avx2 ? "avx2 " : "plain ") + file;
            std::string error;
            ASSERT_TRUE(WritePixelsPng(pixels.data(), f.width, f.height, path, scratch, error)) << name << ": " << error;
            int width = 0, height = 0;
            EXPECT_EQ(DecodePng(path, width, height), rgb) << name;
            EXPECT_EQ(width, f.width) << name;
            EXPECT_EQ(height, f.height) << name;
            if (convert) {
                EXPECT_EQ(DecodeWithConvert(path, rgb.size()), rgb) << name;
            }
        }
    }
    // The last pass left AVX2 off, and the setting would outlast this test.
    OMZ_CpuAllowAvx2(true);
}

TEST(PngWriter, FailuresHaveAReason)
{
    std::vector<uint8_t> scratch;
    std::string error;
    const uint32_t pixel = 0;
    // The pixel pointer is valid, so only the zero width can be the reason.
    EXPECT_FALSE(WritePixelsPng(&pixel, 0, 1, omztest::ScratchPath("empty.png"), scratch, error));
    EXPECT_EQ(error, "empty frame");
    EXPECT_FALSE(WritePixelsPng(&pixel, 1, 1, omztest::ScratchPath("no/such/dir.png"), scratch, error));
    // The folder does not exist, and the reason given is the system's own text for that.
    EXPECT_EQ(error, "No such file or directory");
}
