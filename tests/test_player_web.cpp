// The exported page in headless Chromium and headless Firefox: the pictures
// of `#beat=B&still` equal the native render pixel for pixel, the page asks
// for nothing but itself, playing it moves the music clock, and its music
// decodes to the native stream's samples. Skipped when the browser build
// (scripts/build-web), node or the browser is missing.
#include "DemoSession.h"
#include "EffectRoom.h"
#include "OfflineRenderer.h"
#include "WebExport.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"
#include "support/TestFiles.h"
#include "support/TrackerModule.h"
#include "surface/OmzSurface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Browser {
    const char* name; // as page_check.js knows it
    const char* binary;
};
const Browser kBrowsers[] = {{"chromium", "/usr/bin/chromium"}, {"firefox", "/usr/bin/firefox-esr"}};
void PrintTo(const Browser& browser, std::ostream* out) { *out << browser.name; }
const char* kNode = "/usr/bin/node";
// Where the test runs (opening a demo changes the working folder).
const fs::path kBuildDir = fs::current_path();

std::string RunAndRead(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// The text of "key":"..." or "key":number after `from`.
std::string Field(const std::string& json, const std::string& key, size_t& from)
{
    const size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos)
        return "";
    size_t begin = at + key.size() + 3;
    size_t end;
    if (json[begin] == '"') {
        ++begin;
        end = json.find('"', begin);
    } else {
        end = json.find_first_of(",}]", begin);
    }
    from = end;
    return json.substr(begin, end - begin);
}

std::vector<unsigned char> FromBase64(const std::string& text)
{
    std::vector<unsigned char> out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else continue;
        bits = (bits << 6) | uint32_t(v);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(static_cast<unsigned char>(bits >> count));
        }
    }
    return out;
}

