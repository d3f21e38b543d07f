// A demo that ends before its music: the player's session, renders, the
// length said by --check and the release, the page's music cut at the end;
// and the frame a release's screenshot shows when no beat is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "DemoLength.h"
#include "DemoSession.h"
#include "OfflineRenderer.h"
#include "ReleaseExport.h"
#include "ReleaseShot.h"
#include "WebExport.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"
#include "support/PngDecode.h"
#include "support/TestFiles.h"
#include "surface/OmzSurface.h"

namespace fs = std::filesystem;

namespace {

const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);
const fs::path kSource = OMZ_SOURCE_DIR;
// Where the test runs (opening a demo changes the working folder).
const fs::path kBuildDir = fs::current_path();

// A folder holding the hand picture and a minute of silence.
fs::path Folder()
{
    static fs::path folder;
    if (!folder.empty())
        return folder;
    folder = omztest::ScratchPath("end_demo");
    fs::create_directories(folder);
    fs::copy_file(kSource / "data" / "hand.jpg", folder / "hand.jpg", fs::copy_options::overwrite_existing);
    omztest::WriteFile((folder / "minute.wav").string(), omztest::MakeSilentWav(60.0));
    return folder;
}

// A document at 120 beats a minute: the hand drawn while "Visible" holds
// (keys of beats and values), its music a minute of silence (120 beats)
// unless music is empty, and the root's attributes after the version.
std::string Document(const std::string& root, const std::vector<std::pair<int, int>>& visible,
                     const std::string& music = "minute.wav")
{
    std::string keys;
    for (const auto& [beat, on] : visible)
        keys += "<key frame=\"" + std::to_string(beat) + "\" value=\"" + std::to_string(on) + "\"/>";
    return "<OmzDemo version=\"1\"" + root + "><music><Prop15 defaultValue=\"120\"/><Prop5 defaultValue=\"" + music +
           "\"/></music><Resources><COmzResImage><Prop4 defaultValue=\"hand\"/><Prop5 defaultValue=\"hand.jpg\"/>"
           "</COmzResImage></Resources><Layers><COmzLayerSprite><Prop4 defaultValue=\"hand\"/>"
           "<Prop1 defaultValue=\"0\" bAnimable=\"1\"><track>" +
           keys +
           "</track></Prop1><Prop2 defaultValue=\"256\"/><Prop3 defaultValue=\"128\"/><Prop23 defaultValue=\"0\"/>"
           "<Prop6 defaultValue=\"hand\"/></COmzLayerSprite></Layers></OmzDemo>";
}

// Opens the document written under name in the folder.
void Open(DemoSession& session, const std::string& name, const std::string& text)
{
    const fs::path path = Folder() / name;
    omztest::WriteText(path.string(), text);
    std::string error;
    ASSERT_TRUE(session.Open(path.string(), error)) << error;
    session.Demo().DrawFrame(0.0f);
    ASSERT_TRUE(session.Problems().empty()) << session.Problems().front();
}

