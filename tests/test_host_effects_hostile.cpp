// Effects that go wrong on purpose. One calls the kernel's pixel operations
// with places far outside the surface: the kernel's bounds hold (the
// sanitizer build, which instruments the kernel, checks every access).
// What no host can hold: an effect is native code in the player's process,
// compiled without the sanitizer, so its own raw writes through
// frame.out->pixels past width * height are not caught (docs/effects.md).
#include <gtest/gtest.h>

#include <filesystem>

#include "EffectRoom.h"
#include "OmzKernel.h"
#include "layers/OmzLayerEffect.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

TEST(HostEffectsHostile, KernelOperationsCalledFarOutsideTheSurfaceKeepToIt)
{
    const std::string dir = omztest::ScratchPath("hostile");
    fs::remove_all(dir);
    fs::create_directories(dir + "/effects");
    omztest::WriteText(dir + "/effects/wild.cpp",
                       "#include \"OmzEffect.h\"\n"
                       "static void Draw(void*, const OmzEffectFrame& f)\n"
                       "{\n"
                       "    OMZ_Surface* out = f.out;\n"
                       "    OMZ_Surface* in = const_cast<OMZ_Surface*>(f.in);\n"
                       "    out->Plot(-1, 0, 0xffffff);\n"
                       "    out->Plot(512, 255, 0xffffff);\n"
                       "    out->Plot(100000, -100000, 0xffffff);\n"
                       "    out->Line(-100000, -5, 600000, 900000, 0xff0000);\n"
                       "    out->Line(511, 255, 2147483647, -2147483647, 0xff0000);\n"
                       "    out->PutBob(in, 500, 250);\n"
                       "    out->PutBob(in, -2147483647, 2147483647);\n"
                       "    out->PutBobByCenterMix(in, 1 << 30, -(1 << 30), 128);\n"
                       "    out->PutBobZoom(in, -9, -9, 100000, 100000, -100000, -100000, 100000, 100000);\n"
                       "    out->PutBobZoomByCenter(in, 256, 128, 1.0e30f);\n"
                       "    out->Plot(3, 3, 0x123456);\n"
                       "}\n"
                       "OMZ_EFFECT(OMZ_EFFECT_DRAWS, nullptr, nullptr, nullptr, nullptr, Draw);\n");
    COmzDemo* demo = new COmzDemo();
    demo->AddRef();
    static_cast<COmzLayerEffect*>(demo->AddLayerEffect())->GetFileProperty()->SetValue("effects/wild.cpp");
    {
        EffectRoomOptions options;
        options.cacheDir = omztest::ScratchPath("hostile-cache");
        options.trustFile = omztest::ScratchPath("hostile-trust");
        EffectRoom room(dir, options);
        std::string error;
        ASSERT_TRUE(AdmitEffects(*demo, room, true, "hostile.xml", "--trust-effects", error)) << error;
        room.Wait();
        ASSERT_TRUE(room.Problems().empty()) << room.Problems().front();
        for (float beat : {0.0f, 1.0f, 2.0f}) {
            demo->DrawFrame(beat);
            EXPECT_EQ(demo->GetSurfaceOut()->pixels[3 * 512 + 3], 0x123456u);
        }
        EXPECT_TRUE(room.Problems(*demo).empty());
    }
    demo->Release();
}
