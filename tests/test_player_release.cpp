// The release of a demo: the options that ask for it, what the player reads
// of ELF files, and the checks a release must pass before the export says
// done (each shown to catch the fault it is for).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ElfDynamic.h"
#include "PlayerOptions.h"
#include "ReleaseExport.h"
#include "platform/AudioOutput.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

// The refused rows fix how the options depend on each other: --shot-beat and --export-video need
// --export, --export excludes --render, and --check excludes --video. A missing folder name and a
// negative shot beat are errors too.
TEST(ReleaseOptions, ExportAndPartyOptions)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
        const char* exportDir;
        // -1 stands for no --shot-beat given. The row that passes -1 on the command line expects
        // an error, so a typed value cannot be mistaken for the unset state.
        float shotBeat;
        bool video, fullscreen, check;
    };
    // Where --window follows --fullscreen the expected flag is false: the later option takes the
    // earlier one back.
    const Case cases[] = {
        {{"omzplay", "--export", "rel", "a.xml"}, true, "rel", -1, false, false, false},
        {{"omzplay", "--export", "rel", "--shot-beat", "12.5", "--export-video"},
         true,
         "rel",
         12.5f,
         true,
         false,
         false},
        {{"omzplay", "--fullscreen"}, true, "", -1, false, true, false},
        {{"omzplay", "--fullscreen", "--window"}, true, "", -1, false, false, false},
        {{"omzplay", "--check", "a.xml"}, true, "", -1, false, false, true},
        {{"omzplay", "--export", "rel", "--render", "out"}, false, "", -1, false, false, false},
        {{"omzplay", "--shot-beat", "3"}, false, "", -1, false, false, false},
        {{"omzplay", "--export-video"}, false, "", -1, false, false, false},
        {{"omzplay", "--export", "rel", "--shot-beat", "-1"}, false, "", -1, false, false, false},
        {{"omzplay", "--check", "--video", "a.mp4"}, false, "", -1, false, false, false},
        {{"omzplay", "--export"}, false, "", -1, false, false, false},
    };
    for (const Case& c : cases) {
        PlayerOptions options;
        std::string error;
        const bool ok = ParsePlayerOptions(int(c.args.size()), c.args.data(), options, error);
        // The message reads args[1], so a row needs at least one argument after the program name.
        EXPECT_EQ(ok, c.ok) << c.args[1] << ": " << error;
        if (!ok) {
            EXPECT_EQ(error.find('\n'), std::string::npos);
            continue;
        }
        EXPECT_EQ(options.exportDir, c.exportDir);
        EXPECT_FLOAT_EQ(options.shotBeat, c.shotBeat);
        EXPECT_EQ(options.exportVideo, c.video);
        EXPECT_EQ(options.fullscreen, c.fullscreen);
        EXPECT_EQ(options.check, c.check);
    }
}

TEST(ElfDynamic, ReadsWhatTheLoaderIsAskedFor)
{
    // The release player, built beside this test's build folder.
    ElfDynamic dynamic;
    std::string error;
    // The paths here are relative, so the test must run from the build folder that holds player/
    // and libOmzKernel.so.
    ASSERT_TRUE(ReadElfDynamic("player/omzplay-release", dynamic, error)) << error;
    EXPECT_EQ(dynamic.rpath, "$ORIGIN/../lib");
    // The loader ignores an rpath when a runpath is present, and it searches a runpath for direct
    // dependencies only. The folder must therefore stand in the rpath alone, or libraries needed
    // by the shipped libraries would not be looked for there.
    EXPECT_EQ(dynamic.runpath, "");
    EXPECT_NE(std::find(dynamic.needed.begin(), dynamic.needed.end(), "libOmzKernel.so"), dynamic.needed.end());
    ASSERT_TRUE(ReadElfDynamic("libOmzKernel.so", dynamic, error)) << error;
    // The linker copies a library's soname into the needed list of what links to it, so this must
    // equal the entry looked for in the player above.
    EXPECT_EQ(dynamic.soname, "libOmzKernel.so");

    const std::string text = omztest::ScratchPath("not-elf");
    omztest::WriteText(text, "#!/bin/sh\n");
    EXPECT_FALSE(IsElfFile(text));
    EXPECT_FALSE(ReadElfDynamic(text, dynamic, error));
    EXPECT_NE(error.find("not an ELF file"), std::string::npos);
    // The magic is right but the file ends long before an ELF header would, so this read must fail
    // on its length.
    std::vector<unsigned char> truncated = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    omztest::WriteFile(text, truncated);
    EXPECT_FALSE(ReadElfDynamic(text, dynamic, error));
}

