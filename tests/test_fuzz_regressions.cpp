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

} // namespace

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
