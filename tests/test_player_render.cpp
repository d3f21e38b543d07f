// Headless rendering of demos: frame numbering, checksums of the bundled
// demo at chosen beats, ranges rendered in pieces, the video path without
// ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <png.h>

#include "DemoSession.h"
#include "OfflineRenderer.h"
#include "PngWriter.h"
#include "RenderProgress.h"
#include "VideoEncoder.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioOutput.h"
#include "support/PngDecode.h"
#include "support/TestFiles.h"
#include "surface/OmzSurface.h"

namespace {

// No audio device: the music plays on the silent clock.
const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);

const std::string kBundled = std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml";

// The bundled demo without its music, in a scratch folder: the same
// pictures, quicker to open (no track to decode).
std::string SilentCopy()
{
    // The copy is made once per process: an empty path means not made yet. Later calls hand out
    // the same file, so a test that changed it would change it for the tests after it.
    static std::string path;
    if (!path.empty())
        return path;
    const std::filesystem::path source = std::filesystem::path(OMZ_SOURCE_DIR) / "data" / "demo";
    const std::filesystem::path target = omztest::ScratchPath("silent-demo");
    std::filesystem::create_directories(target / "pictures");
    std::filesystem::copy(source / "pictures", target / "pictures", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(source / "torus.lwo", target / "torus.lwo",
                               std::filesystem::copy_options::overwrite_existing);
    std::string text = omztest::ReadText((source / "demo.xml").string());
    const std::string music = "defaultValue=\"music.ogg\"";
    // Only this exact text is replaced. If the document stops containing it, the copy is written
    // unchanged and still names a track that was not copied into this folder.
    const size_t at = text.find(music);
    if (at != std::string::npos)
        text.replace(at, music.size(), "defaultValue=\"\"");
    path = (target / "demo.xml").string();
    omztest::WriteText(path, text);
    return path;
}

// The pixels are folded in index order, each as one whole word and not byte by byte, so the result
// differs from FNV-1a over the same bytes. The top byte of a pixel counts here, while the PNG
// comparison further down masks it off. The product wraps modulo 2 to the 64, which is well
// defined for an unsigned type.
uint64_t Checksum(const OMZ_Surface& s)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a over the pixel words
    for (int i = 0; i < s.PixelCount(); ++i) {
        h ^= s.pixels[i];
        h *= 1099511628211ull;
    }
    return h;
}

// A file that cannot be opened gives an empty string and no error, so comparing two files means
// something only where one of them is known to exist.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> Listing(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order. The numbers in frame names are padded with zeros, so
    // sorting by text is sorting by frame, and front() is the first frame of a render.
    std::sort(names.begin(), names.end());
    return names;
}

using omztest::DecodePng;

} // namespace

// The beat is the frame's time in seconds times the beats per second. Frame 60 at 60 frames a
// second is at one second, which at 138 BPM is beat 2.3; frame 25 at 25 a second and 120 BPM is
// beat 2.
TEST(PlayerFrames, BeatOfAFrameFollowsTempoAndRate)
{
    EXPECT_FLOAT_EQ(FrameBeat(0, 60.0, 138.0f), 0.0f);
    EXPECT_FLOAT_EQ(FrameBeat(60, 60.0, 138.0f), 2.3f);
    EXPECT_FLOAT_EQ(FrameBeat(25, 25.0, 120.0f), 2.0f);
    EXPECT_EQ(FrameFileName(42), "frame_000042.png");
}