TEST(ReleaseLibraries, SystemAndDesktopLists)
{
    // A library may be in neither list, and no row is in both. libpugixml is in neither, and the
    // release check below insists on finding it in the release's lib folder.
    const struct {
        const char* name;
        bool system, desktop;
    } cases[] = {{"libc.so.6", true, false},          {"libm.so.6", true, false},
                 {"ld-linux-x86-64.so.2", true, false}, {"libX11.so.6", false, true},
                 {"libxcb.so.1", false, true},        {"libwayland-client.so.0", false, true},
                 {"libasound.so.2", false, true},     {"libpulse.so.0", false, true},
                 {"libSDL2-2.0.so.0", false, false},  {"libstdc++.so.6", false, false},
                 {"libpugixml.so.1", false, false},   {"libxml2.so.2", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsSystemLibrary(c.name), c.system) << c.name;
        EXPECT_EQ(IsDesktopLibrary(c.name), c.desktop) << c.name;
    }
}

// One export, then each fault the check is for, made on a copy.
TEST(ReleaseCheck, CatchesWhatWouldNotRunElsewhere)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build's player is no program to release";
#endif
    OMZ_Audio::DisableDevice();
    const std::string here = fs::current_path().string();
    const std::string dir = omztest::ScratchPath("release");
    ReleaseRequest request;
    request.dir = dir;
    request.demoPath = std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml";
    request.player = here + "/player/omzplay-release";
    // The ordinary build serves as the resolver here. Below it is also copied over the shipped
    // player, as a program that does not look in $ORIGIN/../lib.
    request.resolver = here + "/player/omzplay";
    std::string error;
    ASSERT_TRUE(ExportRelease(request, error)) << error;
    fs::current_path(here);
    const std::vector<std::string> buildPaths{here, std::string(OMZ_SOURCE_DIR)};
    // The untouched release has to pass first; otherwise a copy below could be refused for
    // something that was wrong before its fault was made.
    ASSERT_TRUE(CheckRelease(dir, buildPaths, error)) << error;
    EXPECT_TRUE(fs::exists(dir + ".tar.gz"));

    struct Fault {
        const char* what;
        std::function<void(const std::string&)> make;
        // Part of the expected message, so that a copy refused for some other reason does not
        // count as caught.
        const char* reason;
    };
    const Fault faults[] = {
        {"a library left out", [](const std::string& d) { fs::remove(d + "/lib/libpugixml.so.1"); }, "libpugixml.so.1"},
        {"the player looking elsewhere",
         [&](const std::string& d) {
             fs::copy_file(request.resolver, d + "/bin/omzplay", fs::copy_options::overwrite_existing);
         },
         "does not find its libraries through $ORIGIN/../lib"},
        {"a missing picture", [](const std::string& d) { fs::remove(d + "/data/pictures/logo.jpg"); },
         "does not play its demo cleanly"},
        {"a path of this machine",
         [&](const std::string& d) { omztest::WriteText(d + "/data/notes.txt", here + "/x"); }, "of this machine"},
    };
    for (const Fault& fault : faults) {
        // A fresh copy for each fault keeps the damage from adding up.
        const std::string copy = omztest::ScratchPath(std::string("fault-") + fault.what);
        fs::copy(dir, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fault.make(copy);
        EXPECT_FALSE(CheckRelease(copy, buildPaths, error)) << fault.what;
        EXPECT_NE(error.find(fault.reason), std::string::npos) << fault.what << ": " << error;
    }
}
