// The "Effect" layer against description tables defined here: the kernel
// itself compiles nothing, a host's loader hands the layer its code.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "OmzKernel.h"
#include "demo/OmzClassRegistry.h"
#include "layers/OmzEffectCode.h"
#include "layers/OmzLayerEffect.h"
#include "support/TestObjects.h"

namespace {

using omztest::DemoPtr;

// ---- Effects written here --------------------------------------------------

// Pixel (x, y) = x * A + y * B + beat, A and B two float parameters.
const OmzEffectParam kRampParams[] = {
    OMZ_PARAM_FLOAT("A", 1.0, 0.0, 4.0),
    OMZ_PARAM_FLOAT("B", 256.0, 0.0, 512.0),
};
// The state pointer goes unused because kRamp has no create function. Values are read by index, so
// values[0] is A whatever its name is. The sum is truncated to an int: with A 1, B 256 and beat 0,
// pixel (5, 17) becomes 5 + 4352 = 4357.
void RampDraw(void*, const OmzEffectFrame& f)
{
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.out->pixels[y * f.width + x] = uint32_t(int(float(x) * f.values[0].f + float(y) * f.values[1].f + f.beat));
}
// The fields are version, mode, parameters and their count, then the create, destroy, reset and
// draw functions. The first three functions may be null for an effect without state, but the count
// must match the array.
const OmzEffectTable kRamp = {OMZ_EFFECT_VERSION, OMZ_EFFECT_DRAWS, kRampParams, 2, nullptr, nullptr, nullptr, RampDraw};

// The same with "A" renamed "Alpha".
const OmzEffectParam kRenamedParams[] = {
    OMZ_PARAM_FLOAT("Alpha", 1.0, 0.0, 4.0),
    OMZ_PARAM_FLOAT("B", 256.0, 0.0, 512.0),
};
// RampDraw is shared with kRamp, so the two tables differ only in the name by which a document
// finds its keys.
const OmzEffectTable kRenamed = {OMZ_EFFECT_VERSION, OMZ_EFFECT_DRAWS, kRenamedParams, 2, nullptr, nullptr, nullptr, RampDraw};

// A filter: out = in with its channels inverted.
void InvertDraw(void*, const OmzEffectFrame& f)
{
    // Inverting also sets the unused top byte, so the mask clears it again: 0x000001 becomes
    // 0xFFFFFE, not 0xFFFFFFFE.
    for (int i = 0; i < f.width * f.height; ++i)
        f.out->pixels[i] = ~f.in->pixels[i] & 0x00ffffffu;
}
const OmzEffectTable kInvert = {OMZ_EFFECT_VERSION, OMZ_EFFECT_FILTERS, nullptr, 0, nullptr, nullptr, nullptr, InvertDraw};

void ThrowDraw(void*, const OmzEffectFrame& f)
{
    // One pixel is written before the throw, so a test can tell a dropped result from one that was
    // never begun.
    f.out->pixels[0] = 0x123456;
    throw std::runtime_error("out of ideas");
}
const OmzEffectTable kThrow = {OMZ_EFFECT_VERSION, OMZ_EFFECT_FILTERS, nullptr, 0, nullptr, nullptr, nullptr, ThrowDraw};

// State: counts frames since the last reset, drawn into pixel 0.
void* CounterCreate() { return new int(0); }
// The cast must name the type CounterCreate allocated, since deleting through void* is undefined.
void CounterDestroy(void* s) { delete static_cast<int*>(s); }
void CounterReset(void* s) { *static_cast<int*>(s) = 0; }
// The count rises before it is drawn, so the first frame after a create or a reset shows 1.
void CounterDraw(void* s, const OmzEffectFrame& f) { f.out->pixels[0] = uint32_t(++*static_cast<int*>(s)); }
// Create and destroy are a pair: what CounterCreate returns is the pointer handed to the other
// three functions.
const OmzEffectTable kCounter = {OMZ_EFFECT_VERSION, OMZ_EFFECT_DRAWS, nullptr, 0, CounterCreate, CounterDestroy, CounterReset, CounterDraw};

// A loader serving fixed code objects by file name.
struct TableLoader : OMZ_EffectLoader {
    // The map holds one reference to each code object. Set takes it, and gives it back when the
    // name is replaced; the destructor gives back the rest.
    std::map<std::string, COmzEffectCode*> codes;
    ~TableLoader() override
    {
        for (auto& c : codes)
            c.second->Release();
    }
    // Serving another table under a known name stands in for an edited source file: a new code
    // object takes the place of the old one.
    void Set(const std::string& name, const OmzEffectTable* table)
    {
        COmzEffectCode* code = new COmzEffectCode(table, name);
        code->AddRef();
        // The count is checked first because codes[name] would insert a null pointer for a new
        // name, and Release would then be called through it.
        if (codes.count(name))
            codes[name]->Release();
        codes[name] = code;
    }
    // The pointer is lent: no reference is added for the caller, and the map keeps its own. An
    // unknown name gives null.
    COmzEffectCode* GetEffect(const std::string& name) override
    {
        auto it = codes.find(name);
        return it == codes.end() ? nullptr : it->second;
    }
};

// Sets only the file name, so it also serves demos without a loader, where the layer has a file
// but no code.
COmzLayerEffect* AddEffect(COmzDemo* demo, const std::string& file)
{
    auto* layer = static_cast<COmzLayerEffect*>(demo->AddLayerEffect());
    layer->GetFileProperty()->SetValue(file);
    return layer;
}

// A demo whose loader serves the tables given to Add.
struct EffectDemo {
    DemoPtr d;
    TableLoader loader;
    // The demo is given the address of the member, so later calls to loader.Set reach the layers
    // without another SetEffectLoader.
    EffectDemo() { d.demo->SetEffectLoader(&loader); }
    COmzLayerEffect* Add(const std::string& file, const OmzEffectTable* table)
    {
        // The table is registered before the layer names the file, so the name can be served from
        // the moment it is set.
        loader.Set(file, table);
        return AddEffect(d.demo, file);
    }
};

// Returns the whole document as text, so that two states of a demo can be compared with one string
// comparison.
std::string SaveText(COmzDemo* demo)
{
    std::string text;
    demo->Save(text);
    return text;
}

// ---- Tests -------------------------------------------------------------------

TEST(LayerEffect, ClassAndProperties)
{
    DemoPtr d;
    COmzLayerEffect* layer = AddEffect(d.demo, "effects/ramp.cpp");
    EXPECT_EQ(layer->GetClass(), "COmzLayerEffect");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the name is left open.
    EXPECT_EQ(layer->GetName().rfind("Effect ", 0), 0u);
    // Without code there are no parameters, so only the fixed properties are listed. Those of the
    // effect follow from index 3.
    ASSERT_EQ(layer->GetProperties().size(), 3u); // Name, Visible, Effect file
    EXPECT_EQ(layer->GetProperties()[2]->GetPropIdString(), "Effect file");
    ASSERT_NE(OMZ_ClassRegistry::FindFactory("AddLayerEffect"), nullptr);
}

// With no loader set, the layer must leave the frame black and the demo must still draw.
TEST(LayerEffect, WithoutLoaderDrawsNothing)
{
    DemoPtr d;
    AddEffect(d.demo, "effects/ramp.cpp");
    d.demo->DrawFrame(3.0f);
    const OMZ_Surface* out = d.demo->GetSurfaceOut();
    for (int i = 0; i < out->PixelCount(); ++i)
        ASSERT_EQ(out->pixels[i], 0u) << i;
}

TEST(LayerEffect, DrawsWithParametersAtTheBeat)
{
    EffectDemo e;
    DemoPtr& d = e.d;
    COmzLayerEffect* layer = e.Add("effects/ramp.cpp", &kRamp);
    // Fetches the code now, so that the two parameters are listed and can be given keys before a
    // frame is drawn: 3 fixed properties + 2 = 5.
    layer->UpdateCode();
    ASSERT_EQ(layer->GetProperties().size(), 5u);
    EXPECT_EQ(layer->GetProperties()[3]->GetPropIdString(), "A");
    auto* a = dynamic_cast<COmzProp<float>*>(layer->GetParameter("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetDefaultValue(), 1.0f);
    EXPECT_EQ(a->GetMax(), 4.0f);
    a->AddKey(0.0, OMZ_FloatToWord(1.0f));
    a->AddKey(4.0, OMZ_FloatToWord(3.0f));
    // At beat 2, A is 2, so pixel (5, 17) is 10 + 4352 + 2 = 4364. The products and sums here are
    // whole numbers small enough for a float, so exact comparison holds.
    for (float beat : {0.0f, 2.0f, 4.0f}) {
        d.demo->DrawFrame(beat);
        const float av = 1.0f + beat * 0.5f; // linear between two keys
        const OMZ_Surface* out = d.demo->GetSurfaceOut();
        for (int y : {0, 17, 255})
            for (int x : {0, 5, 511})
                ASSERT_EQ(out->pixels[y * 512 + x], uint32_t(int(float(x) * av + float(y) * 256.0f + beat)))
                    << beat << " " << x << "," << y;
    }
    EXPECT_TRUE(layer->GetProblems().empty());
}

TEST(LayerEffect, FilterReadsThePictureAndExchangesSurfaces)
{
    EffectDemo e;
    DemoPtr& d = e.d;
    e.Add("ramp.cpp", &kRamp);
    e.Add("invert.cpp", &kInvert);
    // The address is kept to show the exchange: the filter reads one surface and writes another,
    // which then becomes the output.
    OMZ_Surface* before = d.demo->GetSurfaceOut();
    d.demo->DrawFrame(1.0f);
    OMZ_Surface* out = d.demo->GetSurfaceOut();
    EXPECT_NE(out, before);
    // Index 600 is pixel (88, 1): the ramp gives 88 + 256 + 1 = 345, inverted 0xFFFEA6. Index
    // 131071 is the last pixel of the 512 x 256 frame.
    for (int i : {0, 1, 600, 131071})
        EXPECT_EQ(out->pixels[i], ~uint32_t(int(float(i % 512) + float(i / 512) * 256.0f + 1.0f)) & 0xffffff) << i;
}

TEST(LayerEffect, ThrowingEffectDrawsNothingAndIsNamed)
{
    EffectDemo e;
    DemoPtr& d = e.d;
    e.Add("ramp.cpp", &kRamp);
    COmzLayerEffect* boom = e.Add("effects/boom.cpp", &kThrow);
    OMZ_Surface* before = d.demo->GetSurfaceOut();
    d.demo->DrawFrame(0.0f);
    // The filter's result is dropped: the picture is the ramp's, unswapped.
    EXPECT_EQ(d.demo->GetSurfaceOut(), before);
    // At beat 0 with default parameters the ramp gives 1 at (1, 0) and 256 at (0, 1).
    EXPECT_EQ(before->pixels[1], 1u);
    EXPECT_EQ(before->pixels[512], 256u);
    const std::vector<std::string> problems = boom->GetProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("effects/boom.cpp threw an exception: out of ideas"), std::string::npos) << problems[0];
    // It stays off until its code changes.
    d.demo->DrawFrame(1.0f);
    // An unchanged address on the second frame shows that the failed filter was not exchanged in
    // again.
    EXPECT_EQ(d.demo->GetSurfaceOut(), before);
    // A new code object under the same file name is what brings the layer back: the next frame
    // takes it up and the old problem is gone.
    e.loader.Set("effects/boom.cpp", &kRamp);
    d.demo->DrawFrame(1.0f);
    EXPECT_TRUE(boom->GetProblems().empty());
}

TEST(LayerEffect, StateResetsWhenTheBeatJumpsBack)
{
    EffectDemo e;
    DemoPtr& d = e.d;
    e.Add("c.cpp", &kCounter);
    // The repeated beat 1 goes on counting (2, then 3); only the step from 2 back to 0.5 resets,
    // so that frame shows 1 again.
    const float beats[] = {0.0f, 1.0f, 1.0f, 2.0f, 0.5f, 0.75f};
    const uint32_t counts[] = {1, 2, 3, 4, 1, 2};
    for (size_t i = 0; i < 6; ++i) {
        d.demo->DrawFrame(beats[i]);
        EXPECT_EQ(d.demo->GetSurfaceOut()->pixels[0], counts[i]) << i;
    }
}

TEST(LayerEffect, RenamedParameterKeepsItsKeysAsUnused)
{
    EffectDemo e;
    DemoPtr& d = e.d;
    TableLoader& loader = e.loader;
    COmzLayerEffect* layer = e.Add("ramp.cpp", &kRamp);
    layer->UpdateCode();
    // The key's value 2.5 differs from the default 1, so a key that was lost or reset on the way
    // would show.
    layer->GetParameter("A")->AddKey(2.0, OMZ_FloatToWord(2.5f));
    const std::string original = SaveText(d.demo);

    // The source renames "A": its keys stay, unused, through save and load.
    loader.Set("ramp.cpp", &kRenamed);
    layer->UpdateCode();
    // Lookup by name finds declared parameters only; the kept "A" is reported by
    // GetUnusedParameters instead.
    EXPECT_EQ(layer->GetParameter("A"), nullptr);
    ASSERT_NE(layer->GetParameter("Alpha"), nullptr);
    EXPECT_EQ(layer->GetUnusedParameters(), std::vector<std::string>{"A (float)"});
    ASSERT_EQ(layer->GetProblems().size(), 1u);
    EXPECT_NE(layer->GetProblems()[0].find("parameter \"A\" (float) is not declared by ramp.cpp"), std::string::npos);
    const std::string saved = SaveText(d.demo);
    ASSERT_TRUE(d.demo->LoadFromText(saved, "saved.xml"));
    EXPECT_TRUE(d.demo->GetLoadWarnings().empty());
    // The load builds its layers anew from the text, so the layer must be fetched again before it
    // is used.
    layer = static_cast<COmzLayerEffect*>(d.demo->GetLayers().front());
    layer->UpdateCode();
    EXPECT_EQ(layer->GetUnusedParameters(), std::vector<std::string>{"A (float)"});
    // Saving what was just loaded must give the same text, unused keys included.
    EXPECT_EQ(SaveText(d.demo), saved);

    // Renamed back: the keys are its own again, and the document is as before.
    loader.Set("ramp.cpp", &kRamp);
    layer->UpdateCode();
    ASSERT_NE(layer->GetParameter("A"), nullptr);
    uint32_t word = 0;
    ASSERT_TRUE(layer->GetParameter("A")->GetKey(2.0, word));
    EXPECT_EQ(OMZ_WordToFloat(word), 2.5f);
    // "Alpha" had only its default: unused now, and dropped by hand.
    EXPECT_EQ(layer->GetUnusedParameters(), std::vector<std::string>{"Alpha (float)"});
    // The leftover "Alpha" would still be saved as a parameter, so it has to go before the text
    // can equal the original.
    EXPECT_TRUE(layer->DropUnusedParameter("Alpha"));
    EXPECT_EQ(SaveText(d.demo), original);
}

TEST(LayerEffect, DocumentRoundTripWithoutCode)
{
    // Parameters are kept by name and kind, in document order, unknown
    // attributes and unreadable elements included, with no warnings.
    const std::string doc =
        "<OmzDemo version=\"1\">\n"
        "  <music>\n"
        "    <Prop4 bAnimable=\"0\" defaultValue=\"Music\"/>\n"
        "    <Prop15 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"138\"/>\n"
        "    <Prop5 bAnimable=\"0\" defaultValue=\"\"/>\n"
        "  </music>\n"
        "  <Resources/>\n"
        "  <Layers>\n"
        "    <COmzLayerEffect>\n"
        "      <Prop4 bAnimable=\"0\" defaultValue=\"plasma\"/>\n"
        "      <Prop1 defaultValue=\"1\" bAnimable=\"0\"/>\n"
        "      <Prop5 bAnimable=\"0\" defaultValue=\"effects/plasma.cpp\"/>\n"
        "      <Param name=\"Speed\" kind=\"float\" bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"0.5\">\n"
        "        <track>\n"
        "          <key frame=\"0\" value=\"1\"/>\n"
        "          <key frame=\"8\" value=\"2\"/>\n"
        "        </track>\n"
        "      </Param>\n"
        "      <Param name=\"Picture\" kind=\"image\" bAnimable=\"0\" defaultValue=\"image 1\"/>\n"
        "      <Param name=\"Tint\" kind=\"colour\" bAnimable=\"1\" bInterpolate=\"0\" defaultValue=\"16744512\">\n"
        "        <track/>\n"
        "      </Param>\n"
        "    </COmzLayerEffect>\n"
        "    <COmzLayerWhite>\n"
        "      <Prop4 bAnimable=\"0\" defaultValue=\"White 1\"/>\n"
        "      <Prop1 defaultValue=\"1\" bAnimable=\"0\"/>\n"
        "      <Prop12 bAnimable=\"0\" bInterpolate=\"1\" defaultValue=\"16\"/>\n"
        "    </COmzLayerWhite>\n"
        "  </Layers>\n"
        "</OmzDemo>\n";
    DemoPtr d;
    ASSERT_TRUE(d.demo->LoadFromText(doc, "fx.xml"));
    for (const std::string& w : d.demo->GetLoadWarnings())
        ADD_FAILURE() << w;
    auto* layer = static_cast<COmzLayerEffect*>(d.demo->GetLayers().front());
    // Three fixed properties and three Param elements make six, though no loader is there to
    // declare any of them.
    ASSERT_EQ(layer->GetProperties().size(), 6u);
    EXPECT_EQ(layer->GetProperties()[3]->GetPropIdString(), "Speed");
    EXPECT_EQ(SaveText(d.demo), doc);

    // A reader without the class (an older kernel) skips the layer with its
    // warning, keeps it as it was, and draws the rest.
    std::string older = doc;
    // Both names have 15 characters, so the layout of the text stays the same. The new name does
    // not contain the old one, so the loop ends once the opening and closing tags are replaced.
    for (size_t at; (at = older.find("COmzLayerEffect")) != std::string::npos;)
        older.replace(at, 15, "COmzLayerFuture");
    DemoPtr o;
    ASSERT_TRUE(o.demo->LoadFromText(older, "fx.xml"));
    ASSERT_EQ(o.demo->GetLoadWarnings().size(), 1u);
    // The position is that of the layer's opening tag: ninth line of the text, after four spaces.
    EXPECT_NE(o.demo->GetLoadWarnings()[0].find("fx.xml:9:5: unknown class \"COmzLayerFuture\""), std::string::npos)
        << o.demo->GetLoadWarnings()[0];
    o.demo->DrawFrame(0.0f);
    // The white layer's value of 16 is 0x10 in each channel, which shows that the layers after the
    // skipped one are still drawn.
    EXPECT_EQ(o.demo->GetSurfaceOut()->pixels[77], 0x101010u);
    EXPECT_EQ(SaveText(o.demo), older);
}

TEST(LayerEffect, MalformedTablesAreRefused)
{
    // The two entries differ in kind but share a name, and the name alone must be unique.
    const OmzEffectParam twice[] = {OMZ_PARAM_FLOAT("X", 0, 0, 1), OMZ_PARAM_INT("X", 0, 0, 1)};
    const OmzEffectParam unnamed[] = {OMZ_PARAM_FLOAT("", 0, 0, 1)};
    // Each table has one thing wrong and is paired with a piece of the message expected for it.
    // Mode 0 is a valid one, so the rows using it fail for their other field; the last row claims
    // three parameters with a null array.
    struct Case {
        OmzEffectTable table;
        const char* problem;
    } cases[] = {
        {{OMZ_EFFECT_VERSION + 1, 0, nullptr, 0, nullptr, nullptr, nullptr, RampDraw}, "header version 2"},
        {{OMZ_EFFECT_VERSION, 7, nullptr, 0, nullptr, nullptr, nullptr, RampDraw}, "unknown drawing mode 7"},
        {{OMZ_EFFECT_VERSION, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr}, "no draw function"},
        {{OMZ_EFFECT_VERSION, 0, twice, 2, nullptr, nullptr, nullptr, RampDraw}, "declared twice"},
        {{OMZ_EFFECT_VERSION, 0, unnamed, 1, nullptr, nullptr, nullptr, RampDraw}, "name of 1 to 63"},
        {{OMZ_EFFECT_VERSION, 0, nullptr, 3, nullptr, nullptr, nullptr, RampDraw}, "malformed"},
    };
    // Taken by reference, so the table's address is that of the array element, which outlives the
    // demo made for each case.
    for (const Case& c : cases) {
        EffectDemo e;
        DemoPtr& d = e.d;
        COmzLayerEffect* layer = e.Add("x.cpp", &c.table);
        d.demo->DrawFrame(0.0f);
        EXPECT_EQ(d.demo->GetSurfaceOut()->pixels[513], 0u);
        ASSERT_EQ(layer->GetProblems().size(), 1u) << c.problem;
        EXPECT_NE(layer->GetProblems()[0].find(c.problem), std::string::npos) << layer->GetProblems()[0];
    }
}

} // namespace
