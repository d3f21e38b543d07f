/*
 * Drives whole demo documents through the calls an editor would use: the factories, drawing,
 * cutting and pasting, loading and saving, mostly on a fresh demo per test. Layers come either
 * from the factories or from document text, which a small helper wraps in a root element; lists
 * are then compared by name and in order. A registered probe layer shows which surface it was
 * handed and whether the demo exchanged its two surfaces. The current frame and the factory name
 * counters are shared by the whole process, so tests set the frame they need and compare names
 * relative to the first one made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "OmzKernel.h"
#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "layers/OmzLayer.h"
#include "layers/OmzLayerFade.h"
#include "resources/OmzResPicture.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

// A layer for tests: counts its draws, optionally works "into back", and has
// a centre like the layers that can be dragged.
class COmzLayerProbe : public COmzLayer {
public:
    // Properties are made in a fixed order under ids the reader maps to elements, so a document
    // can set them: Prop23 in the exchange test switches m_pIntoBack on. A probe loaded without
    // any properties has its centre at (100, 40) and draws in place.
    explicit COmzLayerProbe(COmzDemo* demo) : COmzLayer(demo)
    {
        m_pCenterX = CreateFloat(PROP_CENTER_X, 100.0f);
        m_pCenterY = CreateFloat(PROP_CENTER_Y, 40.0f);
        m_pIntoBack = CreateBool(PROP_WAVE, false);
    }
    // The return value tells the demo where the result is: false means it is still in `out`, true
    // means it is in `back` and the two surfaces must be exchanged.
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override
    {
        // Counted before the mode is looked at, so a call counts in either mode.
        ++draws;
        lastOut = out;
        if (!m_pIntoBack->GetValue())
            return false;
        // `back` holds whatever was left there, so the picture so far is copied first; the stamp
        // in pixel 0 then proves that this surface became the output.
        back->Copy(out);
        back->pixels[0] = 0xABCDEF;
        return true;
    }
    void DrawEditMarks(OMZ_Surface* target) override { DrawCenterMarks(target, m_pCenterX, m_pCenterY); }
    void BeginDrag(float x, float y) override { BeginCenterDrag(x, y, m_pCenterX, m_pCenterY); }
    // The buttons do not matter to a centre drag; the test passes 0x7 and gets the plain move.
    void Drag(float x, float y, unsigned buttons) override { CenterDrag(x, y, m_pCenterX, m_pCenterY); (void)buttons; }

    // Public so that tests can set, key and read the properties directly. The probe itself does
    // not release them.
    COmzProp<float>* m_pCenterX;
    COmzProp<float>* m_pCenterY;
    COmzPropBool* m_pIntoBack;
    // `draws` and `lastOut` are the record of the calls: how many there were, and the surface the
    // latest one got as its input.
    int draws = 0;
    OMZ_Surface* lastOut = nullptr;
};
// Lets the reader build a probe from a <COmzLayerProbe> element. An unregistered class would be
// skipped as unknown, and the tests would find no layer.
OMZ_REGISTER_LAYER(COmzLayerProbe, "AddLayerProbe", "probe %d");

namespace {

using omztest::DemoPtr;

// Loads probes (and anything else) into a demo from document text.
bool LoadText(COmzDemo* demo, const std::string& body)
{
    // The root needs a version that reads as a positive number, or the load is refused. The result
    // must be asserted, since a refused load leaves the demo as it was.
    return demo->LoadFromText("<OmzDemo version=\"1\">" + body + "</OmzDemo>", "test");
}

// Names in list order, which is also the order of drawing, so one comparison checks both which
// layers are there and how they are stacked.
std::vector<std::string> LayerNames(COmzDemo* demo)
{
    std::vector<std::string> names;
    for (COmzLayer* l : demo->GetLayers())
        names.push_back(l->GetName());
    return names;
}

std::vector<std::string> ResourceNames(COmzDemo* demo)
{
    std::vector<std::string> names;
    for (COmzResource* r : demo->GetResources())
        names.push_back(r->GetName());
    return names;
}

// Until the first frame is drawn pixel i holds the value i, from 0 to 131071 over 512 x 256. A
// frame without layers then gives black, not the ramp, with the depth buffer reset to 0xFFFF.
TEST(Demo, NewDemoShowsARamp)
{
    DemoPtr d;
    EXPECT_TRUE(d->GetLayers().empty());
    EXPECT_TRUE(d->GetResources().empty());
    OMZ_Surface* out = d->GetSurfaceOut();
    ASSERT_EQ(out->width, 512);
    ASSERT_EQ(out->height, 256);
    for (int i = 0; i < out->PixelCount(); ++i)
        ASSERT_EQ(out->pixels[i], uint32_t(i));
    EXPECT_EQ(d->GetMusic()->GetName(), "Music");

    // The output surface is fetched again after drawing, because layers that work into the back
    // surface make the demo exchange the two.
    d->DrawFrame(3.0f);
    out = d->GetSurfaceOut();
    for (int i = 0; i < out->PixelCount(); ++i) {
        ASSERT_EQ(out->pixels[i], 0u);
        ASSERT_EQ(d->GetZBuffer()[i], 0xFFFF);
    }
    // Static: one current frame serves the properties of every demo, and DrawFrame sets it.
    EXPECT_EQ(COmzPropBase::m_siFrame, 3.0f);
}

// Pins the exact bytes of the smallest document: the order of the sections, the two-space
// indentation, empty lists written as self-closed elements and the final newline.
TEST(Demo, SavedOutlineOfANewDemo)
{
    DemoPtr d;
    std::string text;
    ASSERT_TRUE(d->Save(text));
    EXPECT_EQ(text, "<OmzDemo version=\"1\">\n"
                    "  <music>\n"
                    "    <Prop4 bAnimable=\"0\" defaultValue=\"Music\"/>\n"
                    "    <Prop15 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"138\"/>\n"
                    "    <Prop5 bAnimable=\"0\" defaultValue=\"\"/>\n"
                    "  </music>\n"
                    "  <Resources/>\n"
                    "  <Layers/>\n"
                    "</OmzDemo>\n");
}

// Numbers go on across demos and tests, so the first one is read from the name instead of being
// assumed to be 1. If the first layer is "White 3", the second is "White 4" and the one made in
// the other demo "White 5".
TEST(Demo, FactoryCountersArePerProcess)
{
    DemoPtr a;
    COmzModifiable* w1 = a->AddLayerWhite();
    COmzModifiable* w2 = a->AddLayerWhite();
    ASSERT_NE(w1, nullptr);
    // Skips the six characters of "White " to reach the number; the prefix itself is checked on
    // the next line.
    const int first = std::atoi(w1->GetName().c_str() + 6);
    EXPECT_EQ(w1->GetName().rfind("White ", 0), 0u);
    EXPECT_EQ(w2->GetName(), "White " + std::to_string(first + 1));
    EXPECT_EQ(w1->GetClass(), "COmzLayerWhite");
    DemoPtr b;
    EXPECT_EQ(b->AddLayerWhite()->GetName(), "White " + std::to_string(first + 2));
    COmzModifiable* black = b->AddLayerBlack();
    EXPECT_EQ(black->GetName().rfind("Black ", 0), 0u);
    EXPECT_EQ(a->GetLayerByName(w2->GetName()), w2);
    // Still two: the third white layer and the black one went into the other demo, although they
    // share the counters.
    EXPECT_EQ(a->GetLayers().size(), 2u);
    COmzModifiable* image = a->AddResImage();
    EXPECT_EQ(image->GetClass(), "COmzResImage");
    EXPECT_EQ(image->GetName().rfind("image ", 0), 0u);
    EXPECT_EQ(a->GetResourceByName(image->GetName()), image);
    EXPECT_EQ(a->AddResVideo()->GetName().rfind("video ", 0), 0u);
    EXPECT_EQ(a->GetResourceByName("IMAGE 1"), nullptr);
}

// Call the surfaces S and T, with S the output. Layer a draws from S into T and they are
// exchanged; b gets T, draws into S, and the second exchange makes S the output again. So an even
// number of exchanges brings the first surface back, and hiding b leaves T as the output.
TEST(Demo, ExchangesAndVisibility)
{
    DemoPtr d;
    ASSERT_TRUE(LoadText(d.demo, "<Layers><COmzLayerProbe><Prop4 bAnimable=\"0\" defaultValue=\"a\"/>"
                                 "<Prop23 defaultValue=\"1\" bAnimable=\"0\"/></COmzLayerProbe>"
                                 "<COmzLayerProbe><Prop4 bAnimable=\"0\" defaultValue=\"b\"/>"
                                 "<Prop23 defaultValue=\"1\" bAnimable=\"0\"/></COmzLayerProbe></Layers>"));
    ASSERT_EQ(LayerNames(d.demo), (std::vector<std::string>{"a", "b"}));
    auto* a = static_cast<COmzLayerProbe*>(d->GetLayerByName("a"));
    auto* b = static_cast<COmzLayerProbe*>(d->GetLayerByName("b"));
    OMZ_Surface* first = d->GetSurfaceOut();
    d->DrawFrame(0);
    EXPECT_EQ(d->GetSurfaceOut(), first); // two exchanges
    EXPECT_NE(b->lastOut, first);         // b drew on what a produced
    EXPECT_EQ(d->GetSurfaceOut()->pixels[0], 0xABCDEFu);

    // A hidden layer is not drawn at all: its count stays at 1 while a's goes to 2, and the
    // exchange it would have caused is missing.
    b->GetVisibleProperty()->SetDefaultValue(false);
    d->DrawFrame(1);
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(a->draws, 2);
    EXPECT_NE(d->GetSurfaceOut(), first); // one exchange
}

// The fraction is cut off, not rounded: 127.9 adds 0x7F. Channels clamp one by one: 128 taken from
// FF 80 40 gives 7F 00 00, and added to it gives FF FF C0. A huge level such as 1e30 still ends in
// plain black. At level 0 the black fade clears the alpha byte, while the white one leaves the
// pixel alone.
TEST(Demo, FadeLayersTruncateTheirLevel)
{
    struct Case {
        bool white;
        float level;
        uint32_t before, after;
    } cases[] = {
        {false, 0.0f, 0xAA102030, 0x00102030}, {true, 0.0f, 0xAA102030, 0xAA102030},
        {false, 128.0f, 0x00FF8040, 0x007F0000}, {true, 128.0f, 0x00FF8040, 0x00FFFFC0},
        {true, 127.9f, 0x00000000, 0x007F7F7F}, {true, -0.5f, 0x55000000, 0x55000000},
        {false, 1e30f, 0x00FFFFFF, 0x00000000},
    };
    for (const Case& c : cases) {
        DemoPtr d;
        COmzLayer* layer = static_cast<COmzLayer*>(c.white ? d->AddLayerWhite() : d->AddLayerBlack());
        // Index 2 because name and visibility come first, the same order in which the properties
        // are saved. The id is checked next, so a changed order fails there and not in the pixel
        // values.
        auto* level = static_cast<COmzProp<float>*>(layer->GetProperties()[2]);
        ASSERT_EQ(level->GetPropId(), c.white ? PROP_WHITE_LEVEL : PROP_BLACK_LEVEL);
        EXPECT_EQ(level->GetDefaultValue(), 128.0f);
        EXPECT_TRUE(level->GetAnimable());
        EXPECT_TRUE(level->HasRange());
        level->SetDefaultValue(c.level);
        // The factory makes the level animable; with that turned off, the value drawn is the
        // default set just above.
        level->SetAnimable(false);
        OMZ_Surface out(2, 1), back(2, 1);
        out.pixels[0] = out.pixels[1] = c.before;
        // False: a fade works in place on `out`, so the demo makes no exchange for it.
        EXPECT_FALSE(layer->Draw(&out, &back));
        EXPECT_EQ(out.pixels[0], c.after) << c.white << " " << c.level;
    }
}

// Between two keys at 0 the level's curve swings below 0; a black fade then
// subtracts nothing and a white one adds nothing, as at level 0 (the black
// fade's Sub(0) still clears the alpha byte).
TEST(Demo, AFadeBelowZeroNeverTurnsIntoItsOpposite)
{
    // A negative level passed on as it is would make a black fade brighten and a white one darken;
    // these rows want the result of level 0 instead. The two rows at level 1 check that the
    // smallest real step still works in both directions: 10 20 30 becomes 0F 1F 2F or 11 21 31.
    struct Case {
        bool white;
        float level;
        uint32_t before, after;
    } cases[] = {
        {false, -0.5f, 0xAA102030, 0x00102030}, {false, -1.0f, 0xAA102030, 0x00102030},
        {false, -37.5f, 0x00000000, 0x00000000}, {false, -255.0f, 0x00808080, 0x00808080},
        {false, -1e30f, 0xAA102030, 0x00102030}, {true, -1.0f, 0xAA102030, 0xAA102030},
        {true, -200.0f, 0x00FFFFFF, 0x00FFFFFF}, {true, -1e30f, 0x00000000, 0x00000000},
        {false, 1.0f, 0xAA102030, 0x000F1F2F}, {true, 1.0f, 0xAA102030, 0x00112131},
    };
    for (const Case& c : cases) {
        DemoPtr d;
        COmzLayer* layer = static_cast<COmzLayer*>(c.white ? d->AddLayerWhite() : d->AddLayerBlack());
        auto* level = static_cast<COmzProp<float>*>(layer->GetProperties()[2]);
        level->SetDefaultValue(c.level);
        level->SetAnimable(false);
        OMZ_Surface out(5, 1), back(5, 1);
        for (int i = 0; i < 5; ++i)
            out.pixels[i] = c.before;
        layer->Draw(&out, &back);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(out.pixels[i], c.after) << c.white << " " << c.level << " pixel " << i;
    }

    // Keys 255 at 0, 0 at 4 and 64, 255 at 72: black stays black from beat 4
    // to 64 although the curve dips below 0 there.
    DemoPtr d;
    // The interpolation overshoots between the two keys at 0, because the neighbouring keys at 255
    // bend the curve. That gives negative levels from a document whose keys hold none.
    ASSERT_TRUE(LoadText(d.demo, "<Layers><COmzLayerBlack><Prop4 bAnimable=\"0\" defaultValue=\"fade\"/>"
                                 "<Prop13 bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"0\"><track>"
                                 "<key frame=\"0\" value=\"255\"/><key frame=\"4\" value=\"0\"/>"
                                 "<key frame=\"64\" value=\"0\"/><key frame=\"72\" value=\"255\"/>"
                                 "</track></Prop13></COmzLayerBlack></Layers>"));
    COmzLayer* fade = d->GetLayerByName("fade");
    ASSERT_NE(fade, nullptr);
    auto* level = static_cast<COmzProp<float>*>(fade->GetProperties()[2]);
    bool dipped = false;
    // Half beats are exact in a float, so the loop does reach 64.
    for (float beat = 4.0f; beat <= 64.0f; beat += 0.5f) {
        COmzPropBase::SetFrame(beat);
        // The bound is -1 and not 0, because a level between -1 and 0 is truncated to 0 and would
        // pass without any treatment of negative values.
        dipped |= level->GetValue() <= -1.0f;
        OMZ_Surface out(4, 1), back(4, 1);
        // The alpha bytes are 0 because the black fade clears them even at level 0; with any other
        // alpha, "unchanged" could not be expected.
        const uint32_t before[4] = {0x00000000, 0x00010101, 0x00808080, 0x00FFFFFF};
        std::copy(before, before + 4, out.pixels);
        fade->Draw(&out, &back);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out.pixels[i], before[i]) << "beat " << beat;
    }
    EXPECT_TRUE(dipped) << "the curve no longer dips below 0: the case tests nothing";
}

// Cutting moves an object to the clipboard, which keeps one layer and one resource side by side.
// Pasting before an object puts it in front of that one, pasting before null appends it, and
// either way the clipboard is emptied.
TEST(Demo, CutAndPaste)
{
    DemoPtr d;
    ASSERT_TRUE(LoadText(d.demo, "<Layers><COmzLayerProbe><Prop4 bAnimable=\"0\" defaultValue=\"a\"/></COmzLayerProbe>"
                                 "<COmzLayerProbe><Prop4 bAnimable=\"0\" defaultValue=\"b\"/></COmzLayerProbe>"
                                 "<COmzLayerProbe><Prop4 bAnimable=\"0\" defaultValue=\"c\"/></COmzLayerProbe>"
                                 "</Layers>"));
    COmzModifiable* r1 = d->AddResImage();
    COmzLayer* a = d->GetLayerByName("a");
    COmzLayer* c = d->GetLayerByName("c");

    d->CutModifiable(c);
    EXPECT_EQ(LayerNames(d.demo), (std::vector<std::string>{"a", "b"}));
    d->PasteModifiableBefore(r1); // a resource: the layer stays in the clipboard
    EXPECT_EQ(d->GetLayers().size(), 2u);
    d->PasteModifiableBefore(a);
    EXPECT_EQ(LayerNames(d.demo), (std::vector<std::string>{"c", "a", "b"}));
    d->PasteModifiableBefore(a); // clipboard now empty
    EXPECT_EQ(d->GetLayers().size(), 3u);

    // Neither of these calls may disturb the lists; the two cuts that follow then fill both places
    // of the clipboard.
    d->CutModifiable(d->GetMusic()); // neither a layer nor a resource
    d->CutModifiable(nullptr);
    d->CutModifiable(a);
    d->CutModifiable(r1);
    EXPECT_TRUE(d->GetResources().empty());
    // One paste brings back both the layer and the resource, each at the end of its own list: c,
    // b, a.
    d->PasteModifiableBefore(nullptr);
    EXPECT_EQ(LayerNames(d.demo), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(d->GetResources().size(), 1u);

    // Cutting twice releases the first for good; a cut object survives while
    // someone else holds it.
    COmzLayer* b = d->GetLayerByName("b");
    // The test's own reference. Cutting b hands the demo's reference to the clipboard, and cutting
    // c then drops it from there, so the count of 1 below is the test's and the Release ends b's
    // life.
    b->AddRef();
    d->CutModifiable(b);
    d->CutModifiable(d->GetLayerByName("c"));
    EXPECT_EQ(b->GetRefCount(), 1);
    b->Release();
    d->PasteModifiableBefore(nullptr);
    EXPECT_EQ(LayerNames(d.demo), (std::vector<std::string>{"a", "c"}));
}

// A drag keeps the distance between the pointer and the centre. Grabbed at (110, 50) with the
// centre at (100, 40), the distance is (10, 10), so moving to (130, 90) puts the centre at (120,
// 80).
TEST(Demo, CentreMarksAndDrag)
{
    DemoPtr d;
    ASSERT_TRUE(LoadText(d.demo, "<Layers><COmzLayerProbe/></Layers>"));
    auto* p = static_cast<COmzLayerProbe*>(d->GetLayers().front());
    p->m_pCenterX->SetAnimable(false);
    p->m_pCenterY->SetAnimable(false);
    p->BeginDrag(110, 50);
    p->Drag(130, 90, 0x7);
    EXPECT_EQ(p->m_pCenterX->GetValue(), 120.0f);
    EXPECT_EQ(p->m_pCenterY->GetValue(), 80.0f);

    auto yellowCount = [](const OMZ_Surface& s) {
        int n = 0;
        for (int i = 0; i < s.PixelCount(); ++i)
            n += s.pixels[i] == 0xffff00;
        return n;
    };
    OMZ_Surface target(512, 256);
    target.Clear();
    p->DrawEditMarks(&target);
    // The cross is red at the centre itself: row 80 times the width of 512, plus column 120.
    EXPECT_EQ(target.pixels[80 * 512 + 120], 0xff0000u);
    EXPECT_EQ(yellowCount(target), 0);

    // "Center X" keyed at 10 and 20: ten yellow segments from x = 0 to 100.
    p->m_pCenterX->SetAnimable(true);
    p->m_pCenterY->SetAnimable(true);
    p->m_pCenterX->AddKey(10, OMZ_FloatToWord(0.0f));
    p->m_pCenterX->AddKey(20, OMZ_FloatToWord(100.0f));
    // A single key holds the centre at row 200, so the path is a straight horizontal line. Its ten
    // segments share their end points, which makes x = 0 to 100 inclusive, 101 yellow pixels and
    // not 110.
    p->m_pCenterY->AddKey(0, OMZ_FloatToWord(200.0f));
    target.Clear();
    p->DrawEditMarks(&target);
    EXPECT_EQ(yellowCount(target), 101);
    // Only "Center Y" keyed: just the cross.
    p->m_pCenterX->DeleteKeys(0, 100);
    p->m_pCenterY->AddKey(30, OMZ_FloatToWord(10.0f));
    target.Clear();
    p->DrawEditMarks(&target);
    EXPECT_EQ(yellowCount(target), 0);
}

// Reading back what was written must lose nothing: keys, a name with markup characters, quotes and
// a letter outside ASCII, and a file name. Comparing two saved texts covers every property the
// writer puts out, without listing them.
TEST(Demo, SaveLoadSaveGivesTheSameText)
{
    DemoPtr d;
    COmzModifiable* white = d->AddLayerWhite();
    auto* level = static_cast<COmzProp<float>*>(white->GetProperties()[2]);
    level->AddKey(0, OMZ_FloatToWord(0.0f));
    level->AddKey(16, OMZ_FloatToWord(255.0f));
    d->AddLayerBlack()->SetName("fade <&> \"é\"");
    static_cast<COmzResPicture*>(d->AddResImage())->GetFilenameProperty()->SetValue("pictures/sky.jpg");
    std::string first;
    ASSERT_TRUE(d->Save(first));
    // The name is taken from the layer, since its number depends on how many white layers the
    // process has made before.
    EXPECT_NE(first.find("    <COmzLayerWhite>\n"
                         "      <Prop4 bAnimable=\"0\" defaultValue=\"" + white->GetName() + "\"/>\n"
                         "      <Prop1 defaultValue=\"1\" bAnimable=\"0\"/>\n"
                         "      <Prop12 bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"128\">\n"
                         "        <track>\n"
                         "          <key frame=\"0\" value=\"0\"/>\n"
                         "          <key frame=\"16\" value=\"255\"/>\n"
                         "        </track>\n"
                         "      </Prop12>\n"
                         "    </COmzLayerWhite>\n"),
              std::string::npos)
        << first;

    DemoPtr e;
    ASSERT_TRUE(e->LoadFromText(first, "first"));
    std::string second;
    ASSERT_TRUE(e->Save(second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(LayerNames(e.demo), LayerNames(d.demo));
    EXPECT_EQ(ResourceNames(e.demo), ResourceNames(d.demo));

    // Copies go the same way and share nothing.
    COmzDemo copy(*d.demo);
    std::string third;
    copy.Save(third);
    EXPECT_EQ(first, third);
    // The copy has layer objects of its own, and each layer points back to its demo. That pointer
    // must lead to the copy, or the copied layer would refer to a demo that may be destroyed
    // before it.
    EXPECT_NE(copy.GetLayers().front(), d->GetLayers().front());
    EXPECT_EQ(copy.GetLayers().front()->GetDemo(), &copy);
}

// A load that fails must leave the demo as it was, so the layer named "kept" has to survive each
// case. Refused are text that does not parse, a missing root, and a version that is absent or does
// not read as a positive number.
TEST(Demo, RejectedFilesChangeNothing)
{
    DemoPtr d;
    d->AddLayerWhite()->SetName("kept");
    const std::string dir = omztest::ScratchDir();
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"broken.xml", "<OmzDemo version=\"1\"><Layers>"},
        {"noroot.xml", "<Other version=\"1\"><Layers/></Other>"},
        {"v0.xml", "<OmzDemo version=\"0\"><Layers/></OmzDemo>"},
        {"vneg.xml", "<OmzDemo version=\"-1\"><Layers/></OmzDemo>"},
        {"vabc.xml", "<OmzDemo version=\"abc\"><Layers/></OmzDemo>"},
        {"novers.xml", "<OmzDemo><Layers/></OmzDemo>"},
        {"empty.xml", ""},
        {"entity.xml", "<!DOCTYPE d [<!ENTITY e SYSTEM \"/etc/passwd\">]><OmzDemo version=\"x\">&e;</OmzDemo>"},
    };
    for (const Case& c : cases) {
        omztest::WriteText(dir + "/" + c.name, c.text);
        // Started after the file is written, so that it holds what Load prints and nothing else.
        // Google Test allows one capture at a time, so each must be fetched before the next
        // begins.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(d->Load(dir + "/" + c.name)) << c.name;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(c.name), std::string::npos) << printed;
        // Exactly one line per failure, and the check above wants the file's name in it.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_EQ(LayerNames(d.demo), std::vector<std::string>{"kept"}) << c.name;
        if (std::string(c.name) == "broken.xml") {
            EXPECT_NE(printed.find("line 1, column"), std::string::npos) << printed;
        }
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(d->Load(dir + "/missing.xml"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("missing.xml"), std::string::npos);
}

// A known class in the wrong list is skipped just like an unknown one: the image under Layers and
// the white layer under Resources do not appear, and neither do loose text and comments.
TEST(Demo, ReaderSkipsWhatItDoesNotKnow)
{
    DemoPtr d;
    ASSERT_TRUE(LoadText(d.demo, "<Layers><COmzResImage/><COmzLayerWhite/><Unknown/>text<!-- c --></Layers>"
                                 "<Resources><COmzLayerWhite/><COmzResVideo/></Resources><Other/>"));
    ASSERT_EQ(d->GetLayers().size(), 1u);
    // The name a layer has when the document gives none. The reader does not number layers as the
    // factory does.
    EXPECT_EQ(d->GetLayers().front()->GetName(), "Mon nom");
    EXPECT_EQ(d->GetLayers().front()->GetClass(), "COmzLayerWhite");
    ASSERT_EQ(d->GetResources().size(), 1u);
    EXPECT_EQ(d->GetResources().front()->GetClass(), "COmzResVideo");
    // The root may sit at any depth; a second load replaces the lists.
    ASSERT_TRUE(d->LoadFromText("<wrap><OmzDemo version=\"7\"><Layers><COmzLayerBlack/></Layers></OmzDemo></wrap>",
                                "nested"));
    // One layer, not two: the earlier list is gone, and so are the resources, which this document
    // does not mention. Its version 7 shows that numbers above 1 are accepted.
    ASSERT_EQ(d->GetLayers().size(), 1u);
    EXPECT_EQ(d->GetLayers().front()->GetClass(), "COmzLayerBlack");
    EXPECT_TRUE(d->GetResources().empty());
}

// Unknown elements are kept as text and tied to their place, so saving a document made by
// something else does not strip it. This holds at each level: in the root, in both lists, in a
// layer and inside a known property.
TEST(Demo, ElementsTheReaderDoesNotKnowAreWrittenBackWhereTheyWere)
{
    const std::string first = "<Intro at=\"0\"/>";
    const std::string cues = "<Cues><cue beat=\"16\">drop &amp; go</cue></Cues>";
    const std::string foo = "<COmzLayerFoo speed=\"3\"><Prop4 bAnimable=\"0\" defaultValue=\"x\"/></COmzLayerFoo>";
    const std::string bar = "<COmzResBar/>";
    const std::string prop = "<Prop77 mode=\"a\"><track><key frame=\"1\" value=\"2\"/></track></Prop77>";
    // In a known property: an attribute and an element it does not read.
    const std::string level = "<Prop12 bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"7\" curve=\"ease\">"
                              "<track><key frame=\"0\" value=\"1\"/></track><hint>soft</hint></Prop12>";
    DemoPtr d;
    ASSERT_TRUE(LoadText(d.demo, first + "<Resources><COmzResImage/>" + bar + "</Resources><Layers><COmzLayerWhite>" +
                                     level + prop + "</COmzLayerWhite>" + foo + "<COmzLayerBlack/></Layers>" +
                                     cues));
    ASSERT_EQ(d->GetLayers().size(), 2u);
    ASSERT_EQ(d->GetLayers().front()->GetUnknownElements(), std::vector<std::string>{prop});
    std::string text;
    ASSERT_TRUE(d->Save(text));
    // Saving indents the text, so the indentation is taken out before searching for the one-line
    // originals.
    const std::string flat = omztest::Unindented(text);
    for (const std::string& element : {first, cues, foo, bar, prop, level})
        EXPECT_NE(flat.find(element), std::string::npos) << element << "\n" << text;
    // The input has no music element; what stood before the first section is written ahead of it
    // all the same.
    EXPECT_LT(flat.find(first), flat.find("<music>"));
    EXPECT_LT(flat.find("</COmzResImage>"), flat.find(bar));
    EXPECT_LT(flat.find(bar), flat.find("</Resources>"));
    EXPECT_LT(flat.find(prop), flat.find("</COmzLayerWhite>"));
    EXPECT_LT(flat.find("</COmzLayerWhite>"), flat.find(foo));
    EXPECT_LT(flat.find(foo), flat.find("<COmzLayerBlack>"));
    EXPECT_LT(flat.find("</Layers>"), flat.find(cues));

    // Saved and read again, and through a copy: the same text.
    DemoPtr e;
    ASSERT_TRUE(e->LoadFromText(text, "again"));
    std::string again;
    ASSERT_TRUE(e->Save(again));
    EXPECT_EQ(again, text);
    COmzDemo copy(*d.demo);
    ASSERT_TRUE(copy.Save(again));
    EXPECT_EQ(again, text);

    // The layer it stood before is cut: it stands before the next one.
    COmzLayer* black = d->GetLayers().back();
    // The unknown element stood between the white and the black layer. Cutting the black one must
    // not take it along to the clipboard.
    d->CutModifiable(black);
    ASSERT_TRUE(d->Save(text));
    EXPECT_NE(omztest::Unindented(text).find("</COmzLayerWhite>" + foo + "</Layers>"), std::string::npos) << text;
    d->PasteModifiableBefore(nullptr); // at the end, after what was last
    ASSERT_TRUE(d->Save(text));
    EXPECT_NE(omztest::Unindented(text).find("</COmzLayerBlack>" + foo + "</Layers>"), std::string::npos) << text;
}

// Documents are written one element per line, indented; those of the
// earlier one-line writer read as the same demo.
TEST(Demo, TheIndentedTextIsStableAndTheOneLineFormReadsTheSame)
{
    const std::string bundled = omztest::ReadText(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml");
    const std::string oneLine = omztest::ReadText(std::string(OMZ_SOURCE_DIR) + "/tests/data/demo_one_line.xml");
    // Makes sure the sample really is in the one-line form; reformatted, it would no longer test
    // that case.
    ASSERT_EQ(std::count(oneLine.begin(), oneLine.end(), '\n'), 0);
    std::string fromOneLine, fromBundled, again;
    DemoPtr a, b, c;
    ASSERT_TRUE(a->LoadFromText(oneLine, "one line"));
    ASSERT_TRUE(a->Save(fromOneLine));
    ASSERT_TRUE(b->LoadFromText(bundled, "bundled"));
    ASSERT_TRUE(b->Save(fromBundled));
    // The bundled document must match the writer's output byte for byte, so after editing it by
    // hand it has to be in exactly this layout.
    EXPECT_EQ(fromOneLine, bundled);
    EXPECT_EQ(fromBundled, bundled);
    ASSERT_TRUE(c->LoadFromText(fromBundled, "again"));
    ASSERT_TRUE(c->Save(again));
    EXPECT_EQ(again, bundled);

    // One element per line, two spaces a level, a final newline.
    ASSERT_FALSE(bundled.empty());
    EXPECT_EQ(bundled.back(), '\n');
    int depth = 0;
    size_t start = 0;
    // `start` moves past the line break before the next search uses it. A text without a final
    // newline would leave its last line unchecked, hence the check above.
    for (size_t end = bundled.find('\n'); end != std::string::npos; start = end + 1, end = bundled.find('\n', start)) {
        const std::string line = bundled.substr(start, end - start);
        // Closing means that the first tag on the line begins with "</".
        const bool closing = line.find("</") != std::string::npos && line.find("</") == line.find('<');
        // Lowered before the indentation is checked and raised after it, so a closing tag lines up
        // with its opening one. <music> stands at depth 1 with two spaces, its properties at depth
        // 2 with four, and </music> drops back to two.
        depth -= closing ? 1 : 0;
        ASSERT_EQ(line.find_first_not_of(' '), size_t(2 * depth)) << line;
        ASSERT_EQ(std::count(line.begin(), line.end(), '<'), 1) << line;
        ASSERT_EQ(line.back(), '>') << line;
        // The condition is everything before the question mark: an opening tag that does not close
        // itself. The checks above guarantee at least "<" and ">", so taking the last two
        // characters stays in range.
        depth += !closing && line.substr(line.size() - 2) != "/>" ? 1 : 0;
    }
    EXPECT_EQ(depth, 0);
}

// The picture is brought up to date by DrawFrame, not by setting the name, so each change below is
// followed by a frame before the surface is looked at.
TEST(Demo, PictureResourceFollowsItsFilename)
{
    OMZ_Sniffer::Open("");
    const std::string path = omztest::ScratchPath("pic.bmp");
    omztest::WriteFile(path, omztest::MakeBmp(4, 2, std::vector<uint32_t>(8, 0x123456)));
    DemoPtr d;
    auto* image = static_cast<COmzResPicture*>(d->AddResImage());
    d->DrawFrame(0);
    EXPECT_EQ(image->GetSurface(), nullptr);
    image->GetFilenameProperty()->SetValue(path);
    d->DrawFrame(1);
    OMZ_Surface* picture = image->GetSurface();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels[0], 0x123456u);
    // Surfaces are counted: when the name changes the resource gives up its own reference, and the
    // pixels stay readable through this one until the Release below.
    picture->AddRef(); // a layer holding its own reference
    d->DrawFrame(2);
    // The same pointer: an unchanged name does not load the file again.
    EXPECT_EQ(image->GetSurface(), picture);
    image->GetFilenameProperty()->SetValue("");
    d->DrawFrame(3);
    EXPECT_EQ(image->GetSurface(), nullptr);
    EXPECT_EQ(picture->pixels[0], 0x123456u);
    picture->Release();

    image->GetFilenameProperty()->SetValue(omztest::ScratchPath("missing.bmp"));
    d->DrawFrame(4);
    EXPECT_EQ(image->GetSurface(), nullptr);
    // The file now exists under the name that failed, which shows that a failed load is remembered
    // along with the name.
    omztest::WriteFile(omztest::ScratchPath("missing.bmp"), omztest::MakeBmp(4, 2, std::vector<uint32_t>(8, 1)));
    d->DrawFrame(5); // not retried until the name changes
    EXPECT_EQ(image->GetSurface(), nullptr);
}

} // namespace
