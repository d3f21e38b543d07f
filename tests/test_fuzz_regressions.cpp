// Inputs found by the fuzz targets (fuzz/), replayed in the normal build,
// and the seed corpus itself: every seed is a valid file its reader loads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "demo/OmzDemo.h"
#include "foundation/OmzSniffer.h"
#include "object3d/Lwo2Loader.h"
#include "object3d/OglObject.h"
#include "support/TestFiles.h"
#include "surface/OmzSurface.h"

#define OMZ_MAKE_LWO_NO_MAIN
#include "../tools/make_lwo.cpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Seeds(const std::string& target)
{
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(std::string(OMZ_SOURCE_DIR) + "/fuzz/corpus/" + target))
        paths.push_back(entry.path().string());
    return paths;
}

// Writes bytes to a scratch file and returns its path.
std::string Scratch(const std::string& name, const std::vector<unsigned char>& bytes)
{
    const std::string path = omztest::ScratchPath(name);
    omztest::WriteFile(path, bytes);
    return path;
}

// Big-endian JPEG marker segment.
void Segment(std::vector<unsigned char>& out, unsigned char marker, const std::vector<unsigned char>& payload)
{
    const size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), payload.begin(), payload.end());
}

// A progressive greyscale JPEG header claiming w x h, followed by `scans`
// empty DC scans: a few bytes each, yet each one a pass over the image.
std::vector<unsigned char> JpegOfEmptyScans(int w, int h, int scans)
{
    std::vector<unsigned char> out = {0xFF, 0xD8};
    std::vector<unsigned char> quant(65, 1);
    quant[0] = 0;
    Segment(out, 0xDB, quant);
    Segment(out, 0xC2, {8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 1, 1, 0x11, 0});
    std::vector<unsigned char> huffman(18, 0);
    huffman[1] = 1; // one code of length 1, for symbol 0
    Segment(out, 0xC4, huffman);
    huffman[0] = 0x10;
    Segment(out, 0xC4, huffman);
    for (int i = 0; i < scans; ++i) {
        Segment(out, 0xDA, {1, 1, 0x00, 0, 0, 0});
        out.push_back(0);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

} // namespace

// fuzz_jpeg: a 4.5 KB file of 400 empty progressive scans over 4500 x 4500
// pixels kept the decoder busy for most of a minute and then loaded. The
// decoder's work is now bounded by the file's size: it is refused.
TEST(FuzzRegressions, JpegOfManyEmptyScansIsRefused)
{
    const std::string path = Scratch("scans.jpg", JpegOfEmptyScans(4500, 4500, 400));
    OMZ_Surface s;
    EXPECT_EQ(s.LoadJPEG(path.c_str()), 1);
    EXPECT_EQ(s.PixelCount(), 0);
    // A few such scans over a small picture are still a picture.
    const std::string fine = Scratch("fewscans.jpg", JpegOfEmptyScans(64, 32, 3));
    EXPECT_EQ(s.LoadJPEG(fine.c_str()), 0);
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.height, 32);
}

// A 1.2 MB object of 40,000 points and 25,000 small texture maps kept the
// loader busy for minutes: each map rebuilt the whole per-point array. Maps
// now cost their own size; the last one still names the coordinates and
// points it leaves out still get (0, 0).
TEST(FuzzRegressions, ManyTextureMapsOverManyPoints)
{
    const uint32_t points = 4000, maps = 2000;
    lwomake::Lwo2Writer w;
    w.Points(std::vector<float>(size_t(points) * 3, 0.0f));
    w.Polygons({{0, 1, points - 1}});
    for (uint32_t m = 0; m < maps; ++m)
        w.TexMap({{m % points, float(m), 0.5f}, {(m + 7) % points, 0.25f, float(m)}});
    const std::string path = Scratch("maps.lwo", w.Finish());

    OGLObject* mesh = new OGLObject();
    mesh->AddRef();
    LWO2_Loader loader;
    ASSERT_EQ(loader.LoadLWO(path.c_str(), mesh), 0);
    const float* uv = loader.GetTexCoords();
    ASSERT_NE(uv, nullptr);
    const uint32_t last = maps - 1;
    for (uint32_t p = 0; p < points; ++p) {
        if (p == last % points) {
            EXPECT_EQ(uv[2 * p], float(last));
            EXPECT_EQ(uv[2 * p + 1], 0.5f);
        } else if (p == (last + 7) % points) {
            EXPECT_EQ(uv[2 * p], 0.25f);
            EXPECT_EQ(uv[2 * p + 1], float(last));
        } else {
            ASSERT_EQ(uv[2 * p], 0.0f) << p;
            ASSERT_EQ(uv[2 * p + 1], 0.0f) << p;
        }
    }
    mesh->Release();
}

// A map followed by a new point list does not apply to the new points.
TEST(FuzzRegressions, TextureMapBeforeNewPointsIsDropped)
{
    lwomake::Lwo2Writer w;
    w.Points(std::vector<float>(9, 1.0f));
    w.TexMap({{0, 0.5f, 0.5f}});
    w.Points({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.Polygons({{0, 1, 2}});
    const std::string path = Scratch("dropped.lwo", w.Finish());
    LWO2_Loader loader;
    ASSERT_EQ(loader.LoadLWO(path.c_str(), nullptr), 0);
    EXPECT_EQ(loader.GetTexCoords(), nullptr);
}

TEST(FuzzSeeds, EveryPictureSeedLoads)
{
    for (const std::string& path : Seeds("bmp")) {
        OMZ_Surface s;
        EXPECT_EQ(s.LoadBMP(path.c_str()), 0) << path;
        EXPECT_GT(s.PixelCount(), 0) << path;
    }
    for (const std::string& path : Seeds("jpeg")) {
        OMZ_Surface s;
        EXPECT_EQ(s.LoadJPEG(path.c_str()), 0) << path;
        EXPECT_GT(s.PixelCount(), 0) << path;
    }
}

TEST(FuzzSeeds, EveryObjectSeedLoads)
{
    for (const std::string& path : Seeds("lwo2")) {
        OGLObject* mesh = new OGLObject();
        mesh->AddRef();
        LWO2_Loader loader;
        EXPECT_EQ(loader.LoadLWO(path.c_str(), mesh), 0) << path;
        EXPECT_GT(mesh->GetVertexCount(), 0) << path;
        mesh->Release();
    }
}

TEST(FuzzSeeds, EveryDemoSeedLoadsAndDrawsWithItsMediaMissing)
{
    for (const std::string& path : Seeds("demo")) {
        COmzDemo demo;
        ASSERT_TRUE(demo.Load(path)) << path;
        EXPECT_FALSE(demo.GetLayers().empty() && demo.GetResources().empty()) << path;
        demo.DrawFrame(12.0f);
    }
}
