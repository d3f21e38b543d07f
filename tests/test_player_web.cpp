// The exported page in headless Chromium: the pictures of `#beat=B&still`
// equal the native render pixel for pixel, the page asks for nothing but
// itself, playing it moves the music clock, and its music decodes to the
// native stream's samples. Skipped when the browser build
// (scripts/build-web), node or chromium is missing.
#include "DemoSession.h"
#include "OfflineRenderer.h"
#include "WebExport.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"
#include "surface/OmzSurface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* kChromium = "/usr/bin/chromium";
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

class WebPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(WebRuntimeDir()) / "omzweb.js") || !fs::exists(kChromium) || !fs::exists(kNode))
            GTEST_SKIP() << "the browser build, chromium or node is missing (scripts/install-deps --web, "
                            "scripts/build-web)";
        OMZ_Audio::DisableDevice();
    }

    // Exports the document and reads the page back in Chromium.
    std::string ExportAndCheck(DemoSession& session, const std::string& name, const std::string& arguments)
    {
        const fs::path page = fs::absolute(kBuildDir / (name + ".html"));
        WebExportReport report;
        std::string error;
        EXPECT_TRUE(ExportWebPage(session, page.string(), report, error)) << error;
        const std::string script = std::string(OMZ_SOURCE_DIR) + "/web/tests/page_check.js";
        return RunAndRead(std::string(kNode) + " " + script + " " + kChromium + " " + page.string() + " " + arguments);
    }

    // Every frame the page gave equals the native render of its beat.
    void ExpectNativePictures(DemoSession& session, const std::string& json, size_t expectedFrames)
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
};

TEST_F(WebPage, BundledDemoDrawsTheNativePicturesAndPlaysOffline)
{
    DemoSession session;
    std::string error;
    ASSERT_TRUE(session.Open(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml", error)) << error;
    // A dozen beats across the demo, on exact binary fractions.
    const float end = session.EndBeat();
    std::string beats;
    for (int i = 0; i < 12; ++i)
        beats += (i ? "," : "") + std::to_string(int(end * (float(i) + 0.5f) / 12.0f * 4.0f) / 4.0f);
    const std::string artefact = (kBuildDir / "web_page_beat.png").string();
    const std::string json = ExportAndCheck(session, "web_bundled_demo",
                                            "--beats " + beats + " --play --screenshot " + artefact);
    ASSERT_EQ(json.find("\"error\""), std::string::npos) << json.substr(0, 300);
    ExpectNativePictures(session, json, 12);
    ExpectNoNetwork(json, "web_bundled_demo");
    size_t at = 0;
    const std::string seconds = Field(json, "musicSeconds", at);
    ASSERT_FALSE(seconds.empty());
    EXPECT_GT(std::stod(seconds), 1.0) << "the music clock did not advance";
}

// The music of the page against the native stream (WriteMusicWav's file
// from the start of the stream): the decoded buffer has its rate and length
// and its first and last frames exactly, and the page's context runs at that
// rate; the file the page gives its kernel is the same WAV byte for byte
// where read.
void ExpectNativeMusic(DemoSession& session, const std::string& json, int frames)
{
    const fs::path wav = kBuildDir / "web_music_native.wav";
    std::string error;
    ASSERT_TRUE(WriteMusicWav(session, -1e9, 1e9, wav.string(), error)) << error;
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
TEST_F(WebPage, MusicDecodesToTheNativeSamples)
{
    const fs::path folder = kBuildDir / "web_music_offset";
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
        const std::string json = ExportAndCheck(session, "web_music", "--music 4096");
        ASSERT_EQ(json.find("\"error\""), std::string::npos) << json.substr(0, 300);
        ExpectNativeMusic(session, json, 4096);
    }
}

} // namespace
