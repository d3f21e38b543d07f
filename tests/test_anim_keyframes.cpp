// Keys between beats: values at and between fractional keys, the key grid
// of SetValue, key editing with fractional frames, and the text of frames.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "support/TestObjects.h"

namespace {

// In the key grid a third of a beat is 32 ticks of 96, so 4 + kThird lands on tick 416 even though
// neither a double nor a six-digit decimal holds it exactly.
const double kThird = 1.0 / 3.0;

// The current frame and the rows per beat are static in COmzPropBase, shared by all properties, so
// they are reset both before and after a test. Without that, the SetValue test would leave 8 rows
// and a far negative frame behind for whatever runs next.
class KeyFrames : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        COmzPropBase::SetFrame(0.0f);
        COmzPropBase::SetRowsPerBeat(1);
    }
};

// Frames stay in double here so that the reference can divide by exact segment lengths; only the
// comparison with the clock goes through float.
struct Key {
    double frame;
    double value;
};

// What a track gives at x, worked out on the keys' exact frames: the first
// key at or after x (the clock being a float, compared with the key's frame
// as a float) ends the segment, the one before starts it; segments
// touching an end of the track are straight, others Catmull-Rom; without
// interpolation the start's value holds up to and including the end's frame.
double Reference(const std::vector<Key>& keys, double x, bool interpolate)
{
    // Expects at least one key, sorted by ascending frame: an empty vector would make keys.back()
    // undefined. The search moves past a key only when x is strictly beyond it, so an x on a key
    // ends the segment before it. That is what makes a held value last through the end key's own
    // frame.
    size_t e = 0;
    while (e < keys.size() && x > double(float(keys[e].frame)))
        ++e;
    if (e == keys.size())
        return keys.back().value;
    // Before or on the first key there is no earlier key, so s equals e and the first value is
    // returned; this also keeps t from dividing by zero.
    const size_t s = e == 0 ? 0 : e - 1;
    if (!interpolate || s == e)
        return keys[s].value;
    const double t = (x - keys[s].frame) / (keys[e].frame - keys[s].frame);
    const double S = keys[s].value, E = keys[e].value;
    // This also guards the neighbour reads below: keys[s - 1] and keys[e + 1] exist only for an
    // inner segment.
    if (s == 0 || e + 1 == keys.size())
        return S + (E - S) * t;
    const double P = keys[s - 1].value, N = keys[e + 1].value;
    // The Hermite form of the uniform Catmull-Rom spline: tangents (E - P) / 2
    // at S and (N - S) / 2 at E.
    const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
    // Worked example with keys 0, 10, 30, -6 on the middle segment at t = 0.5: the weights are
    // 0.5, 0.125, 0.5 and -0.125, giving 5 + 1.875 + 15 + 1 = 22.875. The int test expects that
    // truncated, 22.
    const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
    return h00 * S + h10 * (E - P) / 2 + h01 * E + h11 * (N - S) / 2;
}

TEST_F(KeyFrames, FloatValuesAtAndBetweenFractionalKeys)
{
    const std::vector<Key> keys = {{4.0, 0.0}, {4.5, 10.0}, {4.75, 30.0}, {5 + kThird, -5.0}, {6.0, 20.0}};
    COmzProp<float> p(nullptr, PROP_ZOOM);
    for (const Key& k : keys)
        ASSERT_TRUE(p.AddKey(k.frame, OMZ_FloatToWord(float(k.value))));
    // The beats cover both outsides of the track, every key's own frame and points just past a
    // key, such as 4.5001. The key at 5 1/3 is asked for by its float, which is not the same
    // number as its double.
    const float beats[] = {3.0f,  4.0f, 4.25f, 4.4f,  4.5f, 4.5001f, 4.625f, 4.75f, 4.76f,
                           5.0f,  5.2f, float(5 + kThird),  5.5f,    5.9f,   6.0f,  7.5f};
    for (bool interpolate : {true, false}) {
        p.SetInterpolate(interpolate);
        for (float x : beats) {
            const double expected = Reference(keys, x, interpolate);
            // The tolerance is relative for values above 1 and absolute below, because the
            // property yields a float while the reference works in double.
            EXPECT_NEAR(p.GetValueAt(x), expected, 1e-5 * std::max(1.0, std::fabs(expected)))
                << "beat " << x << (interpolate ? " interpolated" : " held");
        }
    }
}