TEST(PlayerEnd, TheSessionEndsAtItsOwnEndWhenItComesBeforeTheMusicsEnd)
{
    const struct {
        const char* root;
        const char* music;
        float end;
        DemoSession::EndBy by;
        const char* length;
    } cases[] = {
        {" end=\"40\"", "minute.wav", 40.0f, DemoSession::EndBy::Own, "0:20, to beat 40 (its own end)"},
        {" end=\"40.25\"", "minute.wav", 40.25f, DemoSession::EndBy::Own, "0:20, to beat 40.25 (its own end)"},
        {" end=\"150\"", "minute.wav", 120.0f, DemoSession::EndBy::Music, "1:00, to beat 120 (the end of its music)"},
        {"", "minute.wav", 120.0f, DemoSession::EndBy::Music, "1:00, to beat 120 (the end of its music)"},
        {" end=\"40\"", "", 40.0f, DemoSession::EndBy::Own, "0:20, to beat 40 (its own end)"},
        {"", "", 30.0f, DemoSession::EndBy::LastKey, "0:15, to beat 30 (its last key)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.music);
        DemoSession session;
        Open(session, "session.xml", Document(c.root, {{0, 1}, {30, 0}}, c.music));
        EXPECT_FLOAT_EQ(session.EndBeat(), c.end);
        EXPECT_EQ(int(DemoSession::EndByOf(session.Demo())), int(c.by));
        EXPECT_EQ(DescribeLength(session), c.length);
    }
    DemoSession nothing;
    Open(nothing, "nothing.xml", "<OmzDemo version=\"1\"/>");
    EXPECT_EQ(DescribeLength(nothing), "");
}

TEST(PlayerEnd, ARenderStopsAtTheEndAndSaysSoForARangePastIt)
{
    DemoSession session;
    Open(session, "render.xml", Document(" end=\"10\"", {{0, 1}}));
    std::string error;
    RenderRequest request;
    request.fps = 4.0;
    const std::string whole = omztest::ScratchPath("end_render_whole");
    ASSERT_TRUE(RenderPngFrames(session, request, whole, error)) << error;
    // Ten beats at 120 a minute: five seconds, twenty frames, not the
    // music's 240.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(whole))
        files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 20u);
    EXPECT_TRUE(fs::exists(fs::path(whole) / FrameFileName(19)));

    std::vector<std::string> notes;
    request.note = [&](const std::string& note) { notes.push_back(note); };
    request.fromBeat = 9.0f;
    request.toBeat = 50.0f;
    const std::string past = omztest::ScratchPath("end_render_past");
    ASSERT_TRUE(RenderPngFrames(session, request, past, error)) << error;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "--to 50 is past the end of the demo (beat 10.00): stopping there");
    request.fromBeat = 12.0f;
    EXPECT_FALSE(RenderPngFrames(session, request, past, error));
    EXPECT_EQ(error, "--from 12 is past the end of the demo (beat 10.00)");
}

// The page's music: the stream up to the end, so a page of a short demo on
// a long piece is small. Measured on the bundled demo's music with a page
// whose browser build is a stand-in (the sizes of the rest are the same).
TEST(PlayerEnd, ThePageHoldsTheMusicOnlyUpToTheEnd)
{
    const fs::path runtime = omztest::ScratchPath("end_fake_runtime");
    fs::create_directories(runtime);
    omztest::WriteText((runtime / "page.html").string(), "@TITLE@ @DATA@ @RUNTIME@ @PAGE@");
    omztest::WriteText((runtime / "page.js").string(), "");
    omztest::WriteText((runtime / "omzweb.js").string(), "");
    setenv("OMZ_WEB_RUNTIME_DIR", runtime.c_str(), 1);
    fs::copy_file(kSource / "data" / "demo" / "music.ogg", Folder() / "music.ogg",
                  fs::copy_options::overwrite_existing);
    WebExportReport whole, cut;
    std::string error;
    {
        DemoSession session;
        Open(session, "page_whole.xml", Document("", {{0, 1}}, "music.ogg"));
        ASSERT_TRUE(ExportWebPage(session, omztest::ScratchPath("page_whole.html"), whole, error)) << error;
    }
    {
        DemoSession session;
        Open(session, "page_cut.xml", Document(" end=\"34\"", {{0, 1}}, "music.ogg"));
        EXPECT_FLOAT_EQ(session.EndBeat(), 34.0f);
        ASSERT_TRUE(ExportWebPage(session, omztest::ScratchPath("page_cut.html"), cut, error)) << error;
    }
    unsetenv("OMZ_WEB_RUNTIME_DIR");
    // 34 beats at 120 are 17 s of the music's 59 s.
    EXPECT_GT(whole.musicBytes, 0u);
    EXPECT_LT(cut.musicBytes, whole.musicBytes * 2 / 5);
    EXPECT_LT(cut.totalBytes, whole.totalBytes);
    std::printf("page without an end: %zu bytes (music %zu); with the end at 17 s: %zu bytes (music %zu)\n",
                whole.totalBytes, whole.musicBytes, cut.totalBytes, cut.musicBytes);
}

