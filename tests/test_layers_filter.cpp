/*
 * Runs a layer's Draw() and the matching surface filter, or a plain per-pixel rule, on the same
 * pattern and compares the pixels. kClasses holds the expected factories, names and properties,
 * and several tests loop over it. Layers are mostly drawn directly rather than through a demo
 * frame, so SetFloat() advances the frame number itself to make the new value count. Draw()
 * returns true when the result is in the back surface, and false when it worked in place or drew
 * nothing; the last test shows the demo swapping its surfaces accordingly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "foundation/OmzCpu.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;
using omztest::Surf;
using omztest::kInf;
using omztest::kNaN;

// A frame-sized picture with detail in every channel.
void FillPattern(OMZ_Surface* s)
{
    // The pattern depends on position alone, so two surfaces of one size start out equal and one
    // can serve as the reference for the other. Pixel (3, 2) is 0xAB1B0106: 3*7+2*3 = 27, 3^2 = 1,
    // 3*2 = 6. The non-zero top byte makes a difference in how it is handled show up in the
    // comparison.
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
            s->pixels[y * s->width + x] =
                uint32_t((x * 7 + y * 3) & 255) << 16 | uint32_t((x ^ y) & 255) << 8 | uint32_t((x * y) & 255) |
                0xAB000000u;
}

COmzProp<float>* FloatProp(COmzModifiable* m, size_t index)
{
    // The result is null when the property is not a float, which AnyValuesOnAnySurfacesStayInside
    // uses to skip the map name. An index past the end throws instead, because of at().
    return dynamic_cast<COmzProp<float>*>(m->GetProperties().at(index));
}

// Sets a float property's value for the next reads (a new frame drops the
// cached value).
void SetFloat(COmzModifiable* m, size_t index, float value)
{
    FloatProp(m, index)->SetDefaultValue(value);
    COmzPropBase::SetFrame(COmzPropBase::m_siFrame + 1.0f);
}

// ---- Property lists and factories ----------------------------------------

struct FloatSpec {
    OMZ_PROP_ID id;
    float def;
    bool range;
    // Compared only when range is true; entries without a range hold zeros here.
    float min, max;
};

// What one factory must produce. The factory string is also the key that AddByFactory() turns into
// a call.
struct ClassSpec {
    const char* factory;
    const char* className;
    const char* namePrefix;
    std::vector<FloatSpec> floats; // after "Name" and "Visible"
};

// The order matters: AnyValuesOnAnySurfacesStayInside takes entry 3 as the dispersion layer. Both
// blurs expect the same property id, and the MinMax factory is expected to build a class named
// COmzLayerMax.
const std::vector<ClassSpec> kClasses = {
    {"AddLayerRadialBlur",
     "COmzLayerRadialBlur",
     "RadialBlur ",
     {{PROP_RADIALBLUR_LEVEL, 0.5f, true, 0.0f, 1.0f},
      {PROP_CENTER_X, 0.0f, false, 0, 0},
      {PROP_CENTER_Y, 0.0f, false, 0, 0}}},
    {"AddLayerMinMax", "COmzLayerMax", "MaxFx ", {{PROP_RAYON_X, 5.0f, true, 1.0f, 100.0f}}},
    {"AddLayerParasitize", "COmzLayerParasitize", "Parasitize ", {{PROP_LEVEL, 0.5f, true, 0.0f, 1.0f}}},
    {"AddLayerDispersion", "COmzLayerDispersion", "Dispersion ", {{PROP_DISPERSION_LEVEL, 0.0f, true, 0.0f, 1.0f}}},
    {"AddLayerBlurY", "COmzLayerBlurY", "BlurY ", {{PROP_YBLUR_LEVEL, 0.5f, true, 0.0f, 1.0f}}},
    {"AddLayerBlurX", "COmzLayerBlurX", "BlurX ", {{PROP_YBLUR_LEVEL, 0.5f, true, 0.0f, 1.0f}}},
};

// A new entry in kClasses needs a branch here too. Without one the result is null, which
// FactoriesNameAndListProperties reports, while the other loops use the pointer unchecked.
COmzModifiable* AddByFactory(COmzDemo* d, const std::string& factory)
{
    if (factory == "AddLayerRadialBlur")
        return d->AddLayerRadialBlur();
    if (factory == "AddLayerMinMax")
        return d->AddLayerMinMax();
    if (factory == "AddLayerParasitize")
        return d->AddLayerParasitize();
    if (factory == "AddLayerDispersion")
        return d->AddLayerDispersion();
    if (factory == "AddLayerBlurY")
        return d->AddLayerBlurY();
    if (factory == "AddLayerBlurX")
        return d->AddLayerBlurX();
    return nullptr;
}

TEST(FilterLayers, FactoriesNameAndListProperties)
{
    DemoPtr d;
    for (const ClassSpec& c : kClasses) {
        SCOPED_TRACE(c.factory);
        COmzModifiable* m = AddByFactory(d.demo, c.factory);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetClass(), c.className);
        // rfind() limited to position 0 tests for a prefix, so whatever follows it in the
        // generated name is left open.
        EXPECT_EQ(m->GetName().rfind(c.namePrefix, 0), 0u) << m->GetName();
        const OMZ_PropList& props = m->GetProperties();
        // The dispersion layer alone has one more property after its floats: the name of its map.
        // It is therefore the last in the list, at position 3.
        const size_t strings = c.factory == std::string("AddLayerDispersion") ? 1 : 0;
        // Stops the test on a wrong count, because the lines below index the list directly.
        ASSERT_EQ(props.size(), 2 + c.floats.size() + strings);
        EXPECT_EQ(props[0]->GetPropId(), PROP_NAME);
        EXPECT_EQ(props[1]->GetPropId(), PROP_VISIBLE);
        for (size_t i = 0; i < c.floats.size(); ++i) {
            COmzProp<float>* p = FloatProp(m, 2 + i);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetPropId(), c.floats[i].id);
            EXPECT_EQ(p->GetDefaultValue(), c.floats[i].def);
            EXPECT_TRUE(p->GetAnimable());
            EXPECT_TRUE(p->GetInterpolate());
            EXPECT_EQ(p->HasRange(), c.floats[i].range);
            if (c.floats[i].range) {
                EXPECT_EQ(p->GetMin(), c.floats[i].min);
                EXPECT_EQ(p->GetMax(), c.floats[i].max);
            }
        }
        if (strings) {
            auto* name = dynamic_cast<COmzPropString*>(props.back());
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->GetPropId(), PROP_IMAGE_NAME);
            EXPECT_EQ(name->GetValue(), "");
            EXPECT_FALSE(name->GetAnimable());
            EXPECT_FALSE(name->GetInterpolate());
        }
    }
}

TEST(FilterLayers, SaveAndLoadBackUnchanged)
{
    DemoPtr d;
    for (const ClassSpec& c : kClasses) {
        COmzModifiable* m = AddByFactory(d.demo, c.factory);
        COmzProp<float>* first = FloatProp(m, 2);
        // Key values are stored as words, so the float is converted first. Two keys put an
        // animated property into the saved text, not just a default value.
        first->AddKey(0, OMZ_FloatToWord(0.25f));
        first->AddKey(12, OMZ_FloatToWord(0.75f));
    }
    // Only the dispersion layer ends its list with a string, so the cast gives null for the
    // others. The name contains angle brackets, which have to survive being written into the
    // markup and read back.
    for (COmzLayer* l : d->GetLayers())
        if (auto* p = dynamic_cast<COmzPropString*>(l->GetProperties().back()))
            p->SetValue("map <layer>");

    // Comparing the text of two saves covers whatever a save writes, without a check for each
    // field. It cannot show a value that is left out of both, hence the separate checks on class
    // names and layer count.
    std::string first, second;
    ASSERT_TRUE(d->Save(first));
    for (const ClassSpec& c : kClasses)
        EXPECT_NE(first.find(std::string("<") + c.className + ">"), std::string::npos) << c.className;
    DemoPtr e;
    ASSERT_TRUE(e->LoadFromText(first, "filters"));
    ASSERT_TRUE(e->Save(second));
    EXPECT_EQ(first, second);
    ASSERT_EQ(e->GetLayers().size(), kClasses.size());
}

// ---- Drawing: each layer hands its values to its filter --------------------

TEST(FilterLayers, RadialBlurDefaultsBlurAroundTheClampedCorner)
{
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerRadialBlur());
    Surf out(512, 256), expected(512, 256);
    FillPattern(out);
    FillPattern(expected);
    // The layer's default centre is (0, 0), yet the result equals a blur centred at (2, 2). The
    // level is the default of 0.5.
    expected->RadialBlur(2, 2, 0.5f);
    EXPECT_FALSE(l->Draw(out, nullptr));
    EXPECT_EQ(out.Pixels(), expected.Pixels());
}

TEST(FilterLayers, RadialBlurTruncatesItsCentre)
{
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerRadialBlur());
    // Positions 2, 3 and 4 are level, centre x and centre y. The centre (300.9, 100.7) must act as
    // (300, 100), while the level is passed on with its fraction.
    SetFloat(l, 2, 0.8f);
    SetFloat(l, 3, 300.9f);
    SetFloat(l, 4, 100.7f);
    Surf out(512, 256), back(512, 256, 0x123456), expected(512, 256);
    FillPattern(out);
    FillPattern(expected);
    expected->RadialBlur(300, 100, 0.8f);
    EXPECT_FALSE(l->Draw(out, back));
    EXPECT_EQ(out.Pixels(), expected.Pixels());
    // The back surface was given, but this filter works in place, so its fill colour must still be
    // there.
    EXPECT_EQ(back->pixels[0], 0x123456u);
}

TEST(FilterLayers, MaxClampsItsRadiusAndFillsBack)
{
    struct Case {
        float rayon;
        int window;
    };
    // The radius is held to 1..100 and loses its fraction: 7.9 gives 7, 250 gives 100, and 0.4
    // gives 1, not 0. NaN ends at the lower limit.
    const Case cases[] = {{0.4f, 1}, {250.0f, 100}, {5.0f, 5}, {7.9f, 7}, {-3.0f, 1}, {kNaN, 1}, {kInf, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rayon);
        DemoPtr d;
        COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerMinMax());
        SetFloat(l, 2, c.rayon);
        Surf out(512, 256), back(512, 256), expected(512, 256);
        FillPattern(out);
        // Reads the pattern from out, so it has to run while out is still unchanged; the last
        // check of the loop confirms that the layer also only reads it.
        expected->Max(out, c.window, c.window);
        const std::vector<uint32_t> before = out.Pixels();
        EXPECT_TRUE(l->Draw(out, back));
        EXPECT_EQ(back.Pixels(), expected.Pixels());
        EXPECT_EQ(out.Pixels(), before);
    }
}

TEST(FilterLayers, LayersNeedingBackDrawNothingWithoutIt)
{
    DemoPtr d;
    COmzLayer* maxFx = static_cast<COmzLayer*>(d->AddLayerMinMax());
    COmzLayer* disp = static_cast<COmzLayer*>(d->AddLayerDispersion());
    d->AddLayerWhite()->SetName("grey");
    // With a map that exists and a level of 1 the dispersion layer has all it needs except a
    // usable back surface, so a false result can only come from that.
    static_cast<COmzPropString*>(disp->GetProperties()[3])->SetValue("grey");
    SetFloat(disp, 2, 1.0f);
    Surf out(512, 256);
    FillPattern(out);
    const std::vector<uint32_t> before = out.Pixels();
    EXPECT_FALSE(maxFx->Draw(out, nullptr));
    EXPECT_FALSE(disp->Draw(out, nullptr));
    // Passing the same surface twice counts as having no back surface, since these filters read
    // one surface while they write the other.
    EXPECT_FALSE(maxFx->Draw(out, out));
    EXPECT_FALSE(disp->Draw(out, out));
    EXPECT_FALSE(maxFx->Draw(nullptr, out));
    EXPECT_EQ(out.Pixels(), before);
}

TEST(FilterLayers, ParasitizeShiftsRowsInPlace)
{
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerParasitize());
    for (float level : {0.5f, 1.0f, 0.0f}) {
        SetFloat(l, 2, level);
        // Made anew for each level, because the filter changes the surface in place and a second
        // pass would start from shifted rows.
        Surf out(512, 256), expected(512, 256);
        FillPattern(out);
        FillPattern(expected);
        expected->Parasitize(level);
        EXPECT_FALSE(l->Draw(out, nullptr));
        EXPECT_EQ(out.Pixels(), expected.Pixels()) << level;
    }
}

// ---- Dispersion ------------------------------------------------------------

struct DispersionFixture : ::testing::Test {
    // Each test gets its own demo with one dispersion layer that names no map yet. The grey in the
    // back surface is a marker: where it is still found after Draw(), nothing was written.
    DemoPtr d;
    COmzLayer* disp = nullptr;
    Surf out{512, 256};
    Surf back{512, 256, 0x777777};

    void SetUp() override
    {
        disp = static_cast<COmzLayer*>(d->AddLayerDispersion());
        FillPattern(out);
    }
    void Name(const std::string& name) { static_cast<COmzPropString*>(disp->GetProperties()[3])->SetValue(name); }
};

TEST_F(DispersionFixture, AWhiteLayerGivesAUniformGreyMap)
{
    COmzModifiable* white = d->AddLayerWhite();
    white->SetName("grey");
    // Position 2 of the white layer is its level, so the layer drawn by itself gives the uniform
    // colour 0xC8C8C8 that the reference map below is filled with.
    SetFloat(white, 2, 200.0f);
    Name("grey");
    SetFloat(disp, 2, 1.0f);
    Surf map(512, 256, 200 | 200 << 8 | 200 << 16), expected(512, 256);
    expected->Dispersion(out, map, 1.0f);
    // Both passes must give the same result, so what the first one left in the map may not leak
    // into the second.
    for (int frame = 0; frame < 2; ++frame) { // the private map is reused
        EXPECT_TRUE(disp->Draw(out, back));
        EXPECT_EQ(back.Pixels(), expected.Pixels());
    }
}

TEST_F(DispersionFixture, AnImageResourceIsUsedAsItIs)
{
    // The map is 64 by 32 while the frame is 512 by 256. The reference hands over the picture's
    // own surface, so a layer that resized or copied it differently would not match.
    std::vector<uint32_t> colours(64 * 32);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = uint32_t(i * 37) & 0xFFFFFFu;
    const std::string path = omztest::ScratchPath("dispersion_map.bmp");
    omztest::WriteFile(path, omztest::MakeBmp(64, 32, colours));
    auto* image = dynamic_cast<COmzResImage*>(d->AddResImage());
    image->SetName("map");
    image->GetFilenameProperty()->SetValue(path);
    // The layer is drawn directly here, with no demo frame to load the picture, so it has to be
    // loaded by hand before its surface is asked for.
    image->Update();
    ASSERT_NE(image->GetSurface(), nullptr);
    // A layer of the same name loses to the picture.
    d->AddLayerWhite()->SetName("map");
    Name("map");
    SetFloat(disp, 2, 0.6f);
    Surf expected(512, 256);
    expected->Dispersion(out, image->GetSurface(), 0.6f);
    EXPECT_TRUE(disp->Draw(out, back));
    EXPECT_EQ(back.Pixels(), expected.Pixels());
}

TEST_F(DispersionFixture, NothingToFollowDrawsNothing)
{
    auto* image = dynamic_cast<COmzResImage*>(d->AddResImage());
    // This image has no file and so no surface. The video resource is refused for its kind: only
    // an image or a layer can serve as the map.
    image->SetName("empty picture");
    d->AddResVideo()->SetName("video");
    const std::vector<uint32_t> before = out.Pixels();
    for (const char* name : {"", "nobody", "empty picture", "video"}) {
        Name(name);
        EXPECT_FALSE(disp->Draw(out, back)) << name;
    }
    EXPECT_EQ(out.Pixels(), before);
    EXPECT_EQ(back->pixels[1000], 0x777777u);
}

TEST_F(DispersionFixture, LayersThatNeedBackOrLeadBackHereGiveABlackMap)
{
    // Itself, another dispersion naming it, a MaxFx: none can draw into the
    // map, which stays black, so nothing is displaced.
    COmzModifiable* other = d->AddLayerDispersion();
    other->SetName("other");
    // Closes a loop of two: disp follows other, and other follows disp. Drawing must end instead
    // of recursing for ever.
    static_cast<COmzPropString*>(other->GetProperties()[3])->SetValue(disp->GetName());
    d->AddLayerMinMax()->SetName("max");
    SetFloat(disp, 2, 1.0f);
    for (std::string name : {disp->GetName(), std::string("other"), std::string("max")}) {
        Name(name);
        // The result is true, unlike for a name that finds nothing: the map exists but is black,
        // so the filter runs and fills the back surface with an unmoved copy of the picture.
        EXPECT_TRUE(disp->Draw(out, back)) << name;
        EXPECT_EQ(back.Pixels(), out.Pixels()) << name;
    }
}

// ---- Smears ------------------------------------------------------------------

TEST(Smear, WeightsAtTheEndsAndOutOfRange)
{
    struct Case {
        float level;
        uint32_t self, neighbour;
    };
    // Weights are fractions of 65535. Levels outside 0..1 act like the nearest end and NaN like 0.
    // At level 1 the pixel itself still keeps a weight of 255, so it never drops out entirely.
    const Case cases[] = {{0.0f, 65535, 0},     {1.0f, 255, 65279},     {-2.0f, 65535, 0},
                          {kNaN, 65535, 0},     {kInf, 255, 65279},     {1e30f, 255, 65279}};
    for (const Case& c : cases) {
        const OMZ_SmearWeights w = OMZ_SmearWeightsFor(c.level);
        EXPECT_EQ(w.self, c.self) << c.level;
        EXPECT_EQ(w.neighbour, c.neighbour) << c.level;
    }
    // (1 - 0.25)^8 = 0.1001129150390625
    const OMZ_SmearWeights half = OMZ_SmearWeightsFor(0.5f);
    // 0.1001129 * 65535 = 6560.9 and 0.8998871 * 65535 = 58974.1, both truncated. The sum is
    // 65534, so the two weights together never exceed 65535.
    EXPECT_EQ(half.self, 6560u);
    EXPECT_EQ(half.neighbour, 58974u);
}

// One channel of the smear as the rule states it.
uint32_t SmearReference(uint32_t n, uint32_t p, const OMZ_SmearWeights& w)
{
    // The top byte of both inputs is ignored and comes out as zero. The largest sum, 65535 * 255,
    // fits well within 32 bits. As the shift divides by 65536 and not 65535, even a flat area
    // darkens: with the weights for 0.5, 255 mixed with 255 gives 65534 * 255 >> 16 = 254.
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const uint32_t v = (w.neighbour * ((n >> shift) & 255) + w.self * ((p >> shift) & 255)) >> 16;
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

TEST(Smear, BlurYAtLevelZeroLowersChannelsByOneAndBlackensRowZero)
{
    DemoPtr d;
    COmzLayer* l = static_cast<COmzLayer*>(d->AddLayerBlurY());
    SetFloat(l, 2, 0.0f);
    Surf out(512, 256);
    FillPattern(out);
    const std::vector<uint32_t> before = out.Pixels();
    EXPECT_FALSE(l->Draw(out, nullptr));
    for (int x = 0; x < 512; ++x)
        ASSERT_EQ(out->pixels[x], 0u);
    for (int i = 512; i < 512 * 256; ++i) {
        uint32_t expected = 0;
        for (int shift : {16, 8, 0}) {
            // At level 0 the weight is 65535, and c * 65535 >> 16 is c - 1 for any c from 1 to
            // 255: 200 gives 13107000 >> 16 = 199. Zero has to stay zero and must not wrap round.
            const uint32_t c = (before[i] >> shift) & 255;
            expected |= (c ? c - 1 : 0) << shift;
        }
        ASSERT_EQ(out->pixels[i], expected) << i;
    }
}

TEST(Smear, BlurYAndBlurXMixWithTheirRecomputedNeighbour)
{
    for (float level : {1.0f, 0.5f, 0.3f}) {
        SCOPED_TRACE(level);
        const OMZ_SmearWeights w = OMZ_SmearWeightsFor(level);
        DemoPtr d;
        COmzLayer* y = static_cast<COmzLayer*>(d->AddLayerBlurY());
        COmzLayer* x = static_cast<COmzLayer*>(d->AddLayerBlurX());
        SetFloat(y, 2, level);
        SetFloat(x, 2, level);
        Surf down(512, 256), right(512, 256);
        FillPattern(down);
        FillPattern(right);
        std::vector<uint32_t> expectDown = down.Pixels(), expectRight = right.Pixels();
        // Going up in index matters: the pixel above or to the left has already been replaced, so
        // the smear carries on down the column or along the row. The first row or column has no
        // such neighbour and becomes black, which then feeds into the next one.
        for (int i = 0; i < 512 * 256; ++i) {
            expectDown[i] = i < 512 ? 0 : SmearReference(expectDown[i - 512], expectDown[i], w);
            expectRight[i] = i % 512 == 0 ? 0 : SmearReference(expectRight[i - 1], expectRight[i], w);
        }
        EXPECT_FALSE(y->Draw(down, nullptr));
        EXPECT_FALSE(x->Draw(right, nullptr));
        EXPECT_EQ(down.Pixels(), expectDown);
        EXPECT_EQ(right.Pixels(), expectRight);
    }
}

TEST(Smear, OddSizesFollowTheSameRule)
{
    const OMZ_SmearWeights w = OMZ_SmearWeightsFor(0.7f);
    DemoPtr d;
    COmzLayer* y = static_cast<COmzLayer*>(d->AddLayerBlurY());
    COmzLayer* x = static_cast<COmzLayer*>(d->AddLayerBlurX());
    SetFloat(y, 2, 0.7f);
    SetFloat(x, 2, 0.7f);
    // AVX2 handles eight 32-bit pixels at a time, so the widths lie below, at and just above
    // multiples of eight, where leftover pixels need separate handling. The single row and the
    // single column have no neighbour in one of the two directions.
    const int sizes[][2] = {{9, 1},  {9, 3},  {9, 6},   {9, 7},     {1, 9},     {8, 8},
                            {13, 17}, {4, 5}, {512, 256}, {517, 261}, {1030, 40}};
    // The plain form and the processor's best form.
    for (int form = 0; form < 2 * int(sizeof sizes / sizeof sizes[0]); ++form) {
        const bool plain = form % 2 == 0;
        OMZ_CpuAllowAvx2(!plain);
        const int width = sizes[form / 2][0], h = sizes[form / 2][1];
        Surf down(width, h), right(width, h);
        FillPattern(down);
        FillPattern(right);
        std::vector<uint32_t> expectDown = down.Pixels(), expectRight = right.Pixels();
        for (int i = 0; i < width * h; ++i) {
            expectDown[i] = i < width ? 0 : SmearReference(expectDown[i - width], expectDown[i], w);
            expectRight[i] = i % width == 0 ? 0 : SmearReference(expectRight[i - 1], expectRight[i], w);
        }
        y->Draw(down, nullptr);
        x->Draw(right, nullptr);
        // The switch is global to the process, so it is put back right after drawing, before later
        // code can run with it off.
        OMZ_CpuAllowAvx2(true);
        EXPECT_EQ(down.Pixels(), expectDown) << width << "x" << h << (plain ? " plain" : "");
        EXPECT_EQ(right.Pixels(), expectRight) << width << "x" << h << (plain ? " plain" : "");
    }
}

// ---- Any values, any surfaces ------------------------------------------------

TEST(FilterLayers, AnyValuesOnAnySurfacesStayInside)
{
    // There are no expectations in this test. It passes if extreme values on tiny, oversized and
    // empty surfaces run to the end, and a memory checker makes stray accesses visible.
    const float values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e9f, -0.5f, 0.0f, 1.0f, 255.0f};
    const int sizes[][2] = {{1, 1}, {2, 3}, {5, 1}, {1, 7}, {600, 300}, {0, 0}};
    DemoPtr d;
    d->AddLayerWhite()->SetName("w");
    std::vector<COmzLayer*> layers;
    for (const ClassSpec& c : kClasses)
        layers.push_back(static_cast<COmzLayer*>(AddByFactory(d.demo, c.factory)));
    // Entry 3 of kClasses is the dispersion layer. It gets a real map, otherwise it would return
    // early and its filter would not be tried.
    static_cast<COmzPropString*>(layers[3]->GetProperties()[3])->SetValue("w");
    for (float v : values)
        for (const auto& size : sizes)
            for (COmzLayer* l : layers) {
                // Starts behind name and visibility, so the layer stays visible. The new frame
                // number after the loop makes all the changed values count at once.
                for (size_t i = 2; i < l->GetProperties().size(); ++i)
                    if (FloatProp(l, i))
                        FloatProp(l, i)->SetDefaultValue(v);
                COmzPropBase::SetFrame(COmzPropBase::m_siFrame + 1.0f);
                Surf out(size[0], size[1], 0xFFFFFF), back(size[0], size[1]);
                FillPattern(out);
                l->Draw(out, back);
                l->Draw(out, nullptr);
                l->DrawEditMarks(out);
            }
}

TEST(FilterLayers, DemoSwapsSurfacesOnlyForLayersThatFillBack)
{
    DemoPtr d;
    d->DrawFrame(0);
    // Only the address is kept, as this test asks which surface is in front and not what it shows.
    OMZ_Surface* first = d->GetSurfaceOut();
    d->AddLayerMinMax();
    d->DrawFrame(1);
    EXPECT_NE(d->GetSurfaceOut(), first);
    OMZ_Surface* second = d->GetSurfaceOut();
    for (const ClassSpec& c : kClasses)
        if (c.factory != std::string("AddLayerMinMax"))
            AddByFactory(d.demo, c.factory);
    d->DrawFrame(2); // MaxFx swaps once; the dispersion finds no map
    // One swap brings the other surface to the front. A second swap in the same frame would bring
    // the old one back, so this also catches an in-place layer that wrongly reports a filled back
    // surface.
    EXPECT_NE(d->GetSurfaceOut(), second);
}

} // namespace
