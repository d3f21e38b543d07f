/*
 * Checks the sprite and video layers by drawing small demos and comparing the frames pixel by
 * pixel. The expected pictures come from Mapping, given corner positions that Expected works out
 * on its own, or from Over for single pixels. Media are BMP and PNG files written to scratch
 * paths, which the resources load when a frame is drawn, so tests draw once before touching a
 * loaded surface. Frame moves a counter shared by the tests, so a changed property is read anew
 * each time. Later tests use one layer as the picture or mask of another, cycles included.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "demo/OmzClassRegistry.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

// A layer that computes a new image into back (like the whole-frame
// filters): it fills back with one colour and returns true. Drawn without a
// back surface it draws nothing.
class COmzLayerIntoBack : public COmzLayer {
public:
    explicit COmzLayerIntoBack(COmzDemo* demo) : COmzLayer(demo) {}
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override
    {
        // Without either surface there is nowhere to put a result; false tells the caller not to
        // take one from back.
        if (!back || !out)
            return false;
        for (int i = 0; i < back->PixelCount(); ++i)
            back->pixels[i] = 0x00406080;
        return true;
    }
};
// Registration is what lets LoadFromText build the class from an element of its name, as
// LoadIntoBackLayer needs.
OMZ_REGISTER_LAYER(COmzLayerIntoBack, "AddLayerIntoBack", "into back %d");

namespace {

using omztest::DemoPtr;
using omztest::Prop;

// List positions of the sprite's properties.
enum SpriteProp {
    // The values are indexes into GetProperties, so their order must follow the layer's own. The
    // last two exist on video layers only and are out of range for a plain sprite.
    kName, kVisible, kAlpha, kCenterX, kCenterY, kAngle, kZoom, kBilinear, kWave, kAmplitude, kOffset, kImage, kMask,
    kVideoPos, kVideoZoom
};

// Goes through the indexes of SpriteProp. Bilinear filtering is on by default and switched off
// here, which the exact comparisons with the references rely on.
COmzLayerSprite* AddSprite(COmzDemo* d, const std::string& image, float cx, float cy, bool wave)
{
    auto* s = static_cast<COmzLayerSprite*>(d->AddLayerSprite());
    Prop<COmzPropString>(s, kImage)->SetValue(image);
    Prop<COmzProp<float>>(s, kCenterX)->SetDefaultValue(cx);
    Prop<COmzProp<float>>(s, kCenterY)->SetDefaultValue(cy);
    Prop<COmzPropBool>(s, kWave)->SetDefaultValue(wave);
    Prop<COmzPropBool>(s, kBilinear)->SetDefaultValue(false);
    return s;
}

// An image (or video) resource showing a w x h BMP of one colour, or of the
// colours given.
COmzResPicture* AddPicture(COmzDemo* d, bool video, const std::string& name, int w, int h,
                           std::vector<uint32_t> colours)
{
    // A single colour is spread over the whole picture; otherwise the list must hold w * h
    // entries.
    if (colours.size() == 1)
        colours.assign(size_t(w) * h, colours[0]);
    const std::string path = omztest::ScratchPath(name + ".bmp");
    omztest::WriteFile(path, omztest::MakeBmp(w, h, colours));
    auto* r = static_cast<COmzResPicture*>(video ? d->AddResVideo() : d->AddResImage());
    r->SetName(name);
    r->GetFilenameProperty()->SetValue(path);
    return r;
}

// Gives a loaded picture any size (BMP widths must be multiples of 4) and
// the colours given.
OMZ_Surface* Reshape(COmzResPicture* r, int w, int h, const std::vector<uint32_t>& colours)
{
    // The surface exists only once the picture is loaded, so a frame has to be drawn before this
    // is called.
    OMZ_Surface* s = r->GetSurface();
    std::string size = std::to_string(w) + " " + std::to_string(h);
    // Init takes its size as writable text such as "90 90", hence a local string and a pointer to
    // its first character.
    s->Init(&size[0]);
    // The copy runs over the whole list without a check, so the list may hold at most w * h
    // colours.
    std::copy(colours.begin(), colours.end(), s->pixels);
    return s;
}

// Every call draws at a new frame so that no cached property value is stale.
float g_frame = 0;
// The surface returned belongs to the demo and is drawn over by later frames; a test that needs a
// picture afterwards copies it with Pixels.
OMZ_Surface* Frame(COmzDemo* d)
{
    d->DrawFrame(g_frame += 1);
    return d->GetSurfaceOut();
}

std::vector<uint32_t> Pixels(const OMZ_Surface* s) { return std::vector<uint32_t>(s->pixels, s->pixels + s->PixelCount()); }

// Frame positions of a sprite's points, written out on their own.
struct Expected {
    float cx, cy, zoom, angle, w, h, amplitude, offset;
    // Takes a point (u, v) of the picture, measures it from the picture's middle, turns it by the
    // angle, zooms it and moves it to the centre. Grid column j and row i select the ripple; left
    // at -1, there is none.
    float X(float u, float v, int j = -1, int i = -1) const
    {
        const float d = j < 0 ? 0.0f : amplitude * std::cos(offset + 0.1f * j + 0.31f * i);
        // The ripple d is added after the turn but inside the zoom, so it grows with the zoom and
        // keeps to the frame's axes whatever the angle.
        return cx + zoom * ((u - w * 0.5f) * std::cos(angle) - (v - h * 0.5f) * std::sin(angle) + d);
    }
    float Y(float u, float v, int j = -1, int i = -1) const
    {
        // The vertical ripple uses a sine and other steps per column and row than the horizontal
        // one, so the two must not be merged.
        const float d = j < 0 ? 0.0f : amplitude * std::sin(offset + 0.4f * j + 0.23f * i);
        return cy + zoom * ((u - w * 0.5f) * std::sin(angle) + (v - h * 0.5f) * std::cos(angle) + d);
    }
};

// The frame a waved sprite should give: 162 blended triangles on black.
std::vector<uint32_t> WavedReference(OMZ_Surface* picture, const Expected& e, bool mask, int level)
{
    OMZ_Surface* ref = omztest::MakeSurface(512, 256, 0);
    // The picture is cut into 9 x 9 cells, 10 pixels wide for a width of 90. The grid runs to the
    // full width and height, unlike the plain quad.
    const float cw = e.w / 9, ch = e.h / 9;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            const float l = j * cw, t = i * ch, r = l + cw, b = t + ch;
            // A vertex is worked out from its own column and row, 0 to 9, so neighbouring cells
            // get the same position for a shared corner and no gap opens.
            auto x = [&](int jj, int ii) { return e.X(jj * cw, ii * ch, jj, ii); };
            auto y = [&](int jj, int ii) { return e.Y(jj * cw, ii * ch, jj, ii); };
            // Each cell is two triangles sharing the diagonal from top left to bottom right, this
            // one holding the top right corner. A rippled grid can fold over itself, so the
            // drawing order of cells and triangles is part of the result.
            ref->Mapping(picture, x(j, i), y(j, i), x(j + 1, i), y(j + 1, i), x(j + 1, i + 1), y(j + 1, i + 1), l, t,
                         r, t, r, b, 0, mask, level);
            ref->Mapping(picture, x(j, i), y(j, i), x(j, i + 1), y(j, i + 1), x(j + 1, i + 1), y(j + 1, i + 1), l, t,
                         l, b, r, b, 0, mask, level);
        }
    std::vector<uint32_t> out = Pixels(ref);
    delete ref;
    return out;
}

std::vector<uint32_t> QuadReference(OMZ_Surface* picture, const Expected& e, bool mask, int level)
{
    OMZ_Surface* ref = omztest::MakeSurface(512, 256, 0);
    // The corners are the middle of the last pixels rather than the edge: 63 and 31 for a picture
    // of 64 x 32.
    const float r = e.w - 1, b = e.h - 1;
    ref->Mapping(picture, e.X(0, 0), e.Y(0, 0), e.X(r, 0), e.Y(r, 0), e.X(r, b), e.Y(r, b), 0, 0, r, 0, r, b, 0, mask,
                 level);
    ref->Mapping(picture, e.X(0, 0), e.Y(0, 0), e.X(0, b), e.Y(0, b), e.X(r, b), e.Y(r, b), 0, 0, 0, b, r, b, 0, mask,
                 level);
    std::vector<uint32_t> out = Pixels(ref);
    delete ref;
    return out;
}

// Blend of one channel c over black at opacity a.
uint32_t Over(uint32_t rgb, int a)
{
    // Full opacity is not quite lossless: 0xC0 at 255 gives (192 * 255) >> 8 = 191, so 0xC08040
    // becomes 0xBF7F3F. The top byte of the result stays 0.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((rgb >> shift) & 0xFF) * uint32_t(a)) >> 8) << shift;
    return out;
}

// ---------------------------------------------------------------------------

struct PropCase {
    const char* text;
    OMZ_PROP_ID id;
    float def;
    bool range;
    float min, max;
    bool animable, interpolate;
};

void CheckProperties(COmzModifiable* layer, const std::vector<PropCase>& cases)
{
    const OMZ_PropList& props = layer->GetProperties();
    // The sizes are compared first and stop the helper if they differ, since the loop indexes both
    // lists.
    ASSERT_EQ(props.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const PropCase& c = cases[i];
        COmzPropBase* p = props[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(p->GetPropId(), c.id);
        EXPECT_STREQ(OMZ_GetPropIdText(p->GetPropId()), c.text);
        EXPECT_EQ(p->GetAnimable(), c.animable);
        EXPECT_EQ(p->GetInterpolate(), c.interpolate);
        if (auto* f = dynamic_cast<COmzProp<float>*>(p)) {
            EXPECT_EQ(f->GetDefaultValue(), c.def);
            EXPECT_EQ(f->HasRange(), c.range);
            if (c.range) {
                EXPECT_EQ(f->GetMin(), c.min);
                EXPECT_EQ(f->GetMax(), c.max);
            }
        } else if (auto* n = dynamic_cast<COmzProp<int>*>(p)) {
            EXPECT_EQ(n->GetDefaultValue(), int(c.def));
            EXPECT_EQ(n->HasRange(), c.range);
        } else if (auto* b = dynamic_cast<COmzPropBool*>(p)) {
            EXPECT_EQ(b->GetValue(), c.def != 0);
        } else if (auto* s = dynamic_cast<COmzPropString*>(p)) {
            // A new layer already has a name such as "sprite image" and a number, so only the
            // other strings must start out empty.
            if (c.id != PROP_NAME) {
                EXPECT_EQ(s->GetValue(), "");
            }
        } else {
            ADD_FAILURE() << "unexpected property kind";
        }
    }
}

const std::vector<PropCase> kSpriteProps = {
    {"Name", PROP_NAME, 0, false, 0, 0, false, false},
    {"Visible", PROP_VISIBLE, 1, false, 0, 0, false, true},
    {"Alpha", PROP_ALPHA, 255, false, 0, 0, true, true},
    {"Center X", PROP_CENTER_X, 0, false, 0, 0, true, true},
    {"Center Y", PROP_CENTER_Y, 0, false, 0, 0, true, true},
    {"Angle", PROP_ANGLE, 0, true, 0.0f, 6.28f, true, true},
    {"Zoom", PROP_ZOOM, 1, true, 1.0f, 8.0f, true, true},
    {"Bilinear filtering", PROP_BILINEAR, 1, false, 0, 0, false, true},
    {"Wave", PROP_WAVE, 1, false, 0, 0, false, true},
    {"Wave Amplitude", PROP_WAVE_AMPLITUDE, 20, true, 1.0f, 100.0f, true, true},
    {"Wave Offset", PROP_WAVE_OFFSET, 0, true, 0.0f, 62.8f, true, true},
    {"Image name", PROP_IMAGE_NAME, 0, false, 0, 0, false, false},
    {"Mask name", PROP_MASK_NAME, 0, false, 0, 0, false, false},
};

TEST(LayerSprite, PropertiesFactoriesAndNames)
{
    DemoPtr d;
    COmzModifiable* sprite = d->AddLayerSprite();
    EXPECT_EQ(sprite->GetClass(), "COmzLayerSprite");
    EXPECT_EQ(sprite->GetName().rfind("sprite image ", 0), 0u) << sprite->GetName();
    CheckProperties(sprite, kSpriteProps);

    COmzModifiable* video = d->AddLayerVideo();
    EXPECT_EQ(video->GetClass(), "COmzLayerVideo");
    EXPECT_EQ(video->GetName().rfind("sprite video ", 0), 0u) << video->GetName();
    // A video layer has all the sprite's properties in the same places and adds two at the end.
    // Both zooms share one id but differ in range, which is why the tests address properties by
    // position.
    std::vector<PropCase> videoProps = kSpriteProps;
    videoProps.push_back({"Video pos", PROP_VIDEO_POS, 0, false, 0, 0, true, true});
    videoProps.push_back({"Zoom", PROP_ZOOM, 1, false, 0, 0, true, true});
    CheckProperties(video, videoProps);
    EXPECT_NE(dynamic_cast<COmzLayerSprite*>(video), nullptr);
}

TEST(LayerSprite, WavedGridWithDefaults)
{
    DemoPtr d;
    std::vector<uint32_t> colours(90 * 90);
    // The unsigned multiplication wraps round, scattering the colours so that a wrong texture
    // position shows.
    for (int i = 0; i < 90 * 90; ++i)
        colours[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    COmzResPicture* image = AddPicture(d.demo, false, "pic", 4, 4, {0});
    COmzLayerSprite* s = AddSprite(d.demo, "pic", 0, 0, true);
    Frame(d.demo);
    Reshape(image, 90, 90, colours);
    OMZ_Surface* out = Frame(d.demo);

    const Expected e{0, 0, 1, 0, 90, 90, 20, 0};
    // The top-left grid vertex: the corner (-45, -45) moved by 20 cos 0
    // horizontally and 20 sin 0 vertically.
    EXPECT_EQ(e.X(0, 0, 0, 0), -25.0f);
    EXPECT_EQ(e.Y(0, 0, 0, 0), -45.0f);
    const std::vector<uint32_t> atOrigin = WavedReference(image->GetSurface(), e, false, 255);
    EXPECT_EQ(Pixels(out), atOrigin);
    // Without this, two black frames would pass the comparison above.
    EXPECT_NE(atOrigin, std::vector<uint32_t>(atOrigin.size(), 0u));

    // Moved, turned, zoomed, a travelling ripple, another opacity.
    Prop<COmzProp<float>>(s, kCenterX)->SetDefaultValue(250.5f);
    Prop<COmzProp<float>>(s, kCenterY)->SetDefaultValue(120.25f);
    Prop<COmzProp<float>>(s, kAngle)->SetDefaultValue(0.7f);
    Prop<COmzProp<float>>(s, kZoom)->SetDefaultValue(1.6f);
    Prop<COmzProp<float>>(s, kAmplitude)->SetDefaultValue(7.5f);
    Prop<COmzProp<float>>(s, kOffset)->SetDefaultValue(3.3f);
    Prop<COmzProp<int>>(s, kAlpha)->SetDefaultValue(180);
    out = Frame(d.demo);
    // These must repeat the values set on the layer just above; the reference knows nothing of the
    // properties.
    const Expected moved{250.5f, 120.25f, 1.6f, 0.7f, 90, 90, 7.5f, 3.3f};
    const std::vector<uint32_t> expected = WavedReference(image->GetSurface(), moved, false, 180);
    EXPECT_EQ(Pixels(out), expected);
    EXPECT_NE(expected, std::vector<uint32_t>(expected.size(), 0u));

}

TEST(LayerSprite, UnwavedQuad)
{
    DemoPtr d;
    COmzResPicture* image = AddPicture(d.demo, false, "pic", 64, 32, {0x00C08040});
    AddSprite(d.demo, "pic", 100, 50, false);
    OMZ_Surface* out = Frame(d.demo);
    // The middle of the picture is at (32, 16), so its first corner falls at 100 - 32 = 68 and 50
    // - 16 = 34, and its last at 100 + 31 = 131 and 50 + 15 = 65.
    const Expected e{100, 50, 1, 0, 64, 32, 0, 0};
    EXPECT_EQ(e.X(0, 0), 68.0f);
    EXPECT_EQ(e.Y(0, 0), 34.0f);
    EXPECT_EQ(e.X(63, 31), 131.0f);
    EXPECT_EQ(e.Y(63, 31), 65.0f);
    EXPECT_EQ(Pixels(out), QuadReference(image->GetSurface(), e, false, 255));
    // Pixels with 68 < x <= 131 and rows 35 to 65 are covered, nothing else.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            // The left and top edges are left out and the right and bottom ones drawn, which makes
            // 63 columns by 31 rows. Sprites that share an edge therefore do not draw it twice.
            const bool inside = x > 68 && x <= 131 && y > 34 && y <= 65;
            ASSERT_EQ(out->pixels[y * 512 + x], inside ? Over(0xC08040, 255) : 0u) << x << "," << y;
        }
}

TEST(LayerSprite, ZoomAndAngle)
{
    DemoPtr d;
    // Right column red, everything else green.
    std::vector<uint32_t> colours(16 * 8, 0x00FF00);
    // Colouring a single column gives the picture a side that can be followed through the turn
    // below.
    for (int y = 0; y < 8; ++y)
        colours[y * 16 + 15] = 0xFF0000;
    COmzResPicture* image = AddPicture(d.demo, false, "pic", 16, 8, colours);
    COmzLayerSprite* s = AddSprite(d.demo, "pic", 200, 100, false);
    Prop<COmzProp<float>>(s, kZoom)->SetDefaultValue(2.0f);
    OMZ_Surface* out = Frame(d.demo);
    // The left edge is at 200 - 2 * 8 = 184 and the right one at 200 + 2 * (15 - 8) = 214; the
    // rows follow in the same way.
    EXPECT_EQ(Pixels(out), QuadReference(image->GetSurface(), Expected{200, 100, 2, 0, 16, 8, 0, 0}, false, 255));
    // Zoom 2 doubles the distances: from x 184 to 214 and y 92 to 106.
    EXPECT_NE(out->pixels[93 * 512 + 185], 0u);
    EXPECT_EQ(out->pixels[93 * 512 + 184], 0u);
    EXPECT_NE(out->pixels[106 * 512 + 213], 0u);
    EXPECT_EQ(out->pixels[107 * 512 + 213], 0u);

    const float halfPi = 1.57079632679f;
    Prop<COmzProp<float>>(s, kZoom)->SetDefaultValue(1.0f);
    // A quarter turn sends the picture's x axis down the frame: column 15, seven pixels right of
    // the middle, ends up seven rows below the centre.
    Prop<COmzProp<float>>(s, kAngle)->SetDefaultValue(halfPi);
    out = Frame(d.demo);
    EXPECT_EQ(Pixels(out),
              QuadReference(image->GetSurface(), Expected{200, 100, 1, halfPi, 16, 8, 0, 0}, false, 255));
    // The red right edge now lies along the bottom of the drawn area.
    int lowestGreen = -1, lowestRed = -1;
    // Rows are visited from the top, so the last match kept for each colour is its lowest row.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const uint32_t p = out->pixels[y * 512 + x];
            if (p == Over(0x00FF00, 255))
                lowestGreen = y;
            else if (p == Over(0xFF0000, 255))
                lowestRed = y;
        }
    EXPECT_GT(lowestRed, lowestGreen);
    // Green must have been found at all; with the comparison above this also proves that red was.
    EXPECT_GE(lowestGreen, 0);
}

TEST(LayerSprite, AlphaIsClampedToAByte)
{
    DemoPtr d;
    AddPicture(d.demo, false, "pic", 64, 32, {0x00C08040});
    COmzLayerSprite* s = AddSprite(d.demo, "pic", 100, 50, false);
    // Taken as a copy, because the frames below reuse the demo's surface.
    const std::vector<uint32_t> opaque = Pixels(Frame(d.demo));
    struct Case {
        int alpha;
        bool same;
        bool blank;
    } cases[] = {{1000, true, false}, {INT32_MAX, true, false}, {2, false, true}, {-5, false, true},
                 {INT32_MIN, false, true}, {3, false, false}};
    for (const Case& c : cases) {
        Prop<COmzProp<int>>(s, kAlpha)->SetDefaultValue(c.alpha);
        const std::vector<uint32_t> px = Pixels(Frame(d.demo));
        EXPECT_EQ(px == opaque, c.same) << c.alpha;
        EXPECT_EQ(px == std::vector<uint32_t>(px.size(), 0u), c.blank) << c.alpha;
    }
}

TEST(LayerSprite, MissingMediaDrawNothing)
{
    DemoPtr d;
    AddPicture(d.demo, true, "vid", 8, 8, {0xFFFFFF});
    COmzResPicture* empty = AddPicture(d.demo, false, "empty", 8, 8, {0xFFFFFF});
    // The path is changed before a frame has been drawn, so the picture never gets a surface.
    empty->GetFilenameProperty()->SetValue(omztest::ScratchPath("no such file.bmp"));
    COmzLayerSprite* s = AddSprite(d.demo, "nothing", 100, 50, true);
    const std::vector<uint32_t> blank(512 * 256, 0u);
    // The names cover a resource that does not exist, a video asked for by an image sprite, and an
    // image whose file is missing.
    for (const char* name : {"nothing", "vid", "empty", ""}) {
        Prop<COmzPropString>(s, kImage)->SetValue(name);
        EXPECT_EQ(Pixels(Frame(d.demo)), blank) << name;
    }
}

TEST(LayerSprite, OddValuesDrawSafely)
{
    DemoPtr d;
    AddPicture(d.demo, false, "pic", 64, 32, {0x00C08040});
    COmzLayerSprite* s = AddSprite(d.demo, "pic", 100, 50, true);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Nothing is compared here: the test passes when every frame with such a value is completed.
    for (float v : {nan, inf, -inf, 1e30f, -1e30f, 0.0f}) {
        for (int p : {kCenterX, kCenterY, kAngle, kZoom, kAmplitude, kOffset}) {
            Prop<COmzProp<float>>(s, size_t(p))->SetDefaultValue(v);
            for (bool wave : {true, false}) {
                Prop<COmzPropBool>(s, kWave)->SetDefaultValue(wave);
                Frame(d.demo);
            }
            // Puts an ordinary value back before the next property is tried, so only one is odd at
            // a time. Zoom goes back to 1, the others to 10.
            Prop<COmzProp<float>>(s, size_t(p))->SetDefaultValue(p == kZoom ? 1.0f : 10.0f);
        }
    }
}

// A hidden white fade renders 0x808080 everywhere it is drawn.
COmzModifiable* AddHiddenWhite(COmzDemo* d, const std::string& name)
{
    COmzModifiable* white = d->AddLayerWhite();
    white->SetName(name);
    Prop<COmzPropBool>(white, kVisible)->SetDefaultValue(false);
    return white;
}

TEST(LayerSprite, PictureFromALayer)
{
    DemoPtr d;
    AddHiddenWhite(d.demo, "grey");
    // A 512 x 256 picture centred at (256, 128) has its corners at (0, 0) and (511, 255), so it
    // fits the frame exactly.
    AddSprite(d.demo, "grey", 256, 128, false);
    OMZ_Surface* out = Frame(d.demo);
    // The layer is rendered into a 512 x 256 picture: the quad spans the
    // whole frame but its left column and top row.
    EXPECT_EQ(out->pixels[0], 0u);
    EXPECT_EQ(out->pixels[1 * 512 + 1], Over(0x808080, 255));
    EXPECT_EQ(out->pixels[255 * 512 + 511], Over(0x808080, 255));
    EXPECT_EQ(out->pixels[128 * 512 + 256], Over(0x808080, 255));
}

// A demo holding one hidden layer that computes its image into back.
void LoadIntoBackLayer(COmzDemo* d)
{
    // The layer comes from text because the class is made by its registered name. Prop1 at 0 hides
    // it, so its colour can reach the frame only through a sprite.
    ASSERT_TRUE(d->LoadFromText("<OmzDemo version=\"1\"><Layers><COmzLayerIntoBack><Prop4 defaultValue=\"filter\"/>"
                                "<Prop1 defaultValue=\"0\"/></COmzLayerIntoBack></Layers></OmzDemo>",
                                "test"));
    ASSERT_EQ(d->GetLayers().size(), 1u);
}

TEST(LayerSprite, LayerNeedingTheBackSurfaceGivesItsResult)
{
    DemoPtr d;
    LoadIntoBackLayer(d.demo);
    AddSprite(d.demo, "filter", 256, 128, false);
    OMZ_Surface* out = Frame(d.demo);
    // The colour arrives only if the layer is given a back surface and its returned true is
    // honoured by taking the image from there.
    EXPECT_EQ(out->pixels[128 * 512 + 256], Over(0x406080, 255));

    // As a mask it gives the alpha 0x80 of its blue byte.
    DemoPtr m;
    LoadIntoBackLayer(m.demo);
    AddPicture(m.demo, false, "pic", 64, 32, {0x00C08040});
    COmzLayerSprite* masked = AddSprite(m.demo, "pic", 100, 50, false);
    Prop<COmzPropString>(masked, kMask)->SetValue("filter");
    out = Frame(m.demo);
    // The mask's 0x80 and the sprite's opacity of 255 combine to (128 * 255) >> 8 = 127, so red
    // 0xC0 ends as 95.
    EXPECT_EQ(out->pixels[50 * 512 + 100], Over(0xC08040, (0x80 * 255) >> 8));
}

TEST(LayerSprite, ImageMaskIsCopiedOncePerFileName)
{
    DemoPtr d;
    COmzResPicture* image = AddPicture(d.demo, false, "pic", 64, 32, {0x00C08040});
    COmzResPicture* mask = AddPicture(d.demo, false, "mask", 8, 4, {0x000000A0});
    const std::string firstMask = mask->GetFilenameProperty()->GetValue();
    COmzLayerSprite* s = AddSprite(d.demo, "pic", 100, 50, false);
    Prop<COmzPropString>(s, kMask)->SetValue("mask");
    OMZ_Surface* out = Frame(d.demo);
    OMZ_Surface* picture = image->GetSurface();
    // The mask's blue byte is written into the top byte of the picture's own pixels, so the loaded
    // surface is changed, not a copy of it. The 8 x 4 mask serves the whole 64 x 32 picture.
    EXPECT_EQ(picture->pixels[0], 0xA0C08040u);
    EXPECT_EQ(out->pixels[50 * 512 + 100], Over(0xC08040, (0xA0 * 255) >> 8));

    // Same file name: nothing is copied again, the picture keeps its alpha.
    for (int i = 0; i < picture->PixelCount(); ++i)
        picture->pixels[i] = 0x30C08040;
    out = Frame(d.demo);
    EXPECT_EQ(picture->pixels[0], 0x30C08040u);
    EXPECT_EQ(out->pixels[50 * 512 + 100], Over(0xC08040, (0x30 * 255) >> 8));

    // A new mask file is copied once.
    const std::string path = omztest::ScratchPath("mask2.bmp");
    // Only the blue byte counts: 0x11FF has green 0x11 and blue 0xFF, and the picture's alpha
    // becomes 0xFF.
    omztest::WriteFile(path, omztest::MakeBmp(4, 2, std::vector<uint32_t>(8, 0x000011FF)));
    mask->GetFilenameProperty()->SetValue(path);
    Frame(d.demo);
    // Drawing must have loaded the new file into the mask's own surface before its values could be
    // copied.
    ASSERT_NE(mask->GetSurface(), nullptr);
    EXPECT_EQ(mask->GetSurface()->pixels[0], 0x11FFu);
    EXPECT_EQ(picture->pixels[5], 0xFFC08040u);

    // A mask name that names nothing draws the picture without its alpha.
    Prop<COmzPropString>(s, kMask)->SetValue("no mask");
    // With alpha 0 everywhere the sprite would vanish if its alpha were still used; full opacity
    // shows that it is ignored.
    for (int i = 0; i < picture->PixelCount(); ++i)
        picture->pixels[i] = 0x00C08040;
    out = Frame(d.demo);
    EXPECT_EQ(out->pixels[50 * 512 + 100], Over(0xC08040, 255));
    (void)firstMask;
}

// A picture whose PNG file has an alpha channel is drawn by that alpha
// when no mask is named, as if its alpha were a mask's; an opaque PNG draws
// as a BMP of the same colours does, and a mask still takes precedence.
TEST(LayerSprite, PngAlphaIsThePicturesOwnMask)
{
    // Writes a 64 x 32 PNG of one colour, with or without an alpha channel, and returns whether
    // libpng succeeded.
    auto writePng = [](const std::string& path, bool alpha, uint32_t argb) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 64;
        image.height = 32;
        image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        const int channels = alpha ? 4 : 3;
        std::vector<png_byte> bytes;
        for (int i = 0; i < 64 * 32; ++i) {
            // PNG bytes run red, green, blue, alpha, while the colour is packed with alpha on top.
            // Alpha comes last, so copying only the first three bytes leaves it out for an opaque
            // file.
            const png_byte pixel[4] = {png_byte(argb >> 16), png_byte(argb >> 8), png_byte(argb), png_byte(argb >> 24)};
            bytes.insert(bytes.end(), pixel, pixel + channels);
        }
        // A row stride of 0 tells libpng that the rows are packed without padding, as the vector
        // holds them.
        return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    };
    const std::string see = omztest::ScratchPath("see-through.png"), solid = omztest::ScratchPath("solid.png");
    ASSERT_TRUE(writePng(see, true, 0xA0C08040));
    ASSERT_TRUE(writePng(solid, false, 0x00C08040));
    DemoPtr d;
    COmzResPicture* image = AddPicture(d.demo, false, "pic", 64, 32, {0x00C08040});
    COmzLayerSprite* s = AddSprite(d.demo, "pic", 100, 50, false);
    OMZ_Surface* out = Frame(d.demo);
    // The BMP's result is the yardstick for the opaque PNG further down.
    const uint32_t opaque = out->pixels[50 * 512 + 100];
    EXPECT_EQ(opaque, Over(0xC08040, 255));
    EXPECT_FALSE(image->HasAlpha());

    image->GetFilenameProperty()->SetValue(see);
    out = Frame(d.demo);
    ASSERT_NE(image->GetSurface(), nullptr);
    EXPECT_TRUE(image->HasAlpha());
    EXPECT_EQ(image->GetSurface()->pixels[0], 0xA0C08040u);
    EXPECT_EQ(out->pixels[50 * 512 + 100], Over(0xC08040, (0xA0 * 255) >> 8));

    // Going back to an opaque file must clear the alpha flag too, or the picture, its top bytes
    // now 0, would be drawn as fully transparent.
    image->GetFilenameProperty()->SetValue(solid);
    out = Frame(d.demo);
    EXPECT_FALSE(image->HasAlpha());
    EXPECT_EQ(image->GetSurface()->pixels[0], 0x00C08040u);
    EXPECT_EQ(out->pixels[50 * 512 + 100], opaque);

    // The file's alpha of 0xA0 and the mask's 0x30 now compete; the result, (48 * 255) >> 8 = 47,
    // shows that the mask's is used.
    image->GetFilenameProperty()->SetValue(see);
    AddPicture(d.demo, false, "mask", 8, 4, {0x00000030});
    Prop<COmzPropString>(s, kMask)->SetValue("mask");
    out = Frame(d.demo);
    EXPECT_EQ(out->pixels[50 * 512 + 100], Over(0xC08040, (0x30 * 255) >> 8));
}

TEST(LayerSprite, LayerMaskIsRenderedEveryFrame)
{
    DemoPtr d;
    COmzResPicture* image = AddPicture(d.demo, false, "pic", 64, 32, {0x00C08040});
    AddHiddenWhite(d.demo, "grey");
    COmzLayerSprite* s = AddSprite(d.demo, "pic", 100, 50, true);
    Prop<COmzPropString>(s, kMask)->SetValue("grey");
    OMZ_Surface* out = Frame(d.demo);
    OMZ_Surface* picture = image->GetSurface();
    // The hidden layer renders 0x808080, whose blue byte becomes the picture's alpha.
    EXPECT_EQ(picture->pixels[0], 0x80C08040u);
    const Expected e{100, 50, 1, 0, 64, 32, 20, 0};
    // The reference reads the alpha just written into the same picture, so it can only be drawn
    // after the frame.
    EXPECT_EQ(Pixels(out), WavedReference(picture, e, true, 255));
    // Wiping the alpha shows the difference from an image mask: a layer can look different on
    // every frame, so its mask is written again each time.
    for (int i = 0; i < picture->PixelCount(); ++i)
        picture->pixels[i] = 0x00C08040;
    Frame(d.demo);
    EXPECT_EQ(picture->pixels[0], 0x80C08040u);
}

TEST(LayerSprite, CyclesDrawNothingAndEnd)
{
    // Sprites name the layer they use as picture, masks the layer they use as mask. A cycle
    // through a mask must blank the sprite even though its own picture "pic" is a valid image.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> sprites; // name, image name
        std::vector<std::pair<std::string, std::string>> masks;   // name, mask name
    } cases[] = {
        {"self as image", {{"A", "A"}}, {}},
        {"two layers", {{"A", "B"}, {"B", "A"}}, {}},
        {"three layers", {{"A", "B"}, {"B", "C"}, {"C", "A"}}, {}},
        {"led into a cycle", {{"D", "A"}, {"A", "B"}, {"B", "A"}}, {}},
        {"self as mask", {{"A", "pic"}}, {{"A", "A"}}},
        {"mask through another", {{"A", "pic"}, {"B", "A"}}, {{"A", "B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoPtr d;
        AddPicture(d.demo, false, "pic", 64, 32, {0x00C08040});
        // A sprite may name a layer that is added later, since names are looked up when a frame is
        // drawn.
        for (const auto& sprite : c.sprites)
            AddSprite(d.demo, sprite.second, 256, 128, true)->SetName(sprite.first);
        for (const auto& m : c.masks)
            Prop<COmzPropString>(d->GetLayerByName(m.first), kMask)->SetValue(m.second);
        // The second frame shows that stopping a cycle leaves nothing behind that would let the
        // next one draw.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(Pixels(Frame(d.demo)), std::vector<uint32_t>(512 * 256, 0u));
        // Broken by renaming, the first layer draws again on its own.
        for (COmzLayer* l : d->GetLayers())
            l->GetVisibleProperty()->SetDefaultValue(false);
        d->GetLayers().front()->SetName("free");
        d->GetLayers().front()->GetVisibleProperty()->SetDefaultValue(true);
        Prop<COmzPropString>(d->GetLayers().front(), kImage)->SetValue("pic");
        Prop<COmzPropString>(d->GetLayers().front(), kMask)->SetValue("");
        EXPECT_NE(Pixels(Frame(d.demo)), std::vector<uint32_t>(512 * 256, 0u));
    }
}

TEST(LayerSprite, CycleThroughALayerThatDrawsItsOwnSources)
{
    // A dispersion layer (drawn with the scratch back surface) whose map is
    // the sprite that uses it as picture.
    DemoPtr d;
    COmzModifiable* dispersion = d->AddLayerDispersion();
    dispersion->SetName("D");
    // Hidden at first, the dispersion layer is reached only through the sprite, which must then
    // draw nothing.
    Prop<COmzPropBool>(dispersion, kVisible)->SetDefaultValue(false);
    Prop<COmzProp<float>>(dispersion, 2)->SetDefaultValue(0.5f);
    Prop<COmzPropString>(dispersion, 3)->SetValue("S");
    AddSprite(d.demo, "D", 256, 128, true)->SetName("S");
    EXPECT_EQ(Pixels(Frame(d.demo)), std::vector<uint32_t>(512 * 256, 0u));
    // Now the cycle is also entered from the dispersion layer itself. Its picture is not checked,
    // only that the frame ends.
    Prop<COmzPropBool>(dispersion, kVisible)->SetDefaultValue(true);
    Frame(d.demo);
}

TEST(LayerSprite, CentreMarksAndDrag)
{
    DemoPtr d;
    // The sprite needs no picture for this: the mark depends on its centre alone.
    COmzLayerSprite* s = AddSprite(d.demo, "", 100, 40, true);
    OMZ_Surface* target = omztest::MakeSurface(512, 256, 0);
    s->DrawEditMarks(target);
    EXPECT_EQ(target->pixels[40 * 512 + 100] & 0xFFFFFF, 0xFF0000u);
    delete target;
    s->BeginDrag(110, 50);
    // The move is measured from where the drag began, not from the sprite: (130, 90) - (110, 50) =
    // (20, 40), which takes the centre from (100, 40) to (120, 80).
    s->Drag(130, 90, OMZ_BUTTON_RIGHT);
    // A new frame is needed before GetValue can show the dragged centre.
    d->DrawFrame(g_frame += 1);
    EXPECT_EQ(Prop<COmzProp<float>>(s, kCenterX)->GetValue(), 120.0f);
    EXPECT_EQ(Prop<COmzProp<float>>(s, kCenterY)->GetValue(), 80.0f);
}

TEST(LayerSprite, SavesAndLoadsBackUnchanged)
{
    DemoPtr d;
    // One layer of each class gets the same changes: keys on whole and real numbers, plain
    // defaults, a switch and strings.
    for (int video = 0; video < 2; ++video) {
        COmzModifiable* l = video ? d->AddLayerVideo() : d->AddLayerSprite();
        Prop<COmzProp<int>>(l, kAlpha)->AddKey(0, OMZ_IntToWord(10));
        Prop<COmzProp<int>>(l, kAlpha)->AddKey(8, OMZ_IntToWord(200));
        Prop<COmzProp<float>>(l, kCenterX)->SetDefaultValue(12.5f);
        Prop<COmzProp<float>>(l, kZoom)->AddKey(4, OMZ_FloatToWord(2.5f));
        Prop<COmzProp<float>>(l, kOffset)->AddKey(4, OMZ_FloatToWord(31.4f));
        Prop<COmzPropBool>(l, kWave)->SetDefaultValue(false);
        // The characters <, & and > have a meaning in XML, so the name survives only if saving
        // escapes them and loading turns them back.
        Prop<COmzPropString>(l, kImage)->SetValue("pic <&>");
        Prop<COmzPropString>(l, kMask)->SetValue("mask");
        // Only the video layer has this property; on a sprite the index would be past the end of
        // the list.
        if (video)
            Prop<COmzProp<float>>(l, kVideoPos)->AddKey(2, OMZ_FloatToWord(0.5f));
    }
    std::string first;
    ASSERT_TRUE(d->Save(first));
    EXPECT_NE(first.find("<COmzLayerSprite>"), std::string::npos);
    EXPECT_NE(first.find("<COmzLayerVideo>"), std::string::npos);
    DemoPtr e;
    ASSERT_TRUE(e->LoadFromText(first, "first"));
    std::string second;
    ASSERT_TRUE(e->Save(second));
    // Equal texts alone could hide something lost in both saves, so the values below are also read
    // from the loaded demo.
    EXPECT_EQ(first, second);
    ASSERT_EQ(e->GetLayers().size(), 2u);
    EXPECT_EQ(e->GetLayers().front()->GetClass(), "COmzLayerSprite");
    EXPECT_EQ(e->GetLayers().back()->GetClass(), "COmzLayerVideo");
    COmzLayer* loaded = e->GetLayers().back();
    EXPECT_EQ(Prop<COmzPropString>(loaded, kImage)->GetValue(), "pic <&>");
    EXPECT_EQ(Prop<COmzProp<float>>(loaded, kCenterX)->GetDefaultValue(), 12.5f);
    EXPECT_EQ(Prop<COmzProp<float>>(loaded, kVideoPos)->GetTrack().size(), 1u);
}

} // namespace
