// Property and object elements of demo documents: what Save writes, what
// Load reads, and that a save/load round trip keeps everything.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <vector>

#include "OmzKernel.h"
#include "support/PropertyXml.h"

// An object with one property of each kind, an Alpha for element names
// without a number, and a second "Zoom" sharing its identifier.
class COmzXmlProbe : public COmzModifiable {
public:
    // The calls below fix the list order that the tests count on. The base class puts its name
    // property (Prop4) first, so m_pVisible has index 1, m_pLevel 2, m_pBpm 3, m_pFile 4, m_pAlpha
    // 5 and m_pZoom 6. Adding or moving a property changes the expected text and the index checks
    // of the round trip.
    explicit COmzXmlProbe(bool secondZoom = true)
    {
        m_pVisible = Own(new COmzPropBool(this, PROP_VISIBLE));
        m_pVisible->SetDefaultValue(true);
        m_pVisible->SetAnimable(false);
        m_pLevel = Own(new COmzProp<float>(this, PROP_WHITE_LEVEL));
        m_pLevel->SetDefaultValue(128.0f);
        m_pBpm = Own(new COmzProp<int>(this, PROP_MUSIC_BPM));
        m_pBpm->SetDefaultValue(138);
        m_pBpm->SetAnimable(false);
        m_pBpm->SetInterpolate(false);
        m_pFile = Own(new COmzPropString(this, PROP_FILENAME));
        m_pAlpha = Own(new COmzProp<float>(this, PROP_ALPHA));
        m_pZoom = Own(new COmzProp<float>(this, PROP_ZOOM));
        m_pZoom->SetDefaultValue(1.0f);
        // Stays null when secondZoom is false, so tests that build the probe that way must not
        // touch it.
        m_pZoom2 = nullptr;
        if (secondZoom) {
            m_pZoom2 = Own(new COmzProp<float>(this, PROP_ZOOM));
            m_pZoom2->SetDefaultValue(2.0f);
        }
    }
    ~COmzXmlProbe() override
    {
        // Gives back the reference Own took for each property. The name property comes from the
        // base class and is not in m_owned, so it is left alone here.
        for (COmzPropBase* p : m_owned)
            p->Release();
    }

    // Typed views of the properties for the tests. The references are held through m_owned, so
    // these pointers are good for as long as the probe lives.
    COmzPropBool* m_pVisible;
    COmzProp<float>* m_pLevel;
    COmzProp<int>* m_pBpm;
    COmzPropString* m_pFile;
    COmzProp<float>* m_pAlpha;
    COmzProp<float>* m_pZoom;
    COmzProp<float>* m_pZoom2;

private:
    // Returns the concrete type, so one call can create a property, take a reference, list it and
    // set the typed member. The order of the AppendProperty calls is the order in which Save
    // writes the elements.
    template <class T> T* Own(T* p)
    {
        p->AddRef();
        m_owned.push_back(p);
        AppendProperty(p);
        return p;
    }
    std::vector<COmzPropBase*> m_owned;
};