// A span runs from first up to but not including end, and a boundary between two frames goes to
// the next one for both neighbours. At 60 frames a second and 138 BPM, beat 10 falls at frame
// 260.87, so the first part ends at 261 and the second starts at 261.
TEST(PlayerFrames, SpansOfAdjacentRangesJoinWithoutGapOrOverlap)
{
    struct Case {
        float from, mid, to;
        double fps;
        float bpm;
    };
    // In the last row the second part holds no frame: 24 frames a second at 90 BPM are 16 frames a
    // beat, so beats 0.01 to 0.02 are frames 0.16 to 0.32. Its first and end are both 1, and the
    // parts must still join.
    const Case cases[] = {{0, 10, 20, 60, 138}, {3.3f, 7.77f, 50.1f, 25, 138}, {0, 1, 2, 30, 120},
                          {100, 117.3f, 136, 60, 138}, {0, 0.01f, 0.02f, 24, 90}};
    for (const Case& c : cases) {
        const FrameSpan whole = FramesForBeats(c.from, c.to, c.fps, c.bpm);
        const FrameSpan a = FramesForBeats(c.from, c.mid, c.fps, c.bpm);
        const FrameSpan b = FramesForBeats(c.mid, c.to, c.fps, c.bpm);
        EXPECT_EQ(a.first, whole.first);
        EXPECT_EQ(a.end, b.first);
        EXPECT_EQ(b.end, whole.end);
        // Every frame of the span lies in [from, to), the ones around it not.
        if (whole.Count() > 0) {
            EXPECT_GE(FrameBeat(whole.first, c.fps, c.bpm), c.from);
            EXPECT_LT(FrameBeat(whole.end - 1, c.fps, c.bpm), c.to);
            EXPECT_GE(FrameBeat(whole.end, c.fps, c.bpm), c.to);
            if (whole.first > 0) {
                EXPECT_LT(FrameBeat(whole.first - 1, c.fps, c.bpm), c.from);
            }
        }
    }
    // 138 beats at 138 BPM last one minute, which is 60 times 60 frames.
    EXPECT_EQ(FramesForBeats(0.0f, 138.0f, 60.0, 138.0f).Count(), 3600);
    // An empty range, a reversed one and a tempo of zero must each count as zero frames, never as
    // a negative number.
    EXPECT_EQ(FramesForBeats(5.0f, 5.0f, 60.0, 138.0f).Count(), 0);
    EXPECT_EQ(FramesForBeats(5.0f, 4.0f, 60.0, 138.0f).Count(), 0);
    EXPECT_EQ(FramesForBeats(0.0f, 4.0f, 60.0, 0.0f).Count(), 0);
}

TEST(PlayerRender, BundledDemoFramesMatchTheirChecksumsInAnyOrder)
{
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(kBundled, error)) << error;
    session.Demo().DrawFrame(0.0f);
    // Media and tempo are checked before the pictures, so a missing file or a changed tempo shows
    // as itself and not just as a row of wrong checksums.
    EXPECT_TRUE(session.MediaProblems().empty());
    EXPECT_FLOAT_EQ(session.Bpm(), 138.0f);

    struct Shot {
        float beat;
        uint64_t checksum;
    };
    const Shot shots[] = {
        {4.0f, 0x50c4eba1515f14ffull},  {11.5f, 0x665b316b3cce5414ull}, {27.6f, 0x8eb915704088c8d4ull},
        {45.0f, 0x99a91b44f308272aull}, {66.0f, 0xd20712926981f370ull}, {81.0f, 0x5b92646658ae0bfeull},
        {92.0f, 0xb57454aac696d2b0ull}, {117.0f, 0x0ce0a168f42c0bf6ull}, {135.5f, 0x83f7c309b5b50383ull},
    };
    // The first pass is stored and judged later. The backward pass is compared with what this run
    // drew, not with the table, so an intended change of the pictures fails only the table, while
    // a frame that depends on the one drawn before it fails the order check.
    std::vector<uint64_t> forward;
    for (const Shot& shot : shots) {
        session.Demo().DrawFrame(shot.beat);
        forward.push_back(Checksum(*session.Demo().GetSurfaceOut()));
    }
    // Drawn backwards, each frame is the same: it depends on its beat alone.
    for (size_t i = std::size(shots); i-- > 0;) {
        session.Demo().DrawFrame(shots[i].beat);
        EXPECT_EQ(Checksum(*session.Demo().GetSurfaceOut()), forward[i]) << "beat " << shots[i].beat;
    }
    for (size_t i = 0; i < std::size(shots); ++i)
        EXPECT_EQ(forward[i], shots[i].checksum)
            << "beat " << shots[i].beat << " now draws 0x" << std::hex << forward[i] << std::dec
            << " (update the table only for an intended change of the kernel's pictures)";
}