// The release of a demo that ends before its music: its README says how
// long the demo plays, `run --check` says it too, and the screenshot shows
// a picture (the middle of the music would be black).
TEST(PlayerEnd, TheReleaseSaysTheDemosLengthAndShowsAPicture)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build's player is no program to release";
#endif
    const std::string here = kBuildDir.string();
    omztest::WriteText((Folder() / "release.xml").string(), Document(" end=\"40\"", {{0, 1}, {30, 0}}));
    const std::string dir = omztest::ScratchPath("end_release");
    ReleaseRequest request;
    request.dir = dir;
    request.demoPath = (Folder() / "release.xml").string();
    request.player = here + "/player/omzplay-release";
    request.resolver = here + "/player/omzplay";
    std::string error;
    ASSERT_TRUE(ExportRelease(request, error)) << error;
    fs::current_path(here);
    EXPECT_NE(omztest::ReadText(dir + "/README.txt").find("A real-time demo, 0:20 long, with music."),
              std::string::npos);
    const ChildResult check = RunChildProgram({dir + "/run", "--check"}, {}, {"LD_LIBRARY_PATH", "LD_PRELOAD"});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find(": no problems; it plays 0:20, to beat 40 (its own end)\n"), std::string::npos)
        << check.output;
    int width = 0, height = 0;
    const std::vector<uint32_t> shot = omztest::DecodePng(dir + "/screenshot.png", width, height);
    ASSERT_FALSE(shot.empty());
    EXPECT_NE(std::count(shot.begin(), shot.end(), shot.front()), std::ptrdiff_t(shot.size()))
        << "the screenshot is all one colour";

    // A beat asked for after the end is kept, and its black picture said.
    std::vector<std::string> notes;
    request.note = [&](const std::string& note) { notes.push_back(note); };
    request.dir = dir + "_late";
    request.shotBeat = 50.0f;
    ASSERT_TRUE(ExportRelease(request, error)) << error;
    fs::current_path(here);
    EXPECT_NE(std::find(notes.begin(), notes.end(),
                        "screenshot.png at beat 50 is all one colour: give another --shot-beat, or none to let the "
                        "player choose"),
              notes.end());
}

// ---- The screenshot's frame --------------------------------------------------

TEST(ReleaseShot, OneColourMeansEveryPixelAlikeWhateverTheAlpha)
{
    OMZ_Surface surface(4, 2);
    for (int i = 0; i < surface.PixelCount(); ++i)
        surface.pixels[i] = (uint32_t(i) << 24) | 0x102030u;
    EXPECT_TRUE(IsOneColour(surface));
    surface.pixels[7] = 0x102031u;
    EXPECT_FALSE(IsOneColour(surface));
    OMZ_Surface empty;
    EXPECT_TRUE(IsOneColour(empty));
}

// The middle of the demo as it plays, else the nearest frame around it that
// is not all one colour: 64 steps over the demo, the one before the middle
// first at each distance. (A key of "Visible" takes effect after its beat:
// the hand keyed off at 10 still shows at 10.)
TEST(ReleaseShot, TheMiddleOfThePlayedDemoOrTheNearestFrameOfMoreThanOneColour)
{
    const struct {
        const char* what;
        std::string root;
        std::vector<std::pair<int, int>> visible;
        float shot;
        bool oneColour;
    } cases[] = {
        {"the middle of the demo, not of its music (60: black)", " end=\"40\"", {{0, 1}, {30, 0}}, 20.0f, false},
        {"faded out before the middle: the last step before it", " end=\"40\"", {{0, 1}, {10, 0}}, 10.0f, false},
        {"not yet in at the middle: the first step after it", " end=\"40\"", {{0, 0}, {25, 1}}, 25.625f, false},
        {"black throughout: the middle", " end=\"40\"", {{0, 0}}, 20.0f, true},
        {"with the music's end: its middle", "", {{0, 1}}, 60.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DemoSession session;
        Open(session, "shot.xml", Document(c.root, c.visible));
        const float shot = ChooseShotBeat(session.Demo(), session.EndBeat());
        EXPECT_EQ(shot, c.shot);
        EXPECT_EQ(IsOneColour(*session.Demo().GetSurfaceOut()), c.oneColour) << "the frame left drawn is the shot's";
    }
    // Where nothing tells the end: beat by beat from 0.
    DemoSession unknown;
    Open(unknown, "shot_unknown.xml", Document("", {{0, 0}, {3, 1}}, ""));
    EXPECT_EQ(ChooseShotBeat(unknown.Demo(), 0.0f), 4.0f);
}

} // namespace
