// The effects room: compiling, caching, trusting and loading effect files,
// with the system's compiler (each compile costs about a second).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "DemoSession.h"
#include "EffectRoom.h"
#include "OmzKernel.h"
#include "layers/OmzLayerEffect.h"
#include "resources/OmzResPicture.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The example demo, copied where the tests may edit it.
std::string CopyExample(const std::string& name)
{
    const std::string dir = omztest::ScratchPath(name);
    // Needed before the copy: fs::copy without an overwrite option fails on files that already
    // exist, and an earlier run may have left an edited rings.cpp.
    fs::remove_all(dir);
    fs::copy(std::string(OMZ_SOURCE_DIR) + "/data/effects-demo", dir, fs::copy_options::recursive);
    return dir;
}

// Rooms made with the same tag share a cache folder and a trust file, which is how the tests
// imitate a second run of the player. Different tags keep the tests apart.
EffectRoomOptions Options(const std::string& tag)
{
    EffectRoomOptions o;
    o.cacheDir = omztest::ScratchPath("cache-" + tag);
    o.trustFile = omztest::ScratchPath("trust-" + tag);
    return o;
}

// The rings of data/effects-demo/effects/rings.cpp, computed here.
uint32_t Rings(int x, int y, float beat, float speed, float scale, const OMZ_Surface* picture)
{
    // Scale and time become integers before the pixel arithmetic. Scale 1.5 gives s = 24, and beat
    // 8 at speed 2 gives t = 8 * 2 * 32 = 512.
    const int s = int(scale * 16.0f), t = int(beat * speed * 32.0f);
    const int dx = x - 256, dy = y - 128;
    // At pixel 0,0 with those values, dx = -256 and dy = -128, so the squares sum to 81920; times
    // 24 and shifted by 10 that is 1920, and less 512 it is 1408. The low byte of 1408 is 128, so
    // red is 0x80; green and blue come out 0.
    const int ring = (((dx * dx + dy * dy) * s) >> 10) - t;
    uint32_t c = (uint32_t(ring) & 255) << 16 | (uint32_t(((x * s) >> 4) ^ ((y * s) >> 4)) & 255) << 8 |
                 (uint32_t(ring * 2 + x) & 255);
    if (picture) {
        const uint32_t p = picture->pixels[(y % picture->height) * picture->width + x % picture->width];
        // An even mix of ring and picture. Shifting the whole word moves the lowest bit of one
        // channel into the next, and the mask removes it. Each half is at most 127, so the sum of
        // two cannot carry into a neighbouring channel. The picture repeats through the modulo
        // above.
        c = ((c >> 1) & 0x7f7f7f) + ((p >> 1) & 0x7f7f7f);
    }
    return c;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Opens the example in dir, runs its effects through a room, and checks the
// rings' pixels at a few beats (the blur after them hidden).
void PlayExample(const std::string& dir, EffectRoom& room, DemoSession& session)
{
    // The ASSERT macros return from this helper only, not from the test that called it, and they
    // need a function returning void.
    std::string error;
    ASSERT_TRUE(session.Open(dir + "/demo.xml", error)) << error;
    ASSERT_TRUE(AdmitEffects(session.Demo(), room, true, "demo.xml", "--trust-effects", error)) << error;
    // Effects are waited for before anything is drawn, since a layer whose effect is not ready
    // could not be held to exact pixels.
    room.Wait();
    EXPECT_TRUE(room.Problems(session.Demo()).empty());
    COmzDemo& demo = session.Demo();
    // The rings alone: the layers over them hidden.
    for (const char* over : {"trails", "ripple", "blur"})
        demo.GetLayerByName(over)->GetVisibleProperty()->SetDefaultValue(false);
    // The speeds are what the demo is expected to have reached at each beat; they lie on 1 + beat
    // / 8, so beat 12 gives 2.5.
    const struct {
        float beat, speed;
    } beats[] = {{0.0f, 1.0f}, {8.0f, 2.0f}, {12.0f, 2.5f}, {16.0f, 3.0f}};
    for (const auto& b : beats) {
        demo.DrawFrame(b.beat);
        const OMZ_Surface* picture = static_cast<COmzResPicture*>(demo.GetResourceByName("logo"))->GetSurface();
        ASSERT_NE(picture, nullptr);
        const OMZ_Surface* out = demo.GetSurfaceOut();
        // Rows and columns at both edges, at the rings' centre (256,128) and at a few places
        // between. The row length is 512 pixels.
        for (int y : {0, 1, 77, 128, 255})
            for (int x : {0, 3, 256, 400, 511})
                ASSERT_EQ(out->pixels[y * 512 + x], Rings(x, y, b.beat, b.speed, 1.5f, picture))
                    << "beat " << b.beat << " at " << x << "," << y;
    }
}

TEST(HostEffects, ExampleCompilesRendersAndIsCached)
{
    const std::string dir = CopyExample("example");
    // The counter is shared by all rooms of the process, so the test compares with its value at
    // the start rather than with zero.
    const int compiles = EffectRoom::CompileCount();
    auto start = std::chrono::steady_clock::now();
    {
        EffectRoom room(dir, Options("example"));
        DemoSession session;
        PlayExample(dir, room, session);
        // Three effect files, one compile each: rings, trails and ripple. The hidden layers are
        // compiled too.
        EXPECT_EQ(EffectRoom::CompileCount(), compiles + 3);
    }
    const double cold = Seconds(start);
    start = std::chrono::steady_clock::now();
    {
        // A second room, as a second run of the player: no compile at all.
        EffectRoom room(dir, Options("example"));
        DemoSession session;
        PlayExample(dir, room, session);
        EXPECT_EQ(EffectRoom::CompileCount(), compiles + 3);
    }
    const double cached = Seconds(start);
    // The times are only printed. The compile count is what proves the cache works, as timings
    // depend on the machine.
    std::printf("rings, trails and ripple: cold %.3f s, cached %.3f s (load and four frames)\n", cold, cached);
}

TEST(HostEffects, BrokenAndThrowingEffectsDrawNothingWhileTheRestDraws)
{
    const std::string dir = omztest::ScratchPath("bad");
    fs::create_directories(dir + "/effects");
    // The position of the mistake is checked below: it is on the fourth line, where four spaces,
    // "f.out->pixels[0]" and " = " put "undeclared" at column 24.
    omztest::WriteText(dir + "/effects/broken.cpp", "#include \"OmzEffect.h\"\n"
                                                     "static void Draw(void*, const OmzEffectFrame& f)\n"
                                                     "{\n"
                                                     "    f.out->pixels[0] = undeclared;\n"
                                                     "}\n"
                                                     "OMZ_EFFECT(OMZ_EFFECT_DRAWS, nullptr, nullptr, nullptr, nullptr, Draw);\n");
    // This one compiles and fails only when its Draw is called, so its problem appears after a
    // frame has been drawn.
    omztest::WriteText(dir + "/effects/thrower.cpp", "#include <stdexcept>\n"
                                                      "#include \"OmzEffect.h\"\n"
                                                      "static void Draw(void*, const OmzEffectFrame&)\n"
                                                      "{\n"
                                                      "    throw std::runtime_error(\"bad luck\");\n"
                                                      "}\n"
                                                      "OMZ_EFFECT(OMZ_EFFECT_FILTERS, nullptr, nullptr, nullptr, nullptr, Draw);\n");
    COmzDemo* demo = new COmzDemo();
    // The test holds its own reference through both rooms and gives it up in the last line.
    demo->AddRef();
    static_cast<COmzLayerEffect*>(demo->AddLayerEffect())->GetFileProperty()->SetValue("effects/broken.cpp");
    static_cast<COmzLayerEffect*>(demo->AddLayerEffect())->GetFileProperty()->SetValue("effects/thrower.cpp");
    COmzModifiable* white = demo->AddLayerWhite();
    // The white layer is the one that still draws. Its third property is set to 16, which is 0x10
    // in each channel and gives the 0x101010 expected below. The index depends on the order in
    // which the layer lists its properties.
    static_cast<COmzProp<float>*>(white->GetProperties()[2])->SetDefaultValue(16.0f);
    std::string error;
    {
        // The compiler quotes in plain ASCII whatever the locale (a UTF-8
        // one would give it curly quotes the player's font cannot show).
        setenv("LC_ALL", "C.UTF-8", 1);
        EffectRoom room(dir, Options("bad"));
        ASSERT_FALSE(AdmitEffects(*demo, room, false, "bad.xml", "--trust-effects", error));
        EXPECT_EQ(error, "bad.xml: runs effects of its own not yet allowed on this machine (effects/broken.cpp, "
                         "effects/thrower.cpp); play it with --trust-effects to allow them");
        ASSERT_TRUE(AdmitEffects(*demo, room, true, "bad.xml", "--trust-effects", error)) << error;
        room.Wait();
        // Taken before drawing, to show that a filter which throws does not leave the demo with a
        // different output surface.
        OMZ_Surface* before = demo->GetSurfaceOut();
        demo->DrawFrame(1.0f);
        EXPECT_EQ(demo->GetSurfaceOut(), before);
        // Samples from the first pixel to the last, 512 * 256 - 1 = 131071.
        for (int i : {0, 1, 1000, 131071})
            EXPECT_EQ(demo->GetSurfaceOut()->pixels[i], 0x101010u) << i;
        const std::vector<std::string> problems = room.Problems(*demo);
        // At least two, since the compiler may say more than one thing about broken.cpp. Its first
        // error leads the list and the exception ends it, hence the checks on front and back.
        ASSERT_GE(problems.size(), 2u);
        EXPECT_EQ(problems[0].rfind("effects/broken.cpp:4:24: error: ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find("'undeclared'"), std::string::npos) << problems[0];
        unsetenv("LC_ALL");
        EXPECT_NE(problems.back().find("effects/thrower.cpp threw an exception: bad luck"), std::string::npos)
            << problems.back();
    }
    {
        // Without a compiler: one line saying so, and nothing drawn.
        EffectRoomOptions options = Options("bad");
        options.compiler = "/nonexistent/omz-c++";
        EffectRoom room(dir, options);
        // Succeeds without the permission flag because this room reads the same trust file, where
        // the first room recorded both files.
        ASSERT_TRUE(AdmitEffects(*demo, room, false, "bad.xml", "--trust-effects", error)) << error;
        room.Wait();
        const std::vector<std::string> problems = room.Problems();
        ASSERT_EQ(problems.size(), 2u);
        EXPECT_EQ(problems[0], "effects/broken.cpp: cannot compile: no C++ compiler \"/nonexistent/omz-c++\" found; "
                               "install one (scripts/install-deps installs build-essential)");
    }
    demo->Release();
}

TEST(HostEffects, CompilerMessagesAreReadAsPlaces)
{
    const std::string src = "/d/effects/a.cpp";
    // Mixes lines to keep with lines to drop. The "In function" line has no line and column, and
    // the last error but one has a file name of 100000 characters; neither is in the expected
    // list.
    const std::string output = src + ": In function 'void Draw(void*, const OmzEffectFrame&)':\n" + src +
                               ":4:24: error: 'undeclared' was not declared in this scope\n" +
                               "/k/kernel/OmzEffect.h:10:1: note: declared here\n" + src +
                               ":2:1: warning: unused\n" + std::string(100000, 'x') + ":1:1: error: long\n" + src +
                               ":9:3: fatal error: stop\n";
    // Errors come first, fatal ones included, then the rest in the order the compiler wrote them.
    // The source's full path is replaced by the name used in the document, while the header keeps
    // its own path.
    const std::vector<std::string> expected{"effects/a.cpp:4:24: error: 'undeclared' was not declared in this scope",
                                            "effects/a.cpp:9:3: fatal error: stop",
                                            "/k/kernel/OmzEffect.h:10:1: note: declared here",
                                            "effects/a.cpp:2:1: warning: unused"};
    EXPECT_EQ(ParseCompilerMessages(output, src, "effects/a.cpp"), expected);
    std::string many;
    for (int i = 0; i < 50; ++i)
        many += src + ":" + std::to_string(i + 1) + ":1: error: " + std::string(400, 'e') + "\n";
    // Both limits at once: 50 errors are cut to 20 messages, and each text of over 400 characters
    // to 300.
    const std::vector<std::string> capped = ParseCompilerMessages(many, src, "effects/a.cpp");
    ASSERT_EQ(capped.size(), 20u);
    EXPECT_EQ(capped[0].size(), 300u);
    // A file name longer than a message keeps its end and the place; line
    // numbers no compiler writes are no diagnostic.
    const std::string longName = "/d/" + std::string(400, 'n') + ".h";
    const std::vector<std::string> named =
        ParseCompilerMessages(longName + ":7:2: error: bad\n" + src + ":1234567890:1: error: odd\n", src, "a");
    ASSERT_EQ(named.size(), 1u);
    // The name of 405 characters is cut to its last 197 with "..." in front, 200 in all, so the
    // line, column and message still fit behind it. The second line is dropped for its ten-digit
    // line number.
    EXPECT_EQ(named[0], "..." + longName.substr(longName.size() - 197) + ":7:2: error: bad");
}

TEST(HostEffects, TrustIsKeptPerContent)
{
    const std::string dir = CopyExample("trust");
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(dir + "/demo.xml", error)) << error;
    const std::vector<std::string> rings{"effects/rings.cpp"};
    // Compared as an ordered list, so the order in which Untrusted reports the files matters as
    // well.
    const std::vector<std::string> all{"effects/rings.cpp", "effects/trails.cpp", "effects/ripple.cpp"};
    {
        EffectRoom room(dir, Options("trust"));
        EXPECT_EQ(room.Untrusted(session.Demo()), all);
        // Not allowed: not even looked at by the compiler.
        const int compiles = EffectRoom::CompileCount();
        // Asking for the effect directly must not get round the permission: it returns null,
        // leaves the compile count alone and records a problem.
        EXPECT_EQ(room.GetEffect("effects/rings.cpp"), nullptr);
        EXPECT_EQ(EffectRoom::CompileCount(), compiles);
        ASSERT_EQ(room.Problems().size(), 1u);
        EXPECT_NE(room.Problems()[0].find("effects/rings.cpp: not allowed to run"), std::string::npos);
        ASSERT_TRUE(room.Trust(all, error)) << error;
    }
    {
        // A new room has only the trust file to go by, so an empty answer shows that Trust wrote
        // it to disk.
        EffectRoom room(dir, Options("trust"));
        EXPECT_TRUE(room.Untrusted(session.Demo()).empty());
    }
    // An edited file asks again, alone.
    omztest::WriteText(dir + "/effects/rings.cpp", omztest::ReadText(dir + "/effects/rings.cpp") + "// edited\n");
    // The added line is just a C++ comment, yet it changes the file's content, and permission goes
    // by content, not by name or by what the code does. The two untouched files stay allowed.
    EffectRoom room(dir, Options("trust"));
    EXPECT_EQ(room.Untrusted(session.Demo()), rings);
}

} // namespace