// Files are numbered by their place in the demo, not in the range, which is what lets two renders
// fill one folder. At 12 frames a second and 138 BPM, beats 40 to 44 are frames 209 to 229; the
// halves meet at beat 42, frame 219.13, so one ends with 219 and the other starts with 220.
TEST(PlayerRender, RangeRenderedInTwoHalvesEqualsOnePiece)
{
    const std::string whole = omztest::ScratchPath("whole"), halves = omztest::ScratchPath("halves");
    std::string error;
    RenderRequest request;
    request.fps = 12.0;
    request.progress = ProgressStyle::None;
    {
        DemoSession session;
        ASSERT_TRUE(session.Open(SilentCopy(), error)) << error;
        request.fromBeat = 40.0f;
        request.toBeat = 44.0f;
        ASSERT_TRUE(RenderPngFrames(session, request, whole, error)) << error;
    }
    // Two separate sessions, as two processes would be.
    for (const auto& range : {std::make_pair(42.0f, 44.0f), std::make_pair(40.0f, 42.0f)}) {
        DemoSession session;
        ASSERT_TRUE(session.Open(SilentCopy(), error)) << error;
        // The later half comes first in the list, so the result cannot rely on the frames being
        // written in rising order.
        request.fromBeat = range.first;
        request.toBeat = range.second;
        ASSERT_TRUE(RenderPngFrames(session, request, halves, error)) << error;
    }
    const std::vector<std::string> names = Listing(whole);
    const FrameSpan span = FramesForBeats(40.0f, 44.0f, 12.0, 138.0f);
    ASSERT_EQ(int64_t(names.size()), span.Count());
    EXPECT_EQ(names.front(), FrameFileName(span.first));
    EXPECT_EQ(Listing(halves), names);
    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(std::filesystem::path(whole) / name), ReadBytes(std::filesystem::path(halves) / name))
            << name;
}

TEST(PlayerRender, WholeMusicIsTheDefaultRangeAndItsPartsBecomeWavFiles)
{
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(kBundled, error)) << error;
    EXPECT_NEAR(MusicEndBeat(session), 136.0f, 0.01f);
    RenderRequest request;
    request.progress = ProgressStyle::None;
    request.fromBeat = 200.0f;
    // A start past the end of the music leaves nothing to draw and is an error. An end past it is
    // merely cut short, as a later test shows.
    EXPECT_FALSE(RenderPngFrames(session, request, omztest::ScratchPath("none"), error));
    EXPECT_NE(error.find("--from 200 is past the end of the music (beat 136.00)"), std::string::npos) << error;
    // The part of the music a video of a range carries.
    const std::string wav = omztest::ScratchPath("part.wav");
    ASSERT_TRUE(WriteMusicWav(session, 1.0, 2.0, wav, error)) << error;
    const std::string bytes = ReadBytes(wav);
    // A header of 44 bytes, then one second of sound: 44100 samples for each of two channels, two
    // bytes each.
    ASSERT_EQ(bytes.size(), 44u + 44100u * 4u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    // With a lead-in, beat 0 lies that far into the file: the music ends
    // sooner in beats and a range's sound starts later in the file.
    const std::string later = omztest::ScratchPath("later.wav");
    ASSERT_TRUE(WriteMusicWav(session, 1.5, 2.5, later, error)) << error;
    // The file for 1.5 to 2.5 seconds was written before this offset is set. With a lead-in of
    // half a second, asking for 1.0 to 2.0 must now give the same bytes. The end moves by 0.5
    // times 138 / 60, or 1.15 beats, to about 134.85.
    session.Demo().GetMusic()->GetOffsetProp()->SetDefaultValue(0.5f);
    EXPECT_NEAR(MusicEndBeat(session), 136.0f - 0.5f * session.Bpm() / 60.0f, 0.01f);
    const std::string shifted = omztest::ScratchPath("shifted.wav");
    ASSERT_TRUE(WriteMusicWav(session, 1.0, 2.0, shifted, error)) << error;
    EXPECT_EQ(ReadBytes(shifted), ReadBytes(later));
}