namespace {

using omztest::LoadText;
using omztest::SaveText;

// The root element is named after the object's class, filled by Save and then attached to the
// document. Loading does not depend on that name: other tests load from a root called "o".
std::string SaveObject(const COmzModifiable& m)
{
    OMZ_XmlDocument doc;
    OMZ_XmlElement e = doc.CreateElement(m.GetClass().c_str());
    m.Save(doc, e);
    doc.AppendChild(e);
    return doc.GetXml();
}

void LoadObject(COmzModifiable& m, const std::string& xml)
{
    OMZ_XmlDocument doc;
    // ASSERT_TRUE leaves just this helper, which is why it returns void. After text that does not
    // parse, the calling test is marked failed but runs on with an object that was not loaded.
    ASSERT_TRUE(doc.LoadXml(xml)) << xml;
    m.Load(doc.GetDocumentElement());
}

// Copies the keys in track order without sorting. Values stay raw 32-bit words, so comparisons are
// bit for bit: 0.0f and -0.0f count as different, and the words of any property kind can be
// compared.
std::vector<std::pair<int, uint32_t>> Keys(const COmzPropBase& p)
{
    std::vector<std::pair<int, uint32_t>> keys;
    for (const COmzKey& k : p.GetTrack())
        keys.emplace_back(k.m_iFrame, k.m_ulValue);
    return keys;
}

// ---- Writing --------------------------------------------------------------

TEST(PropXml, FloatWritesFlagsDefaultAndTrack)
{
    // The owner is null: a property can be saved and loaded on its own, without an object around
    // it.
    COmzProp<float> p(nullptr, PROP_WHITE_LEVEL);
    p.SetDefaultValue(128.0f);
    // An animable property writes its track element even when it holds no key.
    EXPECT_EQ(SaveText(p), "<P bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"128\"><track/></P>");
    // Keys are added as 16, 0, 8 and must come out as 0, 8, 16, because AddKey puts each one at
    // its place by frame.
    p.AddKey(16, OMZ_FloatToWord(255.0f));
    p.AddKey(0, OMZ_FloatToWord(0.0f));
    p.AddKey(8, OMZ_FloatToWord(0.1f));
    EXPECT_EQ(SaveText(p), "<P bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"128\"><track>"
                           "<key frame=\"0\" value=\"0\"/><key frame=\"8\" value=\"0.1\"/>"
                           "<key frame=\"16\" value=\"255\"/></track></P>");
    // With the animable flag off the track element is left out altogether, although three keys
    // were added above.
    p.SetAnimable(false);
    p.SetInterpolate(false);
    EXPECT_EQ(SaveText(p), "<P bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"128\"/>");
}

TEST(PropXml, IntBoolAndStringWriting)
{
    COmzProp<int> i(nullptr, PROP_MUSIC_BPM);
    i.SetDefaultValue(-138);
    // Negative frames are legal, and INT_MIN checks that the smallest value is written with its
    // sign and all its digits.
    i.AddKey(-5, OMZ_IntToWord(INT_MIN));
    EXPECT_EQ(SaveText(i), "<P bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"-138\"><track>"
                           "<key frame=\"-5\" value=\"-2147483648\"/></track></P>");

    COmzPropBool b(nullptr, PROP_VISIBLE);
    b.SetDefaultValue(true);
    b.AddKey(0, 0x100); // lowest byte 0: false
    // The low byte is 2, not 0, so the key counts as true and is written as "1", not as the stored
    // number.
    b.AddKey(4, 0x2);
    // The bool kind puts defaultValue before bAnimable and writes no bInterpolate. The comparison
    // is on exact text, so attribute order matters.
    EXPECT_EQ(SaveText(b), "<P defaultValue=\"1\" bAnimable=\"1\"><track>"
                           "<key frame=\"0\" value=\"0\"/><key frame=\"4\" value=\"1\"/></track></P>");
    b.SetAnimable(false);
    EXPECT_EQ(SaveText(b), "<P defaultValue=\"1\" bAnimable=\"0\"/>");

    COmzPropString s(nullptr, PROP_NAME);
    // In an attribute value "&" and "<" have to be escaped; ">" may stand as it is, and the
    // expected text keeps it.
    s.SetValue("White 1 & <co>");
    EXPECT_EQ(SaveText(s), "<P bAnimable=\"0\" defaultValue=\"White 1 &amp; &lt;co>\"/>");
}

TEST(PropXml, ObjectWritesOneElementPerPropertyInListOrder)
{
    COmzModifiable m;
    // A plain object already owns one property, its name, which is saved as Prop4.
    m.SetName("White 1");
    EXPECT_EQ(SaveObject(m), "<COmzModifiable><Prop4 bAnimable=\"0\" defaultValue=\"White 1\"/></COmzModifiable>");

    COmzXmlProbe probe;
    probe.m_pLevel->AddKey(0, OMZ_FloatToWord(0.0f));
    probe.m_pLevel->AddKey(16, OMZ_FloatToWord(255.0f));
    // The name was not set on this probe, so the text shows the initial "Mon nom". Both Prop9
    // elements are written, one for each property with that identifier.
    EXPECT_EQ(SaveObject(probe),
              "<COmzXmlProbe>"
              "<Prop4 bAnimable=\"0\" defaultValue=\"Mon nom\"/>"
              "<Prop1 defaultValue=\"1\" bAnimable=\"0\"/>"
              "<Prop12 bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"128\"><track>"
              "<key frame=\"0\" value=\"0\"/><key frame=\"16\" value=\"255\"/></track></Prop12>"
              "<Prop15 bAnimable=\"0\" bInterpolate=\"0\" defaultValue=\"138\"/>"
              "<Prop5 bAnimable=\"0\" defaultValue=\"\"/>"
              "<Prop0 bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"0\"><track/></Prop0>"
              "<Prop9 bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"1\"><track/></Prop9>"
              "<Prop9 bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"2\"><track/></Prop9>"
              "</COmzXmlProbe>");
}

// ---- Reading --------------------------------------------------------------

TEST(PropXml, FloatAndIntReadingRules)
{
    COmzProp<float> f(nullptr, PROP_ZOOM);
    // Numbers are read as far as they make sense: leading blanks are skipped and trailing letters
    // dropped, so " 12.5xyz" gives 12.5 and "12abc" gives 12. Children of the track count as keys
    // whatever their element name.
    LoadText(f, "<P bAnimable=\"true\" bInterpolate=\"1\" defaultValue=\" 12.5xyz\">"
                "<track><key frame=\"12abc\" value=\"-0.25\"/><anything frame=\"3\" value=\"1e2\"/></track></P>");
    EXPECT_FALSE(f.GetAnimable()); // only "1" is true
    EXPECT_TRUE(f.GetInterpolate());
    EXPECT_EQ(f.GetDefaultValue(), 12.5f);
    EXPECT_EQ(Keys(f), (std::vector<std::pair<int, uint32_t>>{{12, OMZ_FloatToWord(-0.25f)},
                                                               {3, OMZ_FloatToWord(100.0f)}}));

    COmzProp<int> i(nullptr, PROP_LEVEL);
    // Integers are read as decimals and cut toward zero, so 7.9 gives 7 and -7.9 gives -7. 1e20
    // does not fit and is held at INT_MAX.
    LoadText(i, "<P bAnimable=\"1\" bInterpolate=\"0\" defaultValue=\"7.9\">"
                "<track><key frame=\"1\" value=\"-7.9\"/><key frame=\"2\" value=\"1e20\"/></track></P>");
    EXPECT_EQ(i.GetDefaultValue(), 7);
    EXPECT_FALSE(i.GetInterpolate());
    EXPECT_EQ(Keys(i), (std::vector<std::pair<int, uint32_t>>{{1, OMZ_IntToWord(-7)}, {2, OMZ_IntToWord(INT_MAX)}}));
}

TEST(PropXml, BoolAndStringReadingRules)
{
    COmzPropBool b(nullptr, PROP_VISIBLE);
    // Set to false first, so that the "1" in the text would show if it were read.
    b.SetInterpolate(false);
    LoadText(b, "<P defaultValue=\"1\" bAnimable=\"1\" bInterpolate=\"1\">"
                "<track><key frame=\"0\" value=\"1\"/><key frame=\"5\" value=\"2\"/></track></P>");
    EXPECT_TRUE(b.GetDefaultValue());
    EXPECT_TRUE(b.GetAnimable());
    EXPECT_FALSE(b.GetInterpolate()); // the bool kind never reads it
    // In text just "1" means true, so a key value of "2" is read as 0. This differs from a stored
    // word of 2, which is written as true.
    EXPECT_EQ(Keys(b), (std::vector<std::pair<int, uint32_t>>{{0, 1u}, {5, 0u}}));

    COmzPropString s(nullptr, PROP_NAME);
    LoadText(s, "<P bAnimable=\"1\" defaultValue=\"a &amp; b\"><track><key frame=\"1\" value=\"1\"/></track></P>");
    EXPECT_EQ(s.GetValue(), "a & b");
    EXPECT_TRUE(s.GetAnimable());
    EXPECT_TRUE(s.GetTrack().empty()); // text has no keys
}

TEST(PropXml, KeysAreAppendedInFileOrder)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    // This key is there before the load and must survive it: loading adds to the track and does
    // not clear it. Keys from both track elements below are taken.
    p.AddKey(7, OMZ_FloatToWord(70.0f));
    LoadText(p, "<P><track><key frame=\"10\" value=\"1\"/><key frame=\"5\" value=\"2\"/></track>"
                "<track><key frame=\"5\" value=\"3\"/></track></P>");
    EXPECT_EQ(Keys(p), (std::vector<std::pair<int, uint32_t>>{{7, OMZ_FloatToWord(70.0f)},
                                                               {10, OMZ_FloatToWord(1.0f)},
                                                               {5, OMZ_FloatToWord(2.0f)},
                                                               {5, OMZ_FloatToWord(3.0f)}}));
    // The walk runs in track order: first key at or past the frame.
    EXPECT_EQ(p.GetValueAt(6.0f), 70.0f);
    EXPECT_NEAR(p.GetValueAt(9.0f), 24.0f, 1e-5f); // first segment 7-10, linear: 70 + (1 - 70) * 2/3
    // Frame 11 lies past every key, so the walk runs off the end and gives the last key in the
    // list, which is (5, 3), and not the key with the highest frame.
    EXPECT_EQ(p.GetValueAt(11.0f), 3.0f);
    // An edit after such a load follows the same walk and keeps every key.
    p.AddKey(8, OMZ_FloatToWord(8.0f));
    // Four keys plus the new one. The two keys at frame 5 both stay, so the edit neither sorts the
    // track nor merges duplicates.
    EXPECT_EQ(p.GetTrack().size(), 5u);
    // The first key past frame 8 is the one at 10, at index 1, so the new key is put there, right
    // after the key at 7.
    EXPECT_EQ(p.GetTrack()[1].m_iFrame, 8);
}

