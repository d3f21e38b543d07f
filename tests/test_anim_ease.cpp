// Keys with an ease of their own: evaluation against the formulas in double,
// the document's "ease" attribute, and keys without one left as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OmzKernel.h"
#include "support/PropertyXml.h"

namespace {

// An object holding one float and one int property.
class EaseProbe : public COmzModifiable {
public:
    EaseProbe()
    {
        level = new COmzProp<float>(this, PROP_WHITE_LEVEL);
        level->AddRef();
        AppendProperty(level);
        count = new COmzProp<int>(this, PROP_LEVEL);
        count->AddRef();
        AppendProperty(count);
    }
    ~EaseProbe() override
    {
        level->Release();
        count->Release();
    }
    COmzProp<float>* level;
    COmzProp<int>* count;
};

using omztest::LoadText;
using omztest::SaveText;

// The value at frame x by the formulas, in double, rounded once to a float.
float Expected(OMZ_KeyEase ease, double x, double f0, double v0, double f1, double v1)
{
    if (x <= f0)
        return float(v0);
    if (x >= f1)
        return float(v1);
    const double t = (x - f0) / (f1 - f0);
    switch (ease) {
    case OMZ_KeyEase::Step:
        return float(v0);
    case OMZ_KeyEase::Linear:
        return float(v0 + (v1 - v0) * t);
    case OMZ_KeyEase::Smooth:
        return float(v0 + (v1 - v0) * (t * t * (3 - 2 * t)));
    default:
        return float(v0 + (v1 - v0) * (t * t));
    }
}

} // namespace

TEST(KeyEase, EachEaseFollowsItsFormulaAtEveryRow)
{
    // Keys at 2, 5 1/3 and 9 (the middle one between beats); the first two
    // carry the ease, the last key's own ease matters only after it.
    const double f0 = 2.0, f1 = 16.0 / 3.0, f2 = 9.0;
    const double v0 = -3.25, v1 = 117.5, v2 = 0.1;
    for (OMZ_KeyEase ease : {OMZ_KeyEase::Step, OMZ_KeyEase::Linear, OMZ_KeyEase::Smooth, OMZ_KeyEase::Ramp}) {
        for (bool interpolate : {true, false}) {
            EaseProbe o;
            COmzProp<float>& p = *o.level;
            p.SetInterpolate(interpolate);
            ASSERT_TRUE(p.AddKey(f0, OMZ_FloatToWord(float(v0))));
            ASSERT_TRUE(p.AddKey(f1, OMZ_FloatToWord(float(v1))));
            ASSERT_TRUE(p.AddKey(f2, OMZ_FloatToWord(float(v2))));
            ASSERT_TRUE(p.SetKeyEase(f0, ease));
            ASSERT_TRUE(p.SetKeyEase(f1, ease));
            ASSERT_TRUE(p.SetKeyEase(f2, ease));
            // Every row of a 12-row grid from before the first key to after
            // the last: on keys, between them, before and after all. The
            // clock is a float in beats and the formulas take it as it is,
            // except on a key's row, whose float is that row (the float of
            // 5 1/3 lies just above it).
            for (int row = 0; row <= 12 * 11; ++row) {
                const float x = float(row / 12.0);
                const double beat = row == 64 ? f1 : double(x);
                const float want = beat < f1 ? Expected(ease, beat, f0, v0, f1, v1) : Expected(ease, beat, f1, v1, f2, v2);
                EXPECT_EQ(p.GetValueAt(x), want) << "ease " << OMZ_KeyEaseText(ease) << " row " << row << "/12";
            }
        }
    }
}

TEST(KeyEase, EachKeysEaseDecidesOnlyItsOwnSegment)
{
    // Every pair of eases on two neighbouring segments, keys before beat 0
    // among them, rows of an eighth of a beat (exact floats) from before
    // the first key to after the last.
    const OMZ_KeyEase eases[] = {OMZ_KeyEase::Step, OMZ_KeyEase::Linear, OMZ_KeyEase::Smooth, OMZ_KeyEase::Ramp};
    const double f0 = -1.5, f1 = 3.25, f2 = 7.0;
    const double v0 = 12.0, v1 = -40.75, v2 = 1e6;
    for (OMZ_KeyEase first : eases)
        for (OMZ_KeyEase second : eases) {
            EaseProbe o;
            COmzProp<float>& p = *o.level;
            ASSERT_TRUE(p.AddKey(f0, OMZ_FloatToWord(float(v0))));
            ASSERT_TRUE(p.AddKey(f1, OMZ_FloatToWord(float(v1))));
            ASSERT_TRUE(p.AddKey(f2, OMZ_FloatToWord(float(v2))));
            ASSERT_TRUE(p.SetKeyEase(f0, first));
            ASSERT_TRUE(p.SetKeyEase(f1, second));
            for (int row = -4 * 8; row <= 10 * 8; ++row) {
                const double beat = row / 8.0;
                const float want = beat < f1 ? Expected(first, beat, f0, v0, f1, v1)
                                             : Expected(second, beat, f1, v1, f2, v2);
                EXPECT_EQ(p.GetValueAt(float(beat)), want)
                    << OMZ_KeyEaseText(first) << " then " << OMZ_KeyEaseText(second) << " at beat " << beat;
            }
        }
}