TEST_F(KeyFrames, IntAndBoolValuesBetweenFractionalKeys)
{
    // Segments of half a beat with dyadic t, so that the truncation is exact.
    COmzProp<int> level(nullptr, PROP_LEVEL);
    level.AddKey(0.5, OMZ_IntToWord(0));
    level.AddKey(1.0, OMZ_IntToWord(10));
    level.AddKey(1.25, OMZ_IntToWord(30));
    level.AddKey(1.5, OMZ_IntToWord(-6));
    // A bool holds the start key's value through the end key's frame: at 0.5 it still reads the 1
    // keyed at 0.25, and the 0 keyed at 0.5 shows from just after it up to 0.75.
    COmzPropBool visible(nullptr, PROP_VISIBLE);
    visible.AddKey(0.25, 1);
    visible.AddKey(0.5, 0);
    visible.AddKey(0.75, 1);
    const struct {
        float beat;
        int level; // trunc of the reference
        bool visible;
    } cases[] = {
        {0.0f, 0, true},  {0.25f, 0, true},  {0.375f, 0, true},  {0.5f, 0, true},   {0.625f, 2, false},
        {0.75f, 5, false}, {0.875f, 7, true}, {1.125f, 22, true}, {1.375f, 12, true}, {1.5f, -6, true},
        {2.0f, -6, true},
    };
    // Must repeat the keys given to level above, or the two checks below would disagree.
    const std::vector<Key> reference = {{0.5, 0}, {1.0, 10}, {1.25, 30}, {1.5, -6}};
    for (const auto& c : cases) {
        EXPECT_EQ(level.GetValueAt(c.beat), int(std::trunc(Reference(reference, c.beat, true)))) << c.beat;
        // The literal column checks the reference as well: at 0.625 the straight first segment
        // gives 0 + 10 * 0.25 = 2.5, truncated to 2.
        EXPECT_EQ(level.GetValueAt(c.beat), c.level) << c.beat;
        EXPECT_EQ(visible.GetValueAt(c.beat), c.visible) << c.beat;
    }
}

// The beat is multiplied by the rows, cut toward zero and divided back: 4.6 at 4 rows is 18.4, so
// row 18, frame 4.5. Beats outside the int range end at its limits, and NaN keys frame 0.
TEST_F(KeyFrames, SetValueKeysTheRowOfTheGridHoldingTheBeat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int rows;
        float beat;
        const char* frame; // the key's frame as saved
    } cases[] = {
        {4, 4.6f, "4.5"},
        {3, 4.7f, "4.666667"},
        {1, 4.6f, "4"},
        {1, -0.5f, "0"},       // one row: truncated toward zero, as always
        {1, -1.5f, "-1"},
        {1, nan, "0"},
        {1, 3e9f, "2147483647"},
        {4, -0.3f, "-0.25"},   // rows counted toward zero from beat 0
        {2, 4.5f, "4.5"},
        {6, float(25.0 / 6), "4.166667"}, // the float of 4 1/6 lies below it: still its row
        {6, 4.1666f, "4"},
        {32, 4.99f, "4.96875"},
        {24, 0.05f, "0.041667"},
        {2, 1e10f, "2147483647"},
        {8, -3e9f, "-2147483648"},
    };
    for (const auto& c : cases) {
        COmzProp<float> p(nullptr, PROP_ZOOM);
        ASSERT_TRUE(COmzPropBase::SetRowsPerBeat(c.rows));
        // The grid and the clock have to be set before SetValue, which takes its key frame from
        // both.
        COmzPropBase::SetFrame(c.beat);
        p.SetValue(2.0f);
        // Fatal on purpose, since the next line indexes the first key.
        ASSERT_EQ(p.GetTrack().size(), 1u) << c.rows << " rows, beat " << c.beat;
        EXPECT_EQ(OMZ_KeyFrameText(p.GetTrack()[0].GetTicks()), c.frame) << c.rows << " rows, beat " << c.beat;
        // A second value at the same beat replaces the key.
        p.SetValue(3.0f);
        ASSERT_EQ(p.GetTrack().size(), 1u);
        EXPECT_EQ(OMZ_WordToFloat(p.GetTrack()[0].m_ulValue), 3.0f);
    }
    // Refused counts must leave the setting alone; 8 is what the last case of the table put there.
    // Dividing 96 is not enough to be accepted, as 48 and 96 show.
    for (int rows : {0, 5, 7, 48, 64, 96, -4}) {
        EXPECT_FALSE(COmzPropBase::SetRowsPerBeat(rows)) << rows;
        EXPECT_EQ(COmzPropBase::GetRowsPerBeat(), 8);
    }
}

// Comparing texts avoids comparing fractional doubles, and six decimals are enough to tell
// neighbouring ticks, about 0.0104 apart, from one another.
std::vector<std::string> FrameTexts(const COmzPropBase& p)
{
    std::vector<std::string> texts;
    for (const COmzKey& k : p.GetTrack())
        texts.push_back(OMZ_KeyFrameText(k.GetTicks()));
    return texts;
}