class WebPage : public ::testing::TestWithParam<Browser> {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(WebRuntimeDir()) / "omzweb.js") || !fs::exists(kNode))
            GTEST_SKIP() << "the browser build or node is missing (scripts/install-deps --web, scripts/build-web)";
        if (!fs::exists(GetParam().binary))
            GTEST_SKIP() << GetParam().binary << " is missing (scripts/install-deps --web)";
        OMZ_Audio::DisableDevice();
    }

    // The page's name for this document in this browser.
    static std::string PageName(const std::string& document) { return document + "_" + GetParam().name; }

    // Exports the document and reads the page back in the browser.
    std::string ExportAndCheck(DemoSession& session, const std::string& name, const std::string& arguments,
                               WebExportReport& report)
    {
        const fs::path page = fs::absolute(kBuildDir / (name + ".html"));
        std::string error;
        EXPECT_TRUE(ExportWebPage(session, page.string(), report, error)) << error;
        const std::string script = std::string(OMZ_SOURCE_DIR) + "/web/tests/page_check.js";
        return RunAndRead(std::string(kNode) + " " + script + " " + GetParam().name + " " + GetParam().binary + " " +
                          page.string() + " " + arguments);
    }

    // Every frame the page gave equals the native render of its beat. The
    // page draws each beat as its first frame; fresh: so does the native
    // demo (its effects' state reset by a jump back).
    void ExpectNativePictures(DemoSession& session, const std::string& json, size_t expectedFrames,
                              bool fresh = false)
    {
        size_t at = 0, frames = 0;
        for (;;) {
            const std::string beatText = Field(json, "beat", at);
            if (beatText.empty())
                break;
            const int width = std::stoi(Field(json, "width", at));
            const int height = std::stoi(Field(json, "height", at));
            const std::vector<unsigned char> rgba = FromBase64(Field(json, "rgba", at));
            const float beat = std::stof(beatText);
            if (fresh)
                session.Demo().DrawFrame(beat + 1e6f);
            session.Demo().DrawFrame(beat);
            const OMZ_Surface* out = session.Demo().GetSurfaceOut();
            ASSERT_EQ(width, out->width);
            ASSERT_EQ(height, out->height);
            ASSERT_EQ(rgba.size(), size_t(width) * size_t(height) * 4);
            int differ = 0, first = -1;
            for (int i = 0; i < out->PixelCount(); ++i) {
                const uint32_t p = out->pixels[i];
                const unsigned char* q = &rgba[size_t(i) * 4];
                if (q[0] != ((p >> 16) & 0xff) || q[1] != ((p >> 8) & 0xff) || q[2] != (p & 0xff)) {
                    if (differ++ == 0)
                        first = i;
                }
            }
            EXPECT_EQ(differ, 0) << "pixels differ at beat " << beat << ", the first at (" << first % width << ", "
                                 << first / width << "): native " << std::hex
                                 << (first >= 0 ? out->pixels[first] & 0xffffff : 0) << ", page "
                                 << (first >= 0 ? (uint32_t(rgba[size_t(first) * 4]) << 16 |
                                                   uint32_t(rgba[size_t(first) * 4 + 1]) << 8 | rgba[size_t(first) * 4 + 2])
                                                : 0);
            ++frames;
        }
        EXPECT_EQ(frames, expectedFrames) << json.substr(0, 300);
    }

    // The page asked for nothing but itself (and data it made).
    void ExpectNoNetwork(const std::string& json, const std::string& name)
    {
        const size_t begin = json.find("\"requests\":[");
        ASSERT_NE(begin, std::string::npos) << json.substr(0, 300);
        const size_t end = json.find(']', begin);
        const std::string self = "file://" + (kBuildDir / (name + ".html")).string() + "?";
        int pages = 0;
        for (size_t q = json.find('"', begin + 12); q < end;) {
            const size_t close = json.find('"', q + 1);
            const std::string url = json.substr(q + 1, close - q - 1);
            if (url.rfind(self, 0) == 0)
                ++pages;
            else
                EXPECT_TRUE(url.rfind("data:", 0) == 0 || url.rfind("blob:", 0) == 0) << "request to " << url;
            q = json.find('"', close + 1);
        }
        EXPECT_GT(pages, 0) << "no request of the page itself was seen";
    }

    // Exports the document, reads `beats` (and with `play` the music clock
    // after 2 s of playing) back from the page and checks them all.
    void ExpectPageLikeNative(DemoSession& session, const std::string& document, const std::vector<float>& beats,
                              bool play, WebExportReport& report, bool fresh = false)
    {
        std::string arguments = "--beats ";
        for (size_t i = 0; i < beats.size(); ++i)
            arguments += (i ? "," : "") + std::to_string(beats[i]);
        const std::string name = PageName(document);
        arguments += " --screenshot " + (kBuildDir / (name + ".png")).string();
        if (play)
            arguments += " --play";
        const std::string json = ExportAndCheck(session, name, arguments, report);
        ASSERT_EQ(json.find("\"error\""), std::string::npos) << json.substr(0, 300);
        ExpectNativePictures(session, json, beats.size(), fresh);
        ExpectNoNetwork(json, name);
        if (play) {
            size_t at = 0;
            const std::string seconds = Field(json, "musicSeconds", at);
            ASSERT_FALSE(seconds.empty());
            EXPECT_GT(std::stod(seconds), 1.0) << "the music clock did not advance";
        }
    }
};

TEST_P(WebPage, BundledDemoDrawsTheNativePicturesAndPlaysOffline)
{
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml", error)) << error;
    // A dozen beats across the demo, on exact binary fractions.
    const float end = session.EndBeat();
    std::vector<float> beats;
    for (int i = 0; i < 12; ++i)
        beats.push_back(float(int(end * (float(i) + 0.5f) / 12.0f * 4.0f)) / 4.0f);
    WebExportReport report;
    ExpectPageLikeNative(session, "web_bundled_demo", beats, true, report);
}