TEST(PlayerRender, VideoWithoutFfmpegSaysSoInOneLine)
{
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(SilentCopy(), error)) << error;
    const char* old = std::getenv("PATH");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string saved = old ? old : "";
    setenv("PATH", omztest::ScratchDir().c_str(), 1);
    RenderRequest request;
    request.progress = ProgressStyle::None;
    request.toBeat = 1.0f;
    EXPECT_FALSE(RenderVideo(session, request, omztest::ScratchPath("out.mp4"), error));
    // PATH is put back right after the call, before the checks, because the environment belongs to
    // the whole process and the next test looks for ffmpeg on it.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_NE(error.find("ffmpeg"), std::string::npos) << error;
    EXPECT_NE(error.find("not installed"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // A refused video must not leave a file behind that looks like a result.
    EXPECT_FALSE(std::filesystem::exists(omztest::ScratchPath("out.mp4")));
}


TEST(PlayerRender, VideoThroughFfmpegWhenInstalled)
{
    if (!ProgramOnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(SilentCopy(), error)) << error;
    RenderRequest request;
    request.progress = ProgressStyle::None;
    request.fromBeat = 30.0f;
    request.toBeat = 32.0f;
    request.fps = 10.0;
    const std::string video = omztest::ScratchPath("part.mp4");
    ASSERT_TRUE(RenderVideo(session, request, video, error)) << error;
    // Nine frames go in: beats 30 to 32 at 10 frames a second and 138 BPM are frames 131 to 139.
    // The size shows that something was written; the pictures inside are not compared.
    EXPECT_GT(std::filesystem::file_size(video), 1000u);
}

// Files compressed on several threads hold exactly the frames drawn, in
// order, and do not depend on the number of threads.
TEST(PlayerRender, PngFilesHoldTheDrawnFramesWhateverTheThreads)
{
    const std::string one = omztest::ScratchPath("one-thread"), three = omztest::ScratchPath("three-threads");
    std::string error;
    RenderRequest request;
    request.fps = 20.0;
    request.fromBeat = 78.0f;
    request.toBeat = 82.0f;
    for (const auto& run : {std::make_pair(1, one), std::make_pair(3, three)}) {
        DemoSession session;
        ASSERT_TRUE(session.Open(SilentCopy(), error)) << error;
        // The worker count is the one setting that differs between the two runs, so a difference
        // between their files must come from the threads.
        request.workers = run.first;
        ASSERT_TRUE(RenderPngFrames(session, request, run.second, error)) << error;
    }
    DemoSession session;
    ASSERT_TRUE(session.Open(SilentCopy(), error)) << error;
    const FrameSpan span = FramesForBeats(request.fromBeat, request.toBeat, request.fps, session.Bpm());
    ASSERT_EQ(int64_t(Listing(three).size()), span.Count());
    for (int64_t n = span.first; n < span.end; ++n) {
        const std::string name = FrameFileName(n);
        // The expected picture is drawn afresh in a third session, at the beat computed from the
        // frame number, so a file that holds its neighbour's frame is noticed.
        session.Demo().DrawFrame(FrameBeat(n, request.fps, session.Bpm()));
        const OMZ_Surface& frame = *session.Demo().GetSurfaceOut();
        int width = 0, height = 0;
        const std::vector<uint32_t> decoded = DecodePng((std::filesystem::path(three) / name).string(), width, height);
        // The sizes must agree before the pixels are walked, since the length of the decoded
        // picture bounds an index into the drawn frame.
        ASSERT_EQ(width, frame.width) << name;
        ASSERT_EQ(height, frame.height) << name;
        size_t differing = 0;
        // The decoded pixels carry no top byte, so it is masked off the drawn ones. Counting the
        // differences gives one failure for a frame instead of one for each pixel.
        for (size_t i = 0; i < decoded.size(); ++i)
            differing += decoded[i] != (frame.pixels[i] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0u) << name;
        EXPECT_EQ(ReadBytes(std::filesystem::path(one) / name), ReadBytes(std::filesystem::path(three) / name))
            << name;
    }
}

TEST(PlayerRender, AFileThatCannotBeWrittenStopsTheRenderAndIsNamed)
{
    const std::string dir = omztest::ScratchPath("blocked");
    // A folder bearing the name of frame 3 keeps that file from being created, even for root, whom
    // permission bits would not stop.
    std::filesystem::create_directories(std::filesystem::path(dir) / FrameFileName(3));
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(SilentCopy(), error)) << error;
    RenderRequest request;
    request.fps = 10.0;
    // Twenty beats are 87 frames at this rate and 138 BPM, so nearly the whole range is still to
    // come when frame 3 fails.
    request.toBeat = 20.0f;
    EXPECT_FALSE(RenderPngFrames(session, request, dir, error));
    EXPECT_NE(error.find(FrameFileName(3)), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(PlayerRender, ARangePastTheEndOfTheMusicStopsThereWithANote)
{
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(kBundled, error)) << error;
    const float end = MusicEndBeat(session);
    RenderRequest request;
    request.fps = 10.0;
    request.fromBeat = 135.0f;
    request.toBeat = 200.0f;
    std::vector<std::string> notes;
    // Cutting the range short is no error: the render returns true and reports it through this
    // callback, which must be called exactly once.
    request.note = [&](const std::string& note) { notes.push_back(note); };
    const std::string dir = omztest::ScratchPath("past-the-end");
    ASSERT_TRUE(RenderPngFrames(session, request, dir, error)) << error;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "--to 200 is past the end of the music (beat 136.00): stopping there");
    // The count is taken from the measured end and not from the rounded 136 of the note. Here it
    // is five frames, 587 to 591.
    EXPECT_EQ(int64_t(Listing(dir).size()), FramesForBeats(135.0f, end, 10.0, session.Bpm()).Count());
}

