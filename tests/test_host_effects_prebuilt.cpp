// A release's effects: libraries compiled beforehand, one per content hash.
// A room given their folder compiles nothing and asks nothing; a file
// whose content has no library there draws nothing and says so.
#include <gtest/gtest.h>

#include <filesystem>

#include "EffectRoom.h"
#include "OmzKernel.h"
#include "Sha256.h"
#include "layers/OmzLayerEffect.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

TEST(HostEffectsPrebuilt, ReleaseLibrariesLoadWithoutCompilingOrAsking)
{
    const std::string dir = omztest::ScratchPath("prebuilt");
    fs::remove_all(dir);
    fs::create_directories(dir + "/effects");
    // Kept as a string because the same text is written to disk and hashed for the library's name;
    // the two must match byte for byte.
    const std::string source = "#include \"OmzEffect.h\"\n"
                               "static void Draw(void*, const OmzEffectFrame& f)\n"
                               "{\n"
                               "    for (int i = 0; i < f.width * f.height; ++i)\n"
                               "        f.out->pixels[i] = 0x204060;\n"
                               "}\n"
                               "OMZ_EFFECT(OMZ_EFFECT_DRAWS, nullptr, nullptr, nullptr, nullptr, Draw);\n";
    omztest::WriteText(dir + "/effects/flat.cpp", source);
    // Same code with one more comment line, so its hash differs and no library fits it.
    omztest::WriteText(dir + "/effects/other.cpp", source + "// not built\n");
    // Built as the release export builds it: for any x86-64.
    const std::string libraries = omztest::ScratchPath("prebuilt-lib");
    fs::remove_all(libraries);
    fs::create_directories(libraries);
    std::vector<std::string> portable;
    // The flags are an array of C strings ended by a null pointer, not by a count.
    for (const char* const* f = kPortableEffectFlags; *f; ++f)
        portable.push_back(*f);
    // The library's file name is derived from the hash of the source, which is how the room finds
    // it later. The last name given is the one to appear in messages.
    const EffectCompileResult built =
        CompileEffect("g++", EffectKernelIncludeDir(), dir + "/effects/flat.cpp",
                      libraries + "/" + EffectRoom::PrebuiltName(Sha256Hex(source)), "effects/flat.cpp", portable);
    ASSERT_TRUE(built.ok) << (built.messages.empty() ? "" : built.messages.front());

    COmzDemo* demo = new COmzDemo();
    demo->AddRef();
    static_cast<COmzLayerEffect*>(demo->AddLayerEffect())->GetFileProperty()->SetValue("effects/flat.cpp");
    COmzLayerEffect* other = static_cast<COmzLayerEffect*>(demo->AddLayerEffect());
    other->GetFileProperty()->SetValue("effects/other.cpp");
    {
        EffectRoomOptions options;
        options.prebuiltDir = libraries;
        // With no usable compiler, an attempt to compile flat.cpp would show up as a second
        // problem below.
        options.compiler = "/nonexistent/omz-c++";
        options.cacheDir = omztest::ScratchPath("prebuilt-cache");
        // Points into folders this test does not create, as a release has no need to record
        // permissions.
        options.trustFile = omztest::ScratchPath("prebuilt-trust-unwritable/none/trusted");
        EffectRoom room(dir, options);
        // Read after the CompileEffect call above, so that only compiles started by the room could
        // change it.
        const int compiles = EffectRoom::CompileCount();
        std::string error;
        EXPECT_TRUE(room.Untrusted(*demo).empty());
        ASSERT_TRUE(AdmitEffects(*demo, room, false, "release.xml", "--trust-effects", error)) << error;
        room.Wait();
        EXPECT_EQ(EffectRoom::CompileCount(), compiles);
        // The cache folder must not even be created when libraries are prebuilt.
        EXPECT_FALSE(fs::exists(options.cacheDir));
        const std::vector<std::string> problems = room.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], "effects/other.cpp: no compiled code for its present content in " + libraries +
                                   " (this player compiles no effects)");
        demo->DrawFrame(1.0f);
        // The layer of other.cpp comes after flat's and draws nothing, so flat's colour must
        // survive at the first and the last pixel.
        EXPECT_EQ(demo->GetSurfaceOut()->pixels[0], 0x204060u);
        EXPECT_EQ(demo->GetSurfaceOut()->pixels[512 * 256 - 1], 0x204060u);
        const std::vector<EffectRoom::Build> builds = room.Builds();
        // Builds lists the effect that was loaded, with the hash of its source; the one without a
        // library is absent.
        ASSERT_EQ(builds.size(), 1u);
        EXPECT_EQ(builds[0].name, "effects/flat.cpp");
        EXPECT_EQ(builds[0].contentHash, Sha256Hex(source));
    }
    demo->Release();
}
