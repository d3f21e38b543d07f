// The player's document session (loading, reloading when files change on
// disk, reporting missing media), its command line and its window layout.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "DemoSession.h"
#include "OfflineRenderer.h"
#include "PlaybackClock.h"
#include "PlayerOptions.h"
#include "StatusLine.h"
#include "WindowPlayer.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "layers/OmzLayer.h"
#include "platform/AudioOutput.h"
#include "support/TestFiles.h"
#include "surface/OmzSurface.h"

namespace {

// This runs while the program's static objects are set up, before a test can open a session. The
// comma expression is there for the call; the stored value is merely something to initialise.
const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);

// A document with one black fade layer at a fixed level over a white one,
// and an optional music element.
std::string Document(int blackLevel, const std::string& music = "", int bpm = 138)
{
    std::string text = "<OmzDemo version=\"1\">";
    // The tempo sits inside the music element, so without a music name no tempo is written and bpm
    // has no effect.
    if (!music.empty())
        text += "<music><Prop15 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"" + std::to_string(bpm) +
                "\"/><Prop5 bAnimable=\"0\" defaultValue=\"" + music + "\"/></music>";
    // The levels are fixed values and not tracks, so documents that differ in blackLevel differ in
    // the frame at beat 0, which is the one FirstPixel draws.
    text += "<Resources/><Layers>"
            "<COmzLayerWhite><Prop4 bAnimable=\"0\" defaultValue=\"white\"/>"
            "<Prop12 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"255\"/></COmzLayerWhite>"
            "<COmzLayerBlack><Prop4 bAnimable=\"0\" defaultValue=\"black\"/>"
            "<Prop13 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"" +
            std::to_string(blackLevel) + "\"/></COmzLayerBlack></Layers></OmzDemo>";
    return text;
}

// Writes a file and moves its modification time forward, so a change is
// seen even within one tick of the file system's clock.
void Rewrite(const std::string& path, const std::string& text)
{
    // The counter lasts as long as the process, so each call stamps a time one second later than
    // the call before, whichever test or file it is for.
    static long tick = 0;
    omztest::WriteText(path, text);
    // The time has to be set after the text is written, because writing would set it back to the
    // present.
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 2000000000 + (++tick);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Silence (half a second unless told) as a 16-bit stereo WAV file.
void WriteSilentWav(const std::string& path, double seconds = 0.5)
{
    omztest::WriteFile(path, omztest::MakeSilentWav(seconds));
}

// The frame is drawn anew on each call, so the result shows the document the session holds now.
// The top byte is masked off and just the colour compared.
uint32_t FirstPixel(DemoSession& session)
{
    session.Demo().DrawFrame(0.0f);
    return session.Demo().GetSurfaceOut()->pixels[0] & 0xFFFFFFu;
}

} // namespace

TEST(PlayerSession, ReloadsAChangedDocumentAndKeepsTheLastGoodOneOnFailure)
{
    const std::string path = omztest::ScratchPath("reload.xml");
    Rewrite(path, Document(0));
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(path, error)) << error;
    const uint32_t before = FirstPixel(session);
    // Opening must remember the state of the file it read; otherwise this first look would load
    // the same document a second time.
    EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Unchanged);

    Rewrite(path, Document(255));
    EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Reloaded);
    const uint32_t after = FirstPixel(session);
    EXPECT_NE(after, before);
    EXPECT_EQ(session.Demo().GetLayers().size(), 2u);
    // The reload must also have noted the new file time, or one change would be loaded again on
    // each check.
    EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Unchanged);

    // A broken file: the reason names the file and the place.
    Rewrite(path, "<OmzDemo version=\"1\"><Layers>");
    EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Failed);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    // A failed reload must leave the old document whole: both layers are still there, and the next
    // frame drawn has the same colour as before.
    EXPECT_EQ(session.Demo().GetLayers().size(), 2u);
    EXPECT_EQ(FirstPixel(session), after);

    // These two are well-formed XML, unlike the cut-off file above, so they must be refused for
    // what they contain. Each is judged against the same last good document, which has to survive
    // several failures in a row.
    const struct {
        const char* text;
        const char* reason;
    } rejected[] = {{"<other/>", "no \"OmzDemo\" element"}, {"<OmzDemo version=\"0\"/>", "unsupported demo version"}};
    for (const auto& r : rejected) {
        Rewrite(path, r.text);
        EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Failed);
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
        EXPECT_EQ(session.Demo().GetLayers().size(), 2u);
    }

    // Fixed again: loads by itself.
    Rewrite(path, Document(0));
    // The session recovers through the ordinary check, without a new Open, so a failed reload must
    // not stop it from watching the file.
    EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Reloaded);
    EXPECT_EQ(FirstPixel(session), before);
}