// On a terminal a bar redrawn in place; in a log one line per tenth.
TEST(PlayerRender, ProgressIsABarOnATerminalAndTenLinesOtherwise)
{
    std::vector<std::string> lines;
    RenderProgress tenths(ProgressStyle::Lines, 50, [&](const std::string& text) { lines.push_back(text); });
    for (int64_t done = 0; done <= 50; ++done)
        tenths.Show(done);
    // There are 51 calls for 50 frames. The call with nothing done prints no line, and then each
    // fifth frame completes a tenth.
    ASSERT_EQ(lines.size(), 10u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string start =
            "omzplay: " + std::to_string((i + 1) * 10) + "% (" + std::to_string((i + 1) * 5) + "/50 frames, ";
        // The speed at the end of the line varies from run to run, so only the text before it and
        // the unit after it are compared.
        EXPECT_EQ(lines[i].substr(0, start.size()), start) << lines[i];
        EXPECT_NE(lines[i].find(" frames/s)\n"), std::string::npos) << lines[i];
    }
    std::string shown;
    RenderProgress bar(ProgressStyle::Bar, 4, [&](const std::string& text) { shown += text; });
    for (int64_t done = 0; done <= 4; ++done)
        bar.Show(done);
    // Each of the five calls, the one for zero frames included, starts with a carriage return to
    // draw over the last bar. The line break comes once the bar is full, so that later output
    // starts on its own line.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\r'), 5);
    EXPECT_NE(shown.find("[##############################] 100%  4/4 frames  "), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), '\n');
    std::string nothing;
    RenderProgress none(ProgressStyle::None, 4, [&](const std::string& text) { nothing += text; });
    none.Show(4);
    EXPECT_TRUE(nothing.empty());
}