TEST(KeyEase, AKeyAloneHoldsItsValueWhateverItsEase)
{
    for (OMZ_KeyEase ease : {OMZ_KeyEase::Step, OMZ_KeyEase::Linear, OMZ_KeyEase::Smooth, OMZ_KeyEase::Ramp}) {
        EaseProbe o;
        COmzProp<float>& p = *o.level;
        ASSERT_TRUE(p.AddKey(4.25, OMZ_FloatToWord(-7.5f)));
        ASSERT_TRUE(p.SetKeyEase(4.25, ease));
        for (float x : {-3.0f, 0.0f, 4.0f, 4.25f, 4.5f, 1000.0f})
            EXPECT_EQ(p.GetValueAt(x), -7.5f) << OMZ_KeyEaseText(ease) << " at beat " << x;
    }
}

TEST(KeyEase, KeysWithoutAnEaseKeepThePropertysRule)
{
    // Catmull-Rom on the middle segment, as ever; an eased key in front
    // changes only its own segment.
    EaseProbe o;
    COmzProp<float>& p = *o.level;
    const float values[] = {0, 10, 30, 0, 50};
    for (int i = 0; i < 5; ++i)
        p.AddKey(i * 10, OMZ_FloatToWord(values[i]));
    EXPECT_EQ(p.GetValueAt(15.0f), 22.5f);
    ASSERT_TRUE(p.SetKeyEase(0, OMZ_KeyEase::Step));
    EXPECT_EQ(p.GetValueAt(5.0f), 0.0f);
    EXPECT_EQ(p.GetValueAt(10.0f), 10.0f); // the next key's value from its own frame on
    EXPECT_EQ(p.GetValueAt(15.0f), 22.5f);
    // Replacing a value keeps the key's ease.
    p.AddKey(0, OMZ_FloatToWord(4.0f));
    OMZ_KeyEase ease;
    ASSERT_TRUE(p.GetKeyEase(0, ease));
    EXPECT_EQ(ease, OMZ_KeyEase::Step);
    EXPECT_FALSE(p.SetKeyEase(3, OMZ_KeyEase::Linear)); // no key there
}

TEST(KeyEase, TheDocumentCarriesEasesAndOnlyWhereSet)
{
    EaseProbe o;
    COmzProp<float>& p = *o.level;
    p.AddKey(0, OMZ_FloatToWord(1.0f));
    p.AddKey(4.5, OMZ_FloatToWord(2.0f));
    p.AddKey(8, OMZ_FloatToWord(3.0f));
    const std::string plain = SaveText(p);
    EXPECT_EQ(plain.find("ease"), std::string::npos);

    p.SetKeyEase(4.5, OMZ_KeyEase::Smooth);
    const std::string eased = SaveText(p);
    EXPECT_NE(eased.find("<key frame=\"4.5\" value=\"2\" ease=\"smooth\"/>"), std::string::npos) << eased;

    EaseProbe back;
    LoadText(*back.level, eased);
    EXPECT_EQ(SaveText(*back.level), eased);
    for (float x : {1.0f, 5.0f, 6.25f, 7.9f})
        EXPECT_EQ(back.level->GetValueAt(x), p.GetValueAt(x)) << x;

    // CopyKeys takes the eases along.
    p.CopyKeys(4.5, 8, 20);
    OMZ_KeyEase ease;
    ASSERT_TRUE(p.GetKeyEase(20, ease));
    EXPECT_EQ(ease, OMZ_KeyEase::Smooth);
    ASSERT_TRUE(p.GetKeyEase(23.5, ease));
    EXPECT_EQ(ease, OMZ_KeyEase::None);
}

TEST(KeyEase, UnknownEasesAndIntPropertiesKeepThePropertysRule)
{
    EaseProbe o;
    LoadText(*o.level, "<P bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"0\"><track>"
                       "<key frame=\"0\" value=\"0\" ease=\"bounce\"/><key frame=\"4\" value=\"8\"/></track></P>");
    EXPECT_EQ(o.level->GetValueAt(1.0f), 2.0f);
    EXPECT_EQ(SaveText(*o.level).find("ease"), std::string::npos);

    // Int properties have no eases: none is read, none is set.
    LoadText(*o.count, "<P bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"0\"><track>"
                       "<key frame=\"0\" value=\"0\" ease=\"step\"/><key frame=\"4\" value=\"8\"/></track></P>");
    EXPECT_EQ(o.count->GetValueAt(1.0f), 2);
    EXPECT_FALSE(o.count->SetKeyEase(0, OMZ_KeyEase::Step));
    EXPECT_EQ(SaveText(*o.count).find("ease"), std::string::npos);
}