using Texts = std::vector<std::string>;

TEST_F(KeyFrames, KeyEditsTakeFractionalFrames)
{
    // Builds a fresh track for each case, adding 4.5 before 4 1/3 so that the sorting is exercised
    // too. The caller owns the reference taken here and gives it back with Release.
    const auto track = [] {
        auto* p = new COmzProp<float>(nullptr, PROP_ZOOM);
        p->AddRef();
        for (double f : {4.0, 4.5, 4 + kThird, 5.75, 6.0})
            p->AddKey(f, OMZ_FloatToWord(float(f)));
        return p;
    };
    // The edits are lambdas without captures because they are stored as plain function pointers.
    // Bounds are inclusive; DeleteKeys accepts them in either order, CopyKeys does not. A copy is
    // shifted by the target minus the range's start, not minus its first key: copying 4.25 to 4.5
    // onto 10.25 moves 4.333333 to 10.333333.
    const struct {
        const char* what;
        void (*edit)(COmzProp<float>&);
        Texts frames;
    } cases[] = {
        {"as added", [](COmzProp<float>&) {}, {"4", "4.333333", "4.5", "5.75", "6"}},
        {"same tick replaces", [](COmzProp<float>& p) { p.AddKey(4.333333, 7); }, {"4", "4.333333", "4.5", "5.75", "6"}},
        {"nearest tick", [](COmzProp<float>& p) { p.AddKey(4.001, 7); }, {"4", "4.333333", "4.5", "5.75", "6"}},
        {"delete reversed bounds", [](COmzProp<float>& p) { p.DeleteKeys(4.5, 4.25); }, {"4", "5.75", "6"}},
        {"delete inclusive bounds", [](COmzProp<float>& p) { p.DeleteKeys(4 + kThird, 5.75); }, {"4", "6"}},
        {"delete between ticks", [](COmzProp<float>& p) { p.DeleteKeys(4.01, 5.74); }, {"4", "5.75", "6"}},
        {"delete whole frames", [](COmzProp<float>& p) { p.DeleteKeys(INT_MIN, 4); }, {"4.333333", "4.5", "5.75", "6"}},
        {"delete everything", [](COmzProp<float>& p) { p.DeleteKeys(INT_MIN, INT_MAX); }, {}},
        {"copy to a row",
         [](COmzProp<float>& p) { p.CopyKeys(4.25, 4.5, 10.25); },
         {"4", "4.333333", "4.5", "5.75", "6", "10.333333", "10.5"}},
        {"copy reversed bounds copies nothing", [](COmzProp<float>& p) { p.CopyKeys(4.5, 4.0, 0.0); },
         {"4", "4.333333", "4.5", "5.75", "6"}},
        {"copy into its own range",
         [](COmzProp<float>& p) { p.CopyKeys(4.0, 4.5, 4.25); },
         {"4", "4.25", "4.333333", "4.5", "4.583333", "4.75", "5.75", "6"}},
        {"copy past the last frame",
         [](COmzProp<float>& p) { p.CopyKeys(4.0, 6.0, INT_MAX - 1.5); },
         // 5.75 and 6 would land beyond INT_MAX: dropped.
         {"4", "4.333333", "4.5", "5.75", "6", "2147483645.5", "2147483645.833333", "2147483646"}},
    };
    for (const auto& c : cases) {
        COmzProp<float>* p = track();
        c.edit(*p);
        EXPECT_EQ(FrameTexts(*p), c.frames) << c.what;
        p->Release();
    }
}

TEST_F(KeyFrames, AddKeyAndGetKeyAtFractionalFrames)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    EXPECT_TRUE(p.AddKey(13 / 3.0, 5));
    EXPECT_TRUE(p.AddKey(INT_MAX, 6));
    EXPECT_TRUE(p.AddKey(INT_MIN, 7));
    // Frames past either int limit are refused rather than clamped, even by half a beat, and add
    // no key.
    for (double bad : {std::nan(""), 1e12, INT_MAX + 0.5, INT_MIN - 0.5, HUGE_VAL})
        EXPECT_FALSE(p.AddKey(bad, 8)) << bad;
    EXPECT_EQ(p.GetTrack().size(), 3u);

    uint32_t value = 0;
    // A lookup snaps to the nearest tick before comparing: 4.333333 finds tick 416, while 4.34 is
    // 416.64 ticks, nearest to 417, where no key lies.
    const struct {
        double frame;
        bool found;
        uint32_t value;
    } cases[] = {{4.333333, true, 5}, {4 + kThird, true, 5}, {4.34, false, 0}, {4, false, 0},
                 {INT_MAX, true, 6},  {INT_MIN, true, 7},    {std::nan(""), false, 0}};
    for (const auto& c : cases) {
        value = 0;
        EXPECT_EQ(p.GetKey(c.frame, value), c.found) << c.frame;
        EXPECT_EQ(value, c.value) << c.frame;
    }
}