TEST(PlayerSession, ReloadKeepsTheMusicStreamUnlessTheMusicChanged)
{
    const std::string path = omztest::ScratchPath("music.xml");
    WriteSilentWav(omztest::ScratchPath("silence.wav"));
    Rewrite(path, Document(0, "silence.wav"));
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(path, error)) << error;
    EXPECT_TRUE(session.MusicReopened());
    // This pointer is used again after the first reload, so a reload that keeps the music has to
    // keep the music object as well as its stream.
    COmzMusic* music = session.Demo().GetMusic();
    OMZ_AudioStream* stream = music->GetStream();
    ASSERT_NE(stream, nullptr);
    session.Demo().BassPlay();
    // The position is moved away from the start so that a stream opened again or rewound would
    // show: it would stand near zero, while the check after the reload asks for more than 0.4.
    session.Demo().BassSetTime(0.5f);

    // Only a layer changed: the same stream goes on, its keys not doubled.
    Rewrite(path, Document(100, "silence.wav"));
    EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Reloaded) << error;
    EXPECT_FALSE(session.MusicReopened());
    EXPECT_EQ(music->GetStream(), stream);
    EXPECT_GT(session.Demo().BassGetTime(), 0.4f);

    // The tempo changed: the music is reloaded.
    Rewrite(path, Document(100, "silence.wav", 120));
    EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Reloaded) << error;
    // The old stream pointer is not used from here on, because opening the music again may have
    // replaced what it points to.
    EXPECT_TRUE(session.MusicReopened());
    EXPECT_FLOAT_EQ(session.Bpm(), 120.0f);

    // The music file itself changed on disk: reloaded too.
    Rewrite(path, Document(100, "silence.wav", 120));
    WriteSilentWav(omztest::ScratchPath("silence.wav"));
    // The document was rewritten with the same text and the WAV holds the same silence, so the
    // sound file's modification time is the one thing that tells the session to open it again. It
    // is set by hand, later than the times Rewrite gives out.
    struct timespec times[2] = {{2100000000, 0}, {2100000000, 0}};
    utimensat(AT_FDCWD, omztest::ScratchPath("silence.wav").c_str(), times, 0);
    EXPECT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Reloaded) << error;
    EXPECT_TRUE(session.MusicReopened());
}