TEST(PropXml, SetValueReplacesTheKeyAtItsFrameInATrackLoadedOutOfOrder)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    LoadText(p, "<P bAnimable=\"1\"><track><key frame=\"10\" value=\"1\"/><key frame=\"5\" value=\"2\"/></track></P>");
    // The current frame is static and shared by all properties. SetValue on an animable property
    // edits the key at that frame, so it has to be set first.
    COmzPropBase::SetFrame(5.0f);
    // The key at 10 comes first and is already past 5, yet the key at 5 behind it must be found
    // and replaced, not joined by a second one.
    p.SetValue(99.0f);
    EXPECT_EQ(Keys(p), (std::vector<std::pair<int, uint32_t>>{{10, OMZ_FloatToWord(1.0f)}, {5, OMZ_FloatToWord(99.0f)}}));
    // Without a key at the frame, the key goes before the first later one.
    COmzPropBase::SetFrame(7.0f);
    p.SetValue(3.0f);
    EXPECT_EQ(Keys(p), (std::vector<std::pair<int, uint32_t>>{
                           {7, OMZ_FloatToWord(3.0f)}, {10, OMZ_FloatToWord(1.0f)}, {5, OMZ_FloatToWord(99.0f)}}));
    // Puts the shared frame back, or tests that run later in this process would start at frame 7.
    COmzPropBase::SetFrame(0.0f);
}