// The effects demo: its three effects (drawn from nothing, a filter, one
// with state) compiled into the page with the kernel draw the native
// pictures at a dozen beats; exported again, nothing is compiled.
TEST_P(WebPage, EffectsDemoDrawsTheNativePictures)
{
    // One cache for the process: the first browser's export compiles, the
    // next ones take the linked runtime from it.
    const std::string cache = omztest::ScratchPath("web_effects_cache");
    static bool first = true;
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(std::string(OMZ_SOURCE_DIR) + "/data/effects-demo/demo.xml", error)) << error;
    EffectRoomOptions options;
    options.cacheDir = cache + "/native";
    options.trustFile = cache + "/trusted";
    EffectRoom room(session.Folder(), options);
    ASSERT_TRUE(AdmitEffects(session.Demo(), room, true, session.Path(), "--trust-effects", error)) << error;
    room.Wait();
    ASSERT_TRUE(room.Problems(session.Demo()).empty());
    const float end = session.EndBeat();
    ASSERT_GT(end, 0.0f);
    std::vector<float> beats;
    for (int i = 0; i < 12; ++i)
        beats.push_back(float(int(end * (float(i) + 0.5f) / 12.0f * 4.0f)) / 4.0f);
    WebExportReport report;
    ExpectPageLikeNative(session, "web_effects_demo", beats, false, report, true);
    if (first) {
        EXPECT_GT(report.effectCompiles, 0);
    }
    first = false;
    // The examples call only the kernel's math functions.
    EXPECT_TRUE(report.notes.empty()) << report.notes.front();
    WebExportReport again;
    EXPECT_TRUE(ExportWebPage(session, (kBuildDir / (PageName("web_effects_again") + ".html")).string(), again, error))
        << error;
    EXPECT_EQ(again.effectCompiles, 0);
    unsetenv("XDG_CACHE_HOME");
}

// Other paths than the bundled demo's: a BMP picture, a picture drawn
// unfiltered and unwaved, a sprite whose picture is a layer, an object
// textured unfiltered from a BMP, a tracker module for music (the
// export renders it to sound the page decodes: the music clock runs only
// on decoded sound), beats between rows.
TEST_P(WebPage, SmallDocumentDrawsTheNativePicturesAndPlaysItsModule)
{
    const fs::path folder = fs::path(omztest::ScratchPath("web_small_" + std::string(GetParam().name)));
    fs::create_directories(folder);
    // 256 x 256: the object's environment mapping reads that much.
    std::vector<uint32_t> checks(256 * 256);
    for (size_t i = 0; i < checks.size(); ++i) {
        const uint32_t x = uint32_t(i % 256), y = uint32_t(i / 256);
        checks[i] = ((x / 32 + y / 32) % 2 ? 0xf0c020u : 0x2040a0u) + (x >> 3) + ((y >> 3) << 8);
    }
    omztest::WriteFile((folder / "checks.bmp").string(), omztest::MakeBmp(256, 256, checks));
    omztest::WriteFile((folder / "tune.mod").string(), omztest::MakeTrackerModule(2));
    const fs::path source = fs::path(OMZ_SOURCE_DIR) / "data";
    fs::copy_file(source / "hand.jpg", folder / "hand.jpg", fs::copy_options::overwrite_existing);
    fs::copy_file(source / "demo" / "torus.lwo", folder / "torus.lwo", fs::copy_options::overwrite_existing);
    // A property going from one value at beat 0 to another at beat 32.
    const auto track = [](int id, const std::string& from, const std::string& to) {
        const std::string prop = "Prop" + std::to_string(id);
        return "<" + prop + R"( bAnimable="1" bInterpolate="1" defaultValue=")" + from +
               R"("><track><key frame="0" value=")" + from + R"("/><key frame="32" value=")" + to +
               R"("/></track></)" + prop + ">";
    };
    const std::string document =
        R"(<OmzDemo version="1"><music><Prop4 defaultValue="Music"/><Prop15 defaultValue="125"/>)"
        R"(<Prop5 defaultValue="tune.mod"/></music><Resources>)"
        R"(<COmzResImage><Prop4 defaultValue="checks"/><Prop5 defaultValue="checks.bmp"/></COmzResImage>)"
        R"(<COmzResImage><Prop4 defaultValue="hand"/><Prop5 defaultValue="hand.jpg"/></COmzResImage>)"
        R"(<COmzResObject3D><Prop4 defaultValue="torus"/><Prop5 defaultValue="torus.lwo"/></COmzResObject3D>)"
        R"(</Resources><Layers>)"
        R"(<COmzLayerSprite><Prop4 defaultValue="tiles"/><Prop6 defaultValue="checks"/>)"
        R"(<Prop2 defaultValue="256"/><Prop3 defaultValue="128"/><Prop22 defaultValue="0"/>)"
        R"(<Prop23 defaultValue="0"/>)" + track(18, "0", "3") + track(9, "1", "1.5") +
        R"(</COmzLayerSprite>)"
        R"(<COmzLayer3DObject><Prop4 defaultValue="object"/><Prop28 defaultValue="torus"/>)"
        R"(<Prop29 defaultValue="checks"/><Prop22 defaultValue="0"/>)" +
        track(31, "0", "0.9") + track(41, "9", "4") +
        R"(</COmzLayer3DObject>)"
        R"(<COmzLayerSprite><Prop4 defaultValue="hand"/><Prop6 defaultValue="hand"/>)"
        R"(<Prop0 defaultValue="160"/><Prop24 defaultValue="6"/>)" + track(2, "60", "440") +
        track(3, "200", "60") + R"(</COmzLayerSprite>)"
        R"(<COmzLayerSprite><Prop4 defaultValue="inset"/><Prop6 defaultValue="object"/>)"
        R"(<Prop2 defaultValue="400"/><Prop3 defaultValue="64"/>)"
        R"(<Prop23 defaultValue="0"/>)" + track(0, "255", "64") + R"(</COmzLayerSprite>)"
        R"(</Layers></OmzDemo>)";
    omztest::WriteText((folder / "small.xml").string(), document);
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open((folder / "small.xml").string(), error)) << error;
    WebExportReport report;
    ExpectPageLikeNative(session, "web_small_demo", {0.3f, 5.55f, 13.9f, 21.37f, 30.05f}, true, report);
    EXPECT_GT(report.musicBytes, 0u) << "the module was not exported as sound";
}