TEST(PlayerSession, MissingDocumentAndMediaAreReportedOneLineEach)
{
    DemoSession session;
    std::string error;
    const std::string missing = omztest::ScratchPath("absent.xml");
    EXPECT_FALSE(session.Open(missing, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);

    const std::string path = omztest::ScratchPath("media.xml");
    omztest::WriteText(omztest::ScratchPath("broken.jpg"), "not a picture");
    // A real picture turned into a 12-bit JPEG is a different case from the text in broken.jpg:
    // the file is sound but of a kind that is not supported, and its message must say so and name
    // the remedy.
    const std::string hand = omztest::ReadText(std::string(OMZ_SOURCE_DIR) + "/data/hand.jpg");
    omztest::WriteFile(omztest::ScratchPath("monkey12.jpg"),
                       omztest::MakeTwelveBitJpeg(std::vector<unsigned char>(hand.begin(), hand.end())));
    Rewrite(path, "<OmzDemo version=\"1\"><music><Prop5 bAnimable=\"0\" defaultValue=\"nothing.ogg\"/></music>"
                  "<Resources>"
                  "<COmzResImage><Prop4 bAnimable=\"0\" defaultValue=\"a\"/>"
                  "<Prop5 bAnimable=\"0\" defaultValue=\"pictures/none.jpg\"/></COmzResImage>"
                  "<COmzResImage><Prop4 bAnimable=\"0\" defaultValue=\"b\"/>"
                  "<Prop5 bAnimable=\"0\" defaultValue=\"broken.jpg\"/></COmzResImage>"
                  "<COmzResImage><Prop4 bAnimable=\"0\" defaultValue=\"m\"/>"
                  "<Prop5 bAnimable=\"0\" defaultValue=\"monkey12.jpg\"/></COmzResImage>"
                  "<COmzResObject3D><Prop4 bAnimable=\"0\" defaultValue=\"c\"/>"
                  "<Prop5 bAnimable=\"0\" defaultValue=\"none.lwo\"/></COmzResObject3D>"
                  "</Resources><Layers/></OmzDemo>");
    // Opening succeeds although none of the media named can be used. Missing media is something to
    // report, not a reason to refuse the document.
    ASSERT_TRUE(session.Open(path, error)) << error;
    session.Demo().DrawFrame(1.0f);
    const std::vector<std::string> problems = session.MediaProblems();
    // The order is part of what is expected: the music first, then the resources as they stand in
    // the document. The music has no Prop4 here and is listed as "Music".
    const std::vector<std::string> expected = {"media.xml: music \"Music\": nothing.ogg: file not found",
                                               "media.xml: picture \"a\": pictures/none.jpg: file not found",
                                               "media.xml: picture \"b\": broken.jpg: cannot be read as a picture",
                                               "media.xml: picture \"m\": monkey12.jpg: 12-bit JPEG is not "
                                               "supported: convert it to 8-bit",
                                               "media.xml: 3D object \"c\": none.lwo: file not found"};
    EXPECT_EQ(problems, expected);
}

TEST(PlayerOptions, CommandLines)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
        const char* demo;
        const char* render;
        float from, to;
        double fps;
        // The default lets the rows that do not expect looping leave out this last column.
        bool loop = false;
    };
    // A to of -1 means that no --to was given, and 60 is the frame rate without --fps. In the
    // refused rows the columns after ok are not read, so their values mean nothing.
    const Case cases[] = {
        {{"omzplay"}, true, "", "", 0, -1, 60},
        {{"omzplay", "--loop", "--fps", "30", "a.xml"}, true, "a.xml", "", 0, -1, 30, true},
        {{"omzplay", "--from", "16", "--to", "32"}, true, "", "", 16, 32, 60},
        {{"omzplay", "--render", "out", "--loop"}, false, "", "", 0, -1, 60},
        {{"omzplay", "a.xml"}, true, "a.xml", "", 0, -1, 60},
        {{"omzplay", "--render", "out", "--from", "4", "--to", "8.5", "--fps", "25", "a.xml"}, true, "a.xml", "out",
         4, 8.5f, 25},
        {{"omzplay", "--render"}, false, "", "", 0, -1, 60},
        {{"omzplay", "--fps", "0"}, false, "", "", 0, -1, 60},
        {{"omzplay", "--from", "x"}, false, "", "", 0, -1, 60},
        {{"omzplay", "--from", "8", "--to", "4"}, false, "", "", 0, -1, 60},
        {{"omzplay", "--render", "a", "--video", "b.mp4"}, false, "", "", 0, -1, 60},
        {{"omzplay", "a.xml", "b.xml"}, false, "", "", 0, -1, 60},
        {{"omzplay", "--bogus"}, false, "", "", 0, -1, 60},
    };
    for (const Case& c : cases) {
        PlayerOptions options;
        std::string error;
        const bool ok = ParsePlayerOptions(int(c.args.size()), c.args.data(), options, error);
        // The number of arguments is printed and not args[1], since the first row has nothing but
        // the program name.
        EXPECT_EQ(ok, c.ok) << c.args.size() << " " << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options.demoPath, c.demo);
        EXPECT_EQ(options.renderDir, c.render);
        EXPECT_FLOAT_EQ(options.fromBeat, c.from);
        EXPECT_FLOAT_EQ(options.toBeat, c.to);
        EXPECT_DOUBLE_EQ(options.fps, c.fps);
        EXPECT_EQ(options.loop, c.loop);
    }
}

