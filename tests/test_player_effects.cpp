// The player's load path and a demo running effects of its own: refused
// with the option that allows it, accepted with the option, asked again when
// a file changes.
#include <gtest/gtest.h>

#include <filesystem>

#include "DemoSession.h"
#include "EffectRoom.h"
#include "PlayerEffects.h"
#include "PlayerOptions.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

// Permission is followed through four runs: refused, allowed by the option, still allowed without
// it, and refused again after an edit.
TEST(PlayerEffects, RefusedUntilAllowedAndAgainWhenEdited)
{
    const std::string dir = omztest::ScratchPath("fx");
    // The demo is copied because the test edits one of its effects below.
    fs::copy(std::string(OMZ_SOURCE_DIR) + "/data/effects-demo", dir, fs::copy_options::recursive);
    EffectRoomOptions roomOptions;
    roomOptions.cacheDir = omztest::ScratchPath("cache");
    roomOptions.trustFile = omztest::ScratchPath("trusted");
    // Each call stands for a new start of the player, with its own options, session and room. Only
    // the files named in roomOptions carry over, so they must be what remembers the permission.
    auto open = [&](std::vector<const char*> argv, std::string& error) {
        PlayerOptions options;
        std::string ignored;
        EXPECT_TRUE(ParsePlayerOptions(int(argv.size()), argv.data(), options, ignored)) << ignored;
        DemoSession session;
        EXPECT_TRUE(session.Open(dir + "/demo.xml", error)) << error;
        EffectRoom room(session.Folder(), roomOptions);
        const bool ok = OpenPlayerEffects(session, room, options, error);
        if (ok) {
            EXPECT_TRUE(room.Problems(session.Demo()).empty());
        }
        return ok;
    };
    std::string error;
    EXPECT_FALSE(open({"omzplay", "--check"}, error));
    EXPECT_EQ(error, dir + "/demo.xml: runs effects of its own not yet allowed on this machine (effects/rings.cpp, "
                           "effects/trails.cpp, effects/ripple.cpp); play it with --trust-effects to allow them");
    EXPECT_TRUE(open({"omzplay", "--check", "--trust-effects"}, error)) << error;
    EXPECT_TRUE(open({"omzplay", "--check"}, error)) << error;
    // An added comment line changes the file's content but not what the effect does, and that is
    // enough to be asked again.
    omztest::WriteText(dir + "/effects/rings.cpp", omztest::ReadText(dir + "/effects/rings.cpp") + "// edited\n");
    EXPECT_FALSE(open({"omzplay", "--check"}, error));
    // The closing bracket and semicolon right after the name show that rings.cpp is listed alone:
    // the two unedited effects keep their permission.
    EXPECT_NE(error.find("(effects/rings.cpp);"), std::string::npos) << error;
}