// PNG pictures reach the page as the native decode gives them, alpha
// included: a 16-bit picture with an alpha channel drawn by its alpha, a
// palette one with a transparent colour drawn as the sprite's mask, an
// interlaced grey one under a name that does not end as a PNG's.
TEST_P(WebPage, PngPicturesDrawAsNative)
{
    if (std::system("convert -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    const fs::path folder = fs::path(omztest::ScratchPath("web_png_" + std::string(GetParam().name)));
    fs::create_directories(folder);
    const std::string make =
        "cd '" + folder.string() + "' && "
        "convert -size 200x150 -seed 3 plasma:red-blue \\( -size 200x150 gradient:white-black \\) -alpha off "
        "-compose CopyOpacity -composite -define png:bit-depth=16 -define png:color-type=6 rgba16.png && "
        "convert -size 160x120 -seed 8 plasma:green-yellow \\( -size 160x120 radial-gradient:white-black \\) "
        "-alpha off -compose CopyOpacity -composite -colors 30 PNG8:palette.png && "
        "convert -size 120x90 -seed 9 plasma: -colorspace Gray -interlace PNG -define png:color-type=0 "
        "-define png:bit-depth=4 grey.png && mv grey.png grey.picture";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string document =
        R"(<OmzDemo version="1"><Resources>)"
        R"(<COmzResImage><Prop4 defaultValue="rgba"/><Prop5 defaultValue="rgba16.png"/></COmzResImage>)"
        R"(<COmzResImage><Prop4 defaultValue="palette"/><Prop5 defaultValue="palette.png"/></COmzResImage>)"
        R"(<COmzResImage><Prop4 defaultValue="grey"/><Prop5 defaultValue="grey.picture"/></COmzResImage>)"
        R"(</Resources><Layers>)"
        R"(<COmzLayerSprite><Prop4 defaultValue="back"/><Prop6 defaultValue="grey"/>)"
        R"(<Prop2 defaultValue="256"/><Prop3 defaultValue="128"/><Prop9 defaultValue="4"/></COmzLayerSprite>)"
        R"(<COmzLayerSprite><Prop4 defaultValue="a"/><Prop6 defaultValue="rgba"/>)"
        R"(<Prop2 defaultValue="120"/><Prop3 defaultValue="100"/></COmzLayerSprite>)"
        R"(<COmzLayerSprite><Prop4 defaultValue="b"/><Prop6 defaultValue="palette"/><Prop10 defaultValue="grey"/>)"
        R"(<Prop2 defaultValue="380"/><Prop3 defaultValue="150"/></COmzLayerSprite>)"
        R"(</Layers></OmzDemo>)";
    omztest::WriteText((folder / "png.xml").string(), document);
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open((folder / "png.xml").string(), error)) << error;
    session.Demo().DrawFrame(0.0f);
    EXPECT_TRUE(session.Problems().empty()) << session.Problems().front();
    WebExportReport report;
    ExpectPageLikeNative(session, "web_png_demo", {0.0f, 1.0f}, false, report);
    EXPECT_GT(report.pictureBytes, 0u) << "the PNG pictures were not decoded for the page";
}

// The music of the page against the native stream (WriteMusicWav's file
// from the start of the stream): the decoded buffer has its rate and length
// and its first and last frames exactly, and the page's context runs at that
// rate; the file the page gives its kernel is the same WAV byte for byte
// where read.
void ExpectNativeMusic(DemoSession& session, const std::string& json, int frames, double toSeconds = 1e9)
{
    const fs::path wav = kBuildDir / "web_music_native.wav";
    std::string error;
    ASSERT_TRUE(WriteMusicWav(session, -1e9, toSeconds, wav.string(), error)) << error;
    std::ifstream in(wav, std::ios::binary);
    const std::vector<unsigned char> native{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(native.size(), 44 + size_t(frames) * 4);
    const size_t nativeFrames = (native.size() - 44) / 4;
    size_t at = json.find("\"music\":{");
    ASSERT_NE(at, std::string::npos) << json.substr(0, 300);
    EXPECT_EQ(Field(json, "rate", at), "44100");
    EXPECT_EQ(Field(json, "contextRate", at), "44100");
    EXPECT_EQ(Field(json, "frames", at), std::to_string(nativeFrames));
    EXPECT_EQ(Field(json, "channels", at), "2");
    // A browser gives the 16-bit sample s as s / 32768; Chromium scales a
    // positive one by the float 1 / 32767 instead.
    auto expectFrames = [&](const std::string& key, size_t first) {
        const std::vector<unsigned char> bytes = FromBase64(Field(json, key, at));
        ASSERT_EQ(bytes.size(), size_t(frames) * 2 * sizeof(float)) << key;
        for (size_t i = 0; i < size_t(frames) * 2; ++i) {
            float x;
            std::memcpy(&x, &bytes[i * sizeof x], sizeof x);
            const size_t byte = 44 + (first * 2 + i) * 2;
            const int16_t s = int16_t(native[byte] | native[byte + 1] << 8);
            ASSERT_TRUE(x == float(s) / 32768.0f || (s > 0 && x == float(s) * (1.0f / 32767.0f)))
                << key << ": sample " << i << " is " << x << " for " << s;
        }
    };
    expectFrames("head", 0);
    expectFrames("tail", nativeFrames - size_t(frames));
    EXPECT_EQ(Field(json, "fileBytes", at), std::to_string(native.size()));
    const std::vector<unsigned char> head = FromBase64(Field(json, "fileHead", at));
    const std::vector<unsigned char> tail = FromBase64(Field(json, "fileTail", at));
    EXPECT_TRUE(head == std::vector<unsigned char>(native.begin(), native.begin() + long(head.size())));
    EXPECT_EQ(head.size(), 44 + size_t(frames) * 4);
    EXPECT_TRUE(tail == std::vector<unsigned char>(native.end() - long(tail.size()), native.end()));
    EXPECT_EQ(tail.size(), size_t(frames) * 4);
}

// The whole stream, also where "Music offset" puts beat 0 later in the file.
TEST_P(WebPage, MusicDecodesToTheNativeSamples)
{
    const fs::path folder = kBuildDir / ("web_music_offset_" + std::string(GetParam().name));
    fs::create_directories(folder);
    fs::copy_file(std::string(OMZ_SOURCE_DIR) + "/data/demo/music.ogg", folder / "music.ogg",
                  fs::copy_options::overwrite_existing);
    std::ofstream(folder / "demo.xml") << "<OmzDemo version=\"1\"><music>"
                                          "<Prop15 bAnimable=\"0\" defaultValue=\"138\"/>"
                                          "<Prop5 bAnimable=\"0\" defaultValue=\"music.ogg\"/>"
                                          "<Prop42 bAnimable=\"0\" defaultValue=\"1.5\"/></music></OmzDemo>";
    for (const fs::path& document : {fs::path(OMZ_SOURCE_DIR) / "data/demo/demo.xml", folder / "demo.xml"}) {
        SCOPED_TRACE(document.string());
        DemoSession session;
        std::string error;
        ASSERT_TRUE(session.Open(document.string(), error)) << error;
        WebExportReport report;
        const std::string json = ExportAndCheck(session, PageName("web_music"), "--music 4096", report);
        ASSERT_EQ(json.find("\"error\""), std::string::npos) << json.substr(0, 300);
        ExpectNativeMusic(session, json, 4096);
    }
}

// Files named outside the document's folder, as the editor names a file
// picked elsewhere: a picture and the music by absolute path, a mesh by
// ../. The page finds each where the native kernel does: it draws the
// native pictures, and its kernel reads the native music.
TEST_P(WebPage, FilesNamedOutsideTheDocumentsFolderDrawAsNative)
{
    const fs::path root = fs::path(omztest::ScratchPath("web_outside_" + std::string(GetParam().name)));
    const fs::path media = root / "media", folder = root / "doc";
    fs::create_directories(media);
    fs::create_directories(folder);
    const fs::path source = fs::path(OMZ_SOURCE_DIR) / "data";
    fs::copy_file(source / "hand.jpg", media / "wood.jpg", fs::copy_options::overwrite_existing);
    fs::copy_file(source / "demo" / "torus.lwo", media / "torus.lwo", fs::copy_options::overwrite_existing);
    fs::copy_file(source / "demo" / "music.ogg", media / "music.ogg", fs::copy_options::overwrite_existing);
    const std::string document =
        R"(<OmzDemo version="1"><music><Prop4 defaultValue="Music"/><Prop15 defaultValue="138"/>)"
        R"(<Prop5 defaultValue=")" + (media / "music.ogg").string() + R"("/></music><Resources>)"
        R"(<COmzResImage><Prop4 defaultValue="wood"/><Prop5 defaultValue=")" + (media / "wood.jpg").string() +
        R"("/></COmzResImage>)"
        R"(<COmzResObject3D><Prop4 defaultValue="torus"/><Prop5 defaultValue="../media/torus.lwo"/></COmzResObject3D>)"
        R"(</Resources><Layers>)"
        R"(<COmzLayerSprite><Prop4 defaultValue="wood"/><Prop6 defaultValue="wood"/>)"
        R"(<Prop2 defaultValue="256"/><Prop3 defaultValue="128"/></COmzLayerSprite>)"
        R"(<COmzLayer3DObject><Prop4 defaultValue="object"/><Prop28 defaultValue="torus"/>)"
        R"(<Prop29 defaultValue="wood"/></COmzLayer3DObject>)"
        R"(</Layers></OmzDemo>)";
    omztest::WriteText((folder / "outside.xml").string(), document);
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open((folder / "outside.xml").string(), error)) << error;
    session.Demo().DrawFrame(0.0f);
    ASSERT_TRUE(session.Problems().empty()) << session.Problems().front();
    WebExportReport report;
    ExpectPageLikeNative(session, "web_outside_demo", {0.0f, 3.5f}, true, report);
    EXPECT_GT(report.pictureBytes, 0u);
    EXPECT_GT(report.musicBytes, 0u);
    const std::string json = ExportAndCheck(session, PageName("web_outside_music"), "--music 4096", report);
    ASSERT_EQ(json.find("\"error\""), std::string::npos) << json.substr(0, 300);
    ExpectNativeMusic(session, json, 4096);
}