TEST(PropXml, MissingAttributesKeepConstructorValues)
{
    COmzProp<float> f(nullptr, PROP_ZOOM);
    f.SetDefaultValue(3.0f);
    f.SetInterpolate(false);
    LoadText(f, "<P><track><key value=\"1\"/><key frame=\"2\"/><key frame=\"4\" value=\"9\"/></track></P>");
    EXPECT_EQ(f.GetDefaultValue(), 3.0f);
    EXPECT_TRUE(f.GetAnimable());
    EXPECT_FALSE(f.GetInterpolate());
    // Keys lacking their frame or value are skipped.
    EXPECT_EQ(Keys(f), (std::vector<std::pair<int, uint32_t>>{{4, OMZ_FloatToWord(9.0f)}}));

    COmzPropString s(nullptr, PROP_NAME);
    s.SetValue("kept");
    // A missing defaultValue leaves the text as it was; it does not empty it.
    LoadText(s, "<P bAnimable=\"0\"/>");
    EXPECT_EQ(s.GetValue(), "kept");
    COmzPropBool b(nullptr, PROP_VISIBLE);
    b.SetDefaultValue(true);
    LoadText(b, "<P/>");
    EXPECT_TRUE(b.GetDefaultValue());
}

TEST(PropXml, ObjectLoadMatchesChildrenByIdentifier)
{
    COmzXmlProbe probe;
    // Text, comments and Prop99, which no property answers to, are passed over. A name without a
    // number means identifier 0, so "Item" sets Alpha to 0.75 and "Prop" then sets it to 0.5.
    LoadObject(probe, "<o>some text<Prop9 defaultValue=\"4.5\"/><!-- note --><Prop4 defaultValue=\"White 1\"/>"
                      "<Prop99 defaultValue=\"1\"/><Item defaultValue=\"0.75\"/><Prop defaultValue=\"0.5\"/></o>");
    EXPECT_EQ(probe.GetName(), "White 1");
    EXPECT_EQ(probe.m_pZoom->GetDefaultValue(), 4.5f);
    EXPECT_EQ(probe.m_pAlpha->GetDefaultValue(), 0.5f); // "Item", then "Prop": identifier 0
    // Properties without an element in the text keep the values they had.
    EXPECT_EQ(probe.m_pLevel->GetDefaultValue(), 128.0f);
    EXPECT_TRUE(probe.m_pVisible->GetDefaultValue());
}

