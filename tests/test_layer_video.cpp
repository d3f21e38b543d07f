/*
 * Draws whole frames through a demo and compares them, pixel for pixel, with a reference built by
 * direct surface calls. VideoDemo sets up a picture, a fade and the layer, then draws one frame so
 * that the picture is loaded, which Reference() depends on. A test changes properties by list
 * position and calls Frame(), which moves to a new frame number and copies the output. The last
 * test works on saved text instead of pixels.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;
using omztest::Prop;

// List positions of the video layer's properties.
enum VideoProp {
    kName, kVisible, kAlpha, kCenterX, kCenterY, kAngle, kZoom, kBilinear, kWave, kAmplitude, kOffset, kImage, kMask,
    kVideoPos, kVideoZoom
};

COmzResPicture* AddPicture(COmzDemo* d, bool video, const std::string& name, int w, int h)
{
    // The cast comes before the product, so the count is computed in size_t. The multiplier below
    // scatters neighbouring indices over the 24 colour bits (0 gives 0, 1 gives 0x3779B1), so a
    // picture shifted by a pixel cannot match.
    std::vector<uint32_t> colours(size_t(w) * h);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    const std::string path = omztest::ScratchPath(name + ".bmp");
    omztest::WriteFile(path, omztest::MakeBmp(w, h, colours));
    auto* r = static_cast<COmzResPicture*>(video ? d->AddResVideo() : d->AddResImage());
    r->SetName(name);
    r->GetFilenameProperty()->SetValue(path);
    return r;
}

// Shared by all tests here and only ever raised, so no two Frame() calls use the same number and
// values cached for an earlier frame are not reused.
float g_frame = 0;
std::vector<uint32_t> Frame(COmzDemo* d)
{
    d->DrawFrame(g_frame += 1);
    const OMZ_Surface* s = d->GetSurfaceOut();
    return std::vector<uint32_t>(s->pixels, s->pixels + s->PixelCount());
}

// A demo with a white fade below a video layer, so the addition shows.
struct VideoDemo {
    DemoPtr d;
    COmzResPicture* video;
    COmzLayerVideo* layer;
    VideoDemo()
    {
        video = AddPicture(d.demo, true, "clip", 64, 32);
        COmzModifiable* white = d->AddLayerWhite();
        Prop<COmzProp<float>>(white, 2)->SetDefaultValue(40.0f);
        layer = static_cast<COmzLayerVideo*>(d->AddLayerVideo());
        Prop<COmzPropString>(layer, kImage)->SetValue("clip");
        Prop<COmzProp<float>>(layer, kCenterX)->SetDefaultValue(100.9f);
        Prop<COmzProp<float>>(layer, kCenterY)->SetDefaultValue(-3.7f);
        Prop<COmzProp<int>>(layer, kAlpha)->SetDefaultValue(200);
        Frame(d.demo); // loads the picture
    }
    // The frame the layer should give: the fade, then the centred addition.
    std::vector<uint32_t> Reference(int cx, int cy, int level) const
    {
        // The size has to equal the demo's output, since whole pixel vectors are compared. The
        // fade goes in before the blit, as the white layer lies below the video layer.
        OMZ_Surface* ref = omztest::MakeSurface(512, 256, 0);
        ref->Add(40);
        ref->PutBobAddByCenterMix(video->GetSurface(), cx, cy, level);
        std::vector<uint32_t> out(ref->pixels, ref->pixels + ref->PixelCount());
        delete ref;
        return out;
    }
};

TEST(LayerVideo, AddsThePictureCentredAndMixed)
{
    VideoDemo v;
    // Centre truncated toward zero: (100, -3).
    const std::vector<uint32_t> expected = v.Reference(100, -3, 200);
    EXPECT_EQ(Frame(v.d.demo), expected);
    // Level 0 adds nothing, so this reference is the bare fade; the check proves that the expected
    // frame shows the picture at all.
    EXPECT_NE(expected, v.Reference(0, 0, 0));

    // Truncation gives (0, 255). Rounding down would give -1 for x, and rounding to nearest 256
    // for y.
    Prop<COmzProp<float>>(v.layer, kCenterX)->SetDefaultValue(-0.5f);
    Prop<COmzProp<float>>(v.layer, kCenterY)->SetDefaultValue(255.99f);
    EXPECT_EQ(Frame(v.d.demo), v.Reference(0, 255, 200));
}

TEST(LayerVideo, OnlyCentreAndAlphaMatter)
{
    VideoDemo v;
    const std::vector<uint32_t> expected = Frame(v.d.demo);
    Prop<COmzProp<float>>(v.layer, kAngle)->SetDefaultValue(1.3f);
    Prop<COmzProp<float>>(v.layer, kZoom)->SetDefaultValue(4.0f);
    Prop<COmzPropBool>(v.layer, kBilinear)->SetDefaultValue(false);
    Prop<COmzPropBool>(v.layer, kWave)->SetDefaultValue(false);
    Prop<COmzProp<float>>(v.layer, kAmplitude)->SetDefaultValue(80.0f);
    Prop<COmzProp<float>>(v.layer, kOffset)->SetDefaultValue(2.0f);
    Prop<COmzPropString>(v.layer, kMask)->SetValue("clip");
    Prop<COmzProp<float>>(v.layer, kVideoPos)->SetDefaultValue(12.0f);
    Prop<COmzProp<float>>(v.layer, kVideoZoom)->SetDefaultValue(0.25f);
    EXPECT_EQ(Frame(v.d.demo), expected);
}

TEST(LayerVideo, AlphaIsClampedByTheBlit)
{
    VideoDemo v;
    struct Case {
        int alpha, level;
    } cases[] = {{255, 255}, {1000, 255}, {INT32_MAX, 255}, {0, 0}, {-7, 0}, {INT32_MIN, 0}, {1, 1}};
    for (const Case& c : cases) {
        Prop<COmzProp<int>>(v.layer, kAlpha)->SetDefaultValue(c.alpha);
        EXPECT_EQ(Frame(v.d.demo), v.Reference(100, -3, c.level)) << c.alpha;
    }
}

TEST(LayerVideo, OnlyAVideoResourceServes)
{
    VideoDemo v;
    AddPicture(v.d.demo, false, "still", 64, 32);
    COmzModifiable* sprite = v.d->AddLayerSprite();
    sprite->SetName("a layer");
    Prop<COmzPropBool>(sprite, kVisible)->SetDefaultValue(false);
    // The path is replaced before the next frame is drawn, so this video resource has no picture
    // to give when the layer looks it up.
    COmzResPicture* broken = AddPicture(v.d.demo, true, "broken", 8, 8);
    broken->GetFilenameProperty()->SetValue(omztest::ScratchPath("missing.bmp"));
    const std::vector<uint32_t> fadeOnly = v.Reference(0, 0, 0);
    for (const char* name : {"still", "a layer", "broken", "nothing", ""}) {
        Prop<COmzPropString>(v.layer, kImage)->SetValue(name);
        EXPECT_EQ(Frame(v.d.demo), fadeOnly) << name;
    }
}

TEST(LayerVideo, OddCentresDrawSafely)
{
    VideoDemo v;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 2147483520 is the largest float below 2^31 and still fits an int; 3e9, the infinities and
    // NaN do not. No pixels are compared: the test passes if each frame gets drawn.
    for (float x : {nan, inf, -inf, 3e9f, -3e9f, 2147483520.0f})
        for (float y : {nan, inf, -inf, 3e9f, -3e9f, 10.0f}) {
            Prop<COmzProp<float>>(v.layer, kCenterX)->SetDefaultValue(x);
            Prop<COmzProp<float>>(v.layer, kCenterY)->SetDefaultValue(y);
            Frame(v.d.demo);
        }
}

TEST(LayerVideo, BothZoomsAreSavedAndTheFirstIsLoaded)
{
    DemoPtr d;
    COmzModifiable* video = d->AddLayerVideo();
    std::string text;
    ASSERT_TRUE(d->Save(text));
    // Both zoom properties are written under the same tag, so a second search from one character
    // further on must find another.
    const size_t first = text.find("<Prop9 ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("<Prop9 ", first + 1), std::string::npos) << text;
    (void)video;

    DemoPtr e;
    ASSERT_TRUE(e->LoadFromText("<OmzDemo version=\"1\"><Layers><COmzLayerVideo><Prop9 defaultValue=\"3\"/>"
                                "<Prop9 defaultValue=\"5\"/></COmzLayerVideo></Layers></OmzDemo>",
                                "zooms"));
    ASSERT_EQ(e->GetLayers().size(), 1u);
    COmzLayer* loaded = e->GetLayers().front();
    // Both elements go to the first property with that number: 5 replaces 3, and the video zoom
    // keeps its default of 1.
    EXPECT_EQ(Prop<COmzProp<float>>(loaded, kZoom)->GetDefaultValue(), 5.0f);
    EXPECT_EQ(Prop<COmzProp<float>>(loaded, kVideoZoom)->GetDefaultValue(), 1.0f);
}

} // namespace