// A demo that ends before its music: the page holds the music only up to
// the end (so it is smaller), its samples are the native stream's up to
// there, and beats on both sides of the end draw the native pictures.
TEST_P(WebPage, ADemoThatEndsBeforeItsMusicHoldsTheMusicUpToItsEnd)
{
    const fs::path folder = kBuildDir / ("web_end_" + std::string(GetParam().name));
    fs::create_directories(folder);
    fs::copy_file(std::string(OMZ_SOURCE_DIR) + "/data/demo/music.ogg", folder / "music.ogg",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(std::string(OMZ_SOURCE_DIR) + "/data/hand.jpg", folder / "hand.jpg",
                  fs::copy_options::overwrite_existing);
    const auto document = [](const std::string& root) {
        return "<OmzDemo version=\"1\"" + root +
               "><music><Prop15 defaultValue=\"138\"/><Prop5 defaultValue=\"music.ogg\"/></music><Resources>"
               "<COmzResImage><Prop4 defaultValue=\"hand\"/><Prop5 defaultValue=\"hand.jpg\"/></COmzResImage>"
               "</Resources><Layers><COmzLayerSprite><Prop4 defaultValue=\"hand\"/><Prop6 defaultValue=\"hand\"/>"
               "<Prop3 defaultValue=\"128\"/><Prop2 bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"0\"><track>"
               "<key frame=\"0\" value=\"0\"/><key frame=\"64\" value=\"512\"/></track></Prop2>"
               "</COmzLayerSprite></Layers></OmzDemo>";
    };
    std::ofstream(folder / "whole.xml") << document("");
    std::ofstream(folder / "end.xml") << document(" end=\"34.5\"");
    WebExportReport whole, cut;
    std::string error;
    {
        DemoSession session;
        ASSERT_TRUE(session.Open((folder / "whole.xml").string(), error)) << error;
        ASSERT_TRUE(ExportWebPage(session, (kBuildDir / (PageName("web_end_whole") + ".html")).string(), whole, error))
            << error;
    }
    DemoSession session;
    ASSERT_TRUE(session.Open((folder / "end.xml").string(), error)) << error;
    const std::string json = ExportAndCheck(session, PageName("web_end"), "--beats 10,34.25,40,100 --music 4096", cut);
    ASSERT_EQ(json.find("\"error\""), std::string::npos) << json.substr(0, 300);
    ExpectNativePictures(session, json, 4);
    ExpectNativeMusic(session, json, 4096, session.EndBeat() * 60.0 / session.Bpm());
    EXPECT_LT(cut.musicBytes, whole.musicBytes / 3);
    EXPECT_LT(cut.totalBytes, whole.totalBytes);
    std::printf("the page: %zu bytes (music %zu) without an end, %zu bytes (music %zu) ending at beat 34.5\n",
                whole.totalBytes, whole.musicBytes, cut.totalBytes, cut.musicBytes);

    // Played, a page whose demo ends at beat 2 (under a second) has stopped
    // 2 s after the click: its clock reads 0 again.
    std::ofstream(folder / "early.xml") << document(" end=\"2\"");
    DemoSession early;
    ASSERT_TRUE(early.Open((folder / "early.xml").string(), error)) << error;
    WebExportReport ignored;
    const std::string played = ExportAndCheck(early, PageName("web_end_early"), "--play", ignored);
    ASSERT_EQ(played.find("\"error\""), std::string::npos) << played.substr(0, 300);
    size_t at = 0;
    EXPECT_EQ(Field(played, "musicSeconds", at), "0") << "the page played on past the end";
}

// No page and no half-written file where the page cannot be written.
TEST(WebExport, AnUnwritablePlaceFailsInOneLineAndLeavesNothing)
{
    if (!fs::exists(fs::path(WebRuntimeDir()) / "omzweb.js"))
        GTEST_SKIP() << "the browser build is missing (scripts/build-web)";
    OMZ_Audio::DisableDevice();
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml", error)) << error;
    const fs::path page = kBuildDir / "web_missing_folder" / "demo.html";
    WebExportReport report;
    EXPECT_FALSE(ExportWebPage(session, page.string(), report, error));
    EXPECT_NE(error.find(page.string()), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(page.parent_path()));
}

// A page for a folder that is not there fails before any work: before the
// browser build is even looked for.
TEST(WebExport, AMissingFolderFailsBeforeAnyWork)
{
    OMZ_Audio::DisableDevice();
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml", error)) << error;
    const char* before = std::getenv("OMZ_WEB_RUNTIME_DIR");
    const std::string kept = before ? before : "";
    setenv("OMZ_WEB_RUNTIME_DIR", (kBuildDir / "no_browser_build_here").c_str(), 1);
    const fs::path page = kBuildDir / "web_not_made" / "deeper" / "demo.html";
    WebExportReport report;
    const bool written = ExportWebPage(session, page.string(), report, error);
    before ? setenv("OMZ_WEB_RUNTIME_DIR", kept.c_str(), 1) : unsetenv("OMZ_WEB_RUNTIME_DIR");
    EXPECT_FALSE(written);
    EXPECT_EQ(error, page.string() + ": the folder " + page.parent_path().string() +
                         " does not exist: make it or write the page elsewhere");
    EXPECT_FALSE(fs::exists(kBuildDir / "web_not_made"));
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebPage, ::testing::ValuesIn(kBrowsers),
                         [](const ::testing::TestParamInfo<Browser>& info) { return std::string(info.param.name); });

} // namespace