TEST_F(KeyFrames, ObjectsEditTheKeysOfAllTheirProperties)
{
    omztest::DemoPtr demo;
    COmzModifiable* white = demo->AddLayerWhite();
    // The casts are unchecked and rely on the layer's property order: index 1 is the bool, index 2
    // the float.
    auto* visible = static_cast<COmzPropBool*>(white->GetProperties()[1]);
    auto* level = static_cast<COmzProp<float>*>(white->GetProperties()[2]);
    visible->SetAnimable(true);
    visible->AddKey(0.5, 1);
    level->AddKey(0.75, OMZ_FloatToWord(9.0f));
    level->AddKey(2.0, OMZ_FloatToWord(1.0f));
    // Both properties move by the same 15.625 beats, so the quarter beat between their keys
    // survives; the key at 2 lies outside the range.
    white->CopyKeys(0.5, 0.75, 16.125);
    EXPECT_EQ(FrameTexts(*visible), (Texts{"0.5", "16.125"}));
    EXPECT_EQ(FrameTexts(*level), (Texts{"0.75", "2", "16.375"}));
    // Reversed bounds again, now through the object: 0.6 to 16.375 empties level but spares the
    // visible key at 0.5.
    white->DeleteKeys(16.375, 0.6);
    EXPECT_EQ(FrameTexts(*visible), (Texts{"0.5"}));
    EXPECT_EQ(FrameTexts(*level), Texts{});
}

TEST_F(KeyFrames, FrameTextsReadBackAndReadAsTheirWholePartByOldReaders)
{
    // A tick is 1/96 of a beat, so 4.5 is 432. Ticks need 64 bits, as the largest frame times 96
    // overflows an int32_t.
    const struct {
        int64_t ticks;
        const char* text;
        int32_t oldReader; // what atoi gives: the whole part toward zero
    } cases[] = {
        {384, "4", 4},
        {432, "4.5", 4},
        {408, "4.25", 4},
        {416, "4.333333", 4},
        {448, "4.666667", 4},
        {385, "4.010417", 4},
        {479, "4.989583", 4},
        {-48, "-0.5", 0},
        {-408, "-4.25", -4},
        {1, "0.010417", 0},
        {OMZ_MAX_KEY_TICKS, "2147483647", INT_MAX},
        {OMZ_MIN_KEY_TICKS, "-2147483648", INT_MIN},
        {OMZ_MAX_KEY_TICKS - 32, "2147483646.666667", 2147483646},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OMZ_KeyFrameText(c.ticks), c.text);
        int64_t ticks = 0;
        EXPECT_EQ(OMZ_ReadKeyFrame(c.text, ticks), OMZ_KeyFrameRead::Exact) << c.text;
        EXPECT_EQ(ticks, c.ticks) << c.text;
        EXPECT_EQ(OMZ_XmlAtoi(c.text), c.oldReader) << c.text;
    }

    // Texts the writer does not make.
    const struct {
        const char* text;
        OMZ_KeyFrameRead read;
        int64_t ticks;
    } read[] = {
        {" 4.0 ", OMZ_KeyFrameRead::Exact, 384},   {"4.3333", OMZ_KeyFrameRead::Snapped, 416},
        {"1e1", OMZ_KeyFrameRead::Exact, 960},     {"9999999999.5", OMZ_KeyFrameRead::Exact, OMZ_MAX_KEY_TICKS},
        {"4.1", OMZ_KeyFrameRead::Snapped, 394},   {"4.333", OMZ_KeyFrameRead::Snapped, 416},
        {"-0.3", OMZ_KeyFrameRead::Snapped, -29},  {"abc", OMZ_KeyFrameRead::NotAFrame, 0},
        {"4.5x", OMZ_KeyFrameRead::NotAFrame, 384}, {"inf", OMZ_KeyFrameRead::NotAFrame, 0},
        {"", OMZ_KeyFrameRead::NotAFrame, 0},
    };
    for (const auto& c : read) {
        // Starting from -1 shows that ticks is written even for NotAFrame: "4.5x" yields 384, its
        // whole part 4, and text without a number yields 0.
        int64_t ticks = -1;
        EXPECT_EQ(OMZ_ReadKeyFrame(c.text, ticks), c.read) << c.text;
        EXPECT_EQ(ticks, c.ticks) << c.text;
    }
}

} // namespace