TEST(PropXml, SharedIdentifierLoadsIntoTheFirstProperty)
{
    COmzXmlProbe probe;
    // Both elements go to the first property with identifier 9. The later default replaces the
    // earlier one, 5 then 6, while the keys add up to two.
    LoadObject(probe, "<o><Prop9 defaultValue=\"5\"><track><key frame=\"0\" value=\"1\"/></track></Prop9>"
                      "<Prop9 defaultValue=\"6\"><track><key frame=\"1\" value=\"2\"/></track></Prop9></o>");
    EXPECT_EQ(probe.m_pZoom->GetDefaultValue(), 6.0f);
    EXPECT_EQ(probe.m_pZoom->GetTrack().size(), 2u);
    EXPECT_EQ(probe.m_pZoom2->GetDefaultValue(), 2.0f);
    EXPECT_TRUE(probe.m_pZoom2->GetTrack().empty());
}

// ---- Round trip -------------------------------------------------------------

TEST(PropXml, SavedObjectLoadsBackUnchanged)
{
    // Built without the second Zoom: its element would load into the first one, and the round trip
    // could not match.
    COmzXmlProbe saved(false);
    // The newline matters too: a raw one in an attribute is turned into a space by an XML parser,
    // so it has to be written as a character reference to come back.
    saved.SetName("Sprite \"1\" <&>\n");
    saved.m_pVisible->SetAnimable(true);
    saved.m_pVisible->SetDefaultValue(false);
    saved.m_pVisible->AddKey(3, 1);
    saved.m_pVisible->AddKey(9, 0);
    saved.m_pLevel->SetInterpolate(false);
    saved.m_pLevel->SetDefaultValue(0.1f);
    // Values that seven significant digits hold come back exactly; the
    // others come back as the float nearest their seven-digit text.
    const float awkward[] = {0.0f, -0.0f, 0.1f, 1.0f / 3.0f, FLT_MAX, -FLT_MIN, FLT_TRUE_MIN, 16777216.0f, 1e-20f};
    // The level keys expected after loading: each value is formatted and parsed again here, so the
    // test asks for no more digits than the text carries.
    std::vector<std::pair<int, uint32_t>> levelKeysRead;
    int frame = -4;
    for (float v : awkward) {
        levelKeysRead.emplace_back(frame * 10, OMZ_FloatToWord(std::strtof(OMZ_XmlFormatFloat(v).c_str(), nullptr)));
        // Frames run from -40 to 40 in steps of 10. The increment sits in this second use, so both
        // lines of the loop see the same frame.
        saved.m_pLevel->AddKey(frame++ * 10, OMZ_FloatToWord(v));
    }
    saved.m_pBpm->SetAnimable(true);
    saved.m_pBpm->SetDefaultValue(INT_MIN);
    saved.m_pBpm->AddKey(INT_MIN, OMZ_IntToWord(INT_MAX));
    saved.m_pBpm->AddKey(INT_MAX, OMZ_IntToWord(-1));
    saved.m_pFile->SetValue("data/0.jpg");
    saved.m_pFile->SetAnimable(true);
    saved.m_pZoom->SetAnimable(false);
    saved.m_pZoom->SetDefaultValue(1.25f);

    COmzXmlProbe loaded(false);
    LoadObject(loaded, SaveObject(saved));
    // Fatal on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(loaded.GetProperties().size(), saved.GetProperties().size());
    EXPECT_EQ(loaded.GetName(), saved.GetName());
    EXPECT_EQ(loaded.m_pFile->GetValue(), "data/0.jpg");
    EXPECT_EQ(loaded.m_pVisible->GetDefaultValue(), false);
    EXPECT_EQ(loaded.m_pLevel->GetDefaultValue(), 0.1f);
    EXPECT_EQ(loaded.m_pBpm->GetDefaultValue(), INT_MIN);
    EXPECT_EQ(loaded.m_pZoom->GetDefaultValue(), 1.25f);
    for (size_t k = 0; k < saved.GetProperties().size(); ++k) {
        const COmzPropBase* a = saved.GetProperties()[k];
        const COmzPropBase* b = loaded.GetProperties()[k];
        EXPECT_EQ(a->GetAnimable(), b->GetAnimable()) << k;
        if (k != 1 && k != 4) { // the bool and text kinds do not store the interpolate flag
            EXPECT_EQ(a->GetInterpolate(), b->GetInterpolate()) << k;
        }
        // Level keys are compared with their values after the trip through text; the keys of the
        // other properties must match bit for bit.
        EXPECT_EQ(b == loaded.m_pLevel ? levelKeysRead : Keys(*a), Keys(*b)) << k;
    }
    // Same text when saved again.
    EXPECT_EQ(SaveObject(loaded), SaveObject(saved));
}

} // namespace