// A mistake is told in one line, without the usage.
TEST(PlayerOptions, ErrorsAreOneLine)
{
    // The mistakes cover a missing value, a value that is no number, one out of range, an unknown
    // option, two options that exclude each other and a second document.
    const std::vector<std::vector<const char*>> mistakes = {
        {"omzplay", "--fps"}, {"omzplay", "--fps", "x"}, {"omzplay", "--fps", "0"},
        {"omzplay", "--bogus"}, {"omzplay", "--render", "a", "--loop"}, {"omzplay", "a.xml", "b.xml"}};
    for (const auto& args : mistakes) {
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(ParsePlayerOptions(int(args.size()), args.data(), options, error)) << args[1];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.find("usage"), std::string::npos) << error;
    }
    const std::string usage = PlayerUsage();
    EXPECT_NE(usage.find("--loop"), std::string::npos);
    EXPECT_NE(usage.find("quits at --to or the end"), std::string::npos);
}

TEST(PlayerStatus, BarBeatTimeAgainstTheLengthTempoRateAndTheEnd)
{
    struct Case {
        PlayerStatus status;
        const char* line;
    };
    // A bar is four beats counted from 1, so beat 80 opens bar 21 and beat 3.99 is still in bar 1.
    // Times are cut to whole seconds: beat 80 at 138 BPM is 34.78 seconds and shows as 00:34. The
    // frame rate is rounded instead, 59.6 to 60. With an end of 0 the length is unknown, so it
    // shows as --:-- and the END part is left out.
    const Case cases[] = {
        {{0.0f, 138.0f, 136.0f, 60.0, false, false, ""}, "BAR 1  BEAT 0.00  00:00 / 00:59  138 BPM  60 FPS  END: QUIT"},
        {{80.0f, 138.0f, 136.0f, 59.6, true, false, ""},
         "BAR 21  BEAT 80.00  00:34 / 00:59  138 BPM  60 FPS  PAUSED  END: QUIT"},
        {{3.99f, 120.0f, 480.0f, 30.0, false, true, ""}, "BAR 1  BEAT 3.99  00:01 / 04:00  120 BPM  30 FPS  END: LOOP"},
        {{4.0f, 120.0f, 0.0f, 60.0, false, true, ""}, "BAR 2  BEAT 4.00  00:02 / --:--  120 BPM  60 FPS"},
        {{300.0f, 137.5f, 400.0f, 0.0, false, false, ""},
         "BAR 76  BEAT 300.00  02:10 / 02:54  137.5 BPM  0 FPS  END: QUIT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusLine(c.status), c.line);
    // The section goes in front and leaves the rest of the line as it was; without one, nothing
    // stands before BAR.
    PlayerStatus inSection = cases[0].status;
    inSection.section = "drop";
    EXPECT_EQ(StatusLine(inSection), std::string("drop  ") + cases[0].line);
}

// The section is the last marker at or before the beat.
TEST(PlayerStatus, SectionIsTheLastMarkerReached)
{
    // Two markers share beat 16, and the later one in the list wins. Before the first marker, and
    // with no markers, the section is empty.
    const OMZ_MarkerList markers = {{4.0f, "intro"}, {16.0f, "drop"}, {16.0f, "drop b"}, {32.5f, "outro"}};
    const std::pair<float, const char*> cases[] = {
        {0.0f, ""}, {3.99f, ""}, {4.0f, "intro"}, {15.9f, "intro"}, {16.0f, "drop b"}, {32.49f, "drop b"}, {99.0f, "outro"}};
    for (const auto& c : cases)
        EXPECT_EQ(SectionAt(markers, c.first), c.second) << c.first;
    EXPECT_EQ(SectionAt({}, 10.0f), "");
}

TEST(PlayerWindow, AtTheEndPlayingQuitsOrStartsAgain)
{
    struct Case {
        float beat, end;
        bool paused, loop;
        EndAction action;
    };
    // The end is met with a small tolerance: 135.9995 counts as 136, but 135.99 does not. A paused
    // player does nothing even at the end, with or without looping. An end of 0 means unknown, so
    // beat 500 does not quit either.
    const Case cases[] = {
        {10.0f, 136.0f, false, false, EndAction::None},     {135.99f, 136.0f, false, false, EndAction::None},
        {135.9995f, 136.0f, false, false, EndAction::Quit}, {136.0f, 136.0f, false, false, EndAction::Quit},
        {140.0f, 136.0f, false, true, EndAction::Restart},  {136.0f, 136.0f, true, false, EndAction::None},
        {136.0f, 136.0f, true, true, EndAction::None},      {500.0f, 0.0f, false, false, EndAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(ActionAtBeat(c.beat, c.end, c.paused, c.loop)), int(c.action))
            << c.beat << " " << c.end << " " << c.paused << " " << c.loop;
}

// The end: the music's length, else the last key, else unknown.
TEST(PlayerSession, TheDemoEndsWithItsMusicOrItsLastKey)
{
    std::string error;
    const std::string path = omztest::ScratchPath("end.xml");
    WriteSilentWav(omztest::ScratchPath("half.wav"));
    Rewrite(path, Document(0, "half.wav", 120));
    {
        DemoSession session;
        ASSERT_TRUE(session.Open(path, error)) << error;
        EXPECT_FLOAT_EQ(session.EndBeat(), 1.0f); // half a second at 120 beats a minute
    }
    DemoSession session;
    // The key at 96 stands before the one at 40, so the end has to be the largest key and not the
    // one written last.
    Rewrite(path, "<OmzDemo version=\"1\"><Resources/><Layers><COmzLayerWhite>"
                  "<Prop1 defaultValue=\"1\" bAnimable=\"1\"><track><key frame=\"0\" value=\"0\"/>"
                  "<key frame=\"96\" value=\"1\"/><key frame=\"40\" value=\"0\"/></track></Prop1>"
                  "</COmzLayerWhite></Layers></OmzDemo>");
    ASSERT_TRUE(session.Open(path, error)) << error;
    EXPECT_EQ(session.EndBeat(), 96.0f);
    DemoSession still;
    Rewrite(path, Document(0));
    ASSERT_TRUE(still.Open(path, error)) << error;
    // With neither music nor keys the end is 0, the value that ActionAtBeat and StatusLine treat
    // as unknown.
    EXPECT_EQ(still.EndBeat(), 0.0f);
}

// Paused and moved to a beat, the picture is the frame of that beat: a
// flash keyed at beat 80 shows at beat 80.
TEST(PlayerSession, APausedClockStaysExactlyOnTheBeatItWasMovedTo)
{
    DemoSession session;
    std::string error;
    const std::string path = omztest::ScratchPath("flash.xml");
    // At 138 BPM, forty seconds of sound reach beat 92. That covers the flash at 80 to 82, while
    // the seek to 100.25 goes past the end of the sound and must be kept all the same.
    WriteSilentWav(omztest::ScratchPath("forty.wav"), 40.0);
    Rewrite(path, "<OmzDemo version=\"1\"><music><Prop5 bAnimable=\"0\" defaultValue=\"forty.wav\"/></music>"
                  "<Resources/><Layers><COmzLayerWhite>"
                  "<Prop1 defaultValue=\"1\" bAnimable=\"1\"><track><key frame=\"0\" value=\"0\"/>"
                  "<key frame=\"80\" value=\"1\"/><key frame=\"82\" value=\"0\"/></track></Prop1>"
                  "<Prop12 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"255\"/>"
                  "</COmzLayerWhite></Layers></OmzDemo>");
    ASSERT_TRUE(session.Open(path, error)) << error;
    ASSERT_TRUE(session.Demo().GetMusic()->GetStream() != nullptr);
    PlaybackClock clock(session);
    clock.Play();
    clock.Pause();
    for (const float beat : {80.0f, 33.3f, 1.1f, 100.25f}) {
        clock.Seek(beat);
        // The comparison is exact on purpose. A beat worked out from the stream's position would
        // be rounded to a sample, so for values such as 33.3 the paused clock has to give back the
        // beat it was handed.
        EXPECT_EQ(clock.Beat(), beat);
    }
    // The window draws the frame a render writes for that beat: the first
    // at or after it (at exactly a key's beat a held value is still the
    // previous key's).
    clock.Seek(80.0f);
    // At 60 frames a second and 138 BPM, beat 80 falls at frame 2086.96, so the frame shown is
    // 2087, at about beat 80.0017. That is just past the key, and the flash is on.
    const float shown = PausedFrameBeat(clock.Beat(), 60.0, session.Bpm());
    EXPECT_EQ(shown, FrameBeat(FramesForBeats(80.0f, 81.0f, 60.0, session.Bpm()).first, 60.0, session.Bpm()));
    session.Demo().DrawFrame(shown);
    EXPECT_EQ(session.Demo().GetSurfaceOut()->pixels[0] & 0xFFFFFFu, 0xFFFFFFu) << "the flash at beat 80";
    // Beat 79 gives frame 2061, at about beat 79.005. The key at 80 is not reached, and the track
    // holds its 0 until then instead of rising towards 1, so the picture is still black.
    clock.Seek(79.0f);
    session.Demo().DrawFrame(PausedFrameBeat(clock.Beat(), 60.0, session.Bpm()));
    EXPECT_EQ(session.Demo().GetSurfaceOut()->pixels[0] & 0xFFFFFFu, 0u);
}

// What the player lists at the top of its window: the load's warnings,
// with the document's position, then the missing files.
TEST(PlayerSession, ProblemsAreTheLoadWarningsThenTheMissingMedia)
{
    DemoSession session;
    std::string error;
    const std::string path = omztest::ScratchPath("problems.xml");
    Rewrite(path, "<OmzDemo version=\"1\">\n<Resources><COmzResImage><Prop4 bAnimable=\"0\" defaultValue=\"sky\"/>"
                  "<Prop5 bAnimable=\"0\" defaultValue=\"sky.jpg\"/></COmzResImage></Resources>\n"
                  "<Layers><COmzLayerFoo/></Layers></OmzDemo>");
    // A layer of an unknown kind does not stop the load; it turns up as a warning in the list
    // below.
    ASSERT_TRUE(session.Open(path, error)) << error;
    session.Demo().DrawFrame(0.0f);
    const std::vector<std::string> problems = session.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind(path + ":3:", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find("COmzLayerFoo"), std::string::npos) << problems[0];
    EXPECT_EQ(problems[1], "problems.xml: picture \"sky\": sky.jpg: file not found");
}

// What `omzplay --check` lists (it fails on any line): a tempo the player
// would not play, and each layer that cannot draw with why; a name of
// nothing at all once, from the load, with its place.
TEST(PlayerSession, ProblemsListABadTempoAndEveryLayerThatCannotDraw)
{
    DemoSession session;
    std::string error;
    const std::string path = omztest::ScratchPath("undrawn.xml");
    Rewrite(path, "<OmzDemo version=\"1\">\n<music><Prop15 bAnimable=\"0\" defaultValue=\"1e9\"/></music>\n"
                  "<Resources><COmzResImage><Prop4 bAnimable=\"0\" defaultValue=\"blank\"/></COmzResImage>"
                  "</Resources>\n<Layers>"
                  "<COmzLayer3DObject><Prop4 bAnimable=\"0\" defaultValue=\"ball\"/>"
                  "<Prop29 bAnimable=\"0\" defaultValue=\"blank\"/></COmzLayer3DObject>"
                  "<COmzLayerVideo><Prop4 bAnimable=\"0\" defaultValue=\"film\"/>"
                  "<Prop6 bAnimable=\"0\" defaultValue=\"blank\"/></COmzLayerVideo>"
                  "<COmzLayerSprite><Prop4 bAnimable=\"0\" defaultValue=\"logo\"/>"
                  "<Prop6 bAnimable=\"0\" defaultValue=\"blank\"/></COmzLayerSprite>\n"
                  "<COmzLayerSprite><Prop4 bAnimable=\"0\" defaultValue=\"lost\"/>"
                  "<Prop6 bAnimable=\"0\" defaultValue=\"nobody\"/></COmzLayerSprite>"
                  "</Layers></OmzDemo>");
    ASSERT_TRUE(session.Open(path, error)) << error;
    session.Demo().DrawFrame(0.0f);
    // The tempo of the document is not clamped to the nearest limit: the session plays at 138, and
    // the warning says so.
    EXPECT_EQ(session.Bpm(), 138.0f);
    const std::vector<std::string> problems = session.Problems();
    // The load warnings come first with line and column, then the layers with just the file's
    // name. The layer "ball" has two faults and gets two lines. "lost" was already reported by the
    // load and must not appear again among the layers.
    const std::vector<std::string> expected = {
        path + ":2:30: tempo \"1e9\" is outside 20 to 999 BPM (attribute \"defaultValue\" of Prop15 \"Music BPM\" of "
               "the music): played at 138; give the music's beats per minute",
        path + ":5:81: no resource or layer is named \"nobody\" (attribute \"defaultValue\" of Prop6 \"Image name\" "
               "of COmzLayerSprite \"lost\"): nothing is drawn from it",
        "undrawn.xml: layer \"ball\": \"Object Name\" is empty: nothing is drawn until it names a 3D mesh",
        "undrawn.xml: layer \"ball\": \"Texture Name\" is \"blank\", which names no file: nothing is drawn until it "
        "does",
        "undrawn.xml: layer \"film\": \"Image name\" is \"blank\", but no video has that name: nothing is drawn "
        "from it",
        "undrawn.xml: layer \"logo\": \"Image name\" is \"blank\", which names no file: nothing is drawn until it "
        "does",
    };
    EXPECT_EQ(problems, expected);
}

// A reload that keeps the playing music loads the document without its
// music element; the warnings still point at the file's lines and columns.
TEST(PlayerSession, WarningsAfterAReloadKeepingTheMusicPointIntoTheFile)
{
    WriteSilentWav(omztest::ScratchPath("kept.wav"));
    const std::string path = omztest::ScratchPath("kept.xml");
    auto document = [](int level) {
        return "<OmzDemo version=\"1\">\n  <music><Prop5 bAnimable=\"0\" defaultValue=\"kept.wav\"/>\n"
               "  </music><Resources/><Layers><COmzLayerBlack><Prop13 bAnimable=\"0\" defaultValue=\"" +
               std::to_string(level) + "\"/></COmzLayerBlack>\n  <COmzLayerFoo/></Layers>\n</OmzDemo>";
    };
    Rewrite(path, document(0));
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(path, error)) << error;
    // The count is asserted, not just expected, because the next line reads the first warning.
    ASSERT_EQ(session.Demo().GetLoadWarnings().size(), 1u);
    const std::string first = session.Demo().GetLoadWarnings()[0];
    EXPECT_EQ(first.rfind(path + ":4:3:", 0), 0u) << first;

    Rewrite(path, document(50));
    ASSERT_EQ(session.ReloadIfChanged(error), DemoSession::Reload::Reloaded) << error;
    EXPECT_FALSE(session.MusicReopened());
    ASSERT_EQ(session.Demo().GetLoadWarnings().size(), 1u);
    EXPECT_EQ(session.Demo().GetLoadWarnings()[0], first);
}

TEST(PlayerSession, ADirectoryIsNotADocument)
{
    DemoSession session;
    std::string error;
    const std::string dir = omztest::ScratchPath("a-folder");
    std::filesystem::create_directories(dir);
    EXPECT_FALSE(session.Open(dir, error));
    // A folder exists, so the message for a missing file would be wrong; it gets its own wording,
    // which points to the .xml inside.
    EXPECT_EQ(error, dir + ": is a directory, not a demo document (give the .xml file in it)");
}

TEST(PlayerWindow, FrameFitsTheWindowWithItsAspect)
{
    struct Case {
        int w, h;
        SDL_Rect expected;
    };
    // The frame is twice as wide as high, and the side that runs out first sets its size. A window
    // of 1000 by 1000 gives 1000 by 500 with 250 above; 2000 by 500 gives 1000 by 500 with 500 to
    // the left. In a window of 1 by 1 the height comes down to 0, and a window without width gives
    // an empty rectangle, not a division by zero.
    const Case cases[] = {{1024, 512, {0, 0, 1024, 512}}, {1000, 1000, {0, 250, 1000, 500}},
                          {1920, 1080, {0, 60, 1920, 960}}, {2000, 500, {500, 0, 1000, 500}},
                          {1, 1, {0, 0, 1, 0}}, {0, 100, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        const SDL_Rect r = FitFrame(512, 256, c.w, c.h);
        // SDL_Rect is a plain C struct without a comparison of its own, so the four fields are
        // checked one by one.
        EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
    }
}
