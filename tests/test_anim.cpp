// Keyframe tracks: evaluation, the value cache, key editing, modifiable
// objects and copies.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "OmzKernel.h"

// Kernel classes live in the global namespace, and so does this probe: an
// object with one property of each kind plus a second "Zoom".
class COmzAnimProbe : public COmzModifiable {
public:
    // The order of the Own calls is the order of the property list, which
    // DerivedPropertiesFollowTheName checks. Visible is made not animable but can still be given
    // keys, which KeyEditsReachEveryProperty relies on.
    COmzAnimProbe()
    {
        m_pVisible = Own(new COmzPropBool(this, PROP_VISIBLE));
        m_pVisible->SetDefaultValue(true);
        m_pVisible->SetAnimable(false);
        m_pZoom = Own(new COmzProp<float>(this, PROP_ZOOM));
        m_pZoom->SetDefaultValue(1.0f);
        m_pLevel = Own(new COmzProp<int>(this, PROP_LEVEL));
        m_pLevel->SetDefaultValue(128);
        m_pLevel->SetRange(0, 255);
        m_pFile = Own(new COmzPropString(this, PROP_FILENAME));
        m_pZoom2 = Own(new COmzProp<float>(this, PROP_ZOOM));
        m_pZoom2->SetDefaultValue(2.0f);
    }
    // Gives back the one reference Own took for each property. The name is not in m_owned, so it
    // is not released here.
    ~COmzAnimProbe() override
    {
        for (COmzPropBase* p : m_owned)
            p->Release();
    }

    // Typed shortcuts for the tests; the references that keep these objects alive are recorded in
    // m_owned.
    COmzPropBool* m_pVisible;
    COmzProp<float>* m_pZoom;
    COmzProp<int>* m_pLevel;
    COmzPropString* m_pFile;
    COmzProp<float>* m_pZoom2;

private:
    // Takes a reference before anything else uses p, since a new property starts with a count of
    // 0. Returning T* keeps the concrete type for the member while m_owned stores the base.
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

// Keeps the track's stored order, so comparing the result also checks that the keys are sorted.
std::vector<int> Frames(const COmzPropBase& p)
{
    std::vector<int> frames;
    for (const COmzKey& k : p.GetTrack())
        frames.push_back(k.m_iFrame);
    return frames;
}

// AddKey takes each value as a raw word whatever the property's type, so floats are converted by
// OMZ_FloatToWord. Keys go in as listed, which lets a test add them out of order.
void AddFloatKeys(COmzProp<float>& p, const std::vector<std::pair<int, float>>& keys)
{
    for (const auto& k : keys)
        p.AddKey(k.first, OMZ_FloatToWord(k.second));
}

void AddIntKeys(COmzProp<int>& p, const std::vector<std::pair<int, int>>& keys)
{
    for (const auto& k : keys)
        p.AddKey(k.first, OMZ_IntToWord(k.second));
}

class Anim : public ::testing::Test {
protected:
    // The current frame is static and shared by all properties, so it is reset on both sides of a
    // test; otherwise a frame set by one test would reach the next.
    void SetUp() override { COmzPropBase::SetFrame(0.0f); }
    void TearDown() override { COmzPropBase::SetFrame(0.0f); }
};

// ---- Identifiers ----------------------------------------------------------

TEST_F(Anim, PropIdStrings)
{
    struct Case {
        int id;
        const char* text;
    } cases[] = {{0, "Alpha"},        {4, "Name"},         {12, "White Level"}, {14, "RadialBlur Level"},
                 {22, "Bilinear filtering"}, {26, "Dispersion level"}, {30, "vxx"}, {41, "tz"},
                 {42, "Music offset"}, {43, "Value"}, {44, "unknow property"}, {-1, "unknow property"}, {INT_MAX, "unknow property"}};
    for (const Case& c : cases) {
        // The cast lets numbers outside the known identifiers through: 44, -1 and INT_MAX must all
        // give the fallback text.
        COmzProp<float> p(nullptr, static_cast<OMZ_PROP_ID>(c.id));
        EXPECT_EQ(p.GetPropIdString(), c.text) << c.id;
    }
    // Catches an identifier added below OMZ_PROP_COUNT without a text of its own.
    for (int id = 0; id < OMZ_PROP_COUNT; ++id)
        EXPECT_STRNE(OMZ_GetPropIdText(id), "unknow property") << id;
}

TEST_F(Anim, ClassNamesAndConstruction)
{
    COmzProp<float> f(nullptr, PROP_ZOOM);
    COmzProp<int> i(nullptr, PROP_LEVEL);
    COmzPropString s(nullptr, PROP_NAME);
    EXPECT_EQ(f.GetClass(), "COmzPropfloat");
    EXPECT_EQ(i.GetClass(), "COmzPropint");
    // Construction takes no reference; whoever keeps a property must call AddRef.
    EXPECT_EQ(f.GetRefCount(), 0);
    EXPECT_TRUE(f.GetAnimable());
    EXPECT_TRUE(f.GetInterpolate());
    EXPECT_FALSE(f.HasRange());
    EXPECT_TRUE(f.GetTrack().empty());
    // Unlike the numeric kinds, a string property starts neither animable nor interpolated.
    EXPECT_FALSE(s.GetAnimable());
    EXPECT_FALSE(s.GetInterpolate());
    EXPECT_EQ(s.GetValue(), "");
}

// ---- Float evaluation -----------------------------------------------------

TEST_F(Anim, EmptyTrackGivesDefault)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    p.SetDefaultValue(3.5f);
    for (float x : {-100.0f, 0.0f, 7.25f, 1e9f})
        EXPECT_EQ(p.GetValueAt(x), 3.5f);
}

TEST_F(Anim, SingleKeyHoldsEverywhere)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    AddFloatKeys(p, {{10, 5.0f}});
    // One key forms no segment, so neither mode has anything to blend and the value holds on both
    // sides of frame 10.
    for (bool interpolate : {true, false}) {
        p.SetInterpolate(interpolate);
        for (float x : {-50.0f, 9.5f, 10.0f, 10.5f, 1000.0f})
            EXPECT_EQ(p.GetValueAt(x), 5.0f) << x;
    }
}

TEST_F(Anim, TwoKeysLinearAndHeld)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    AddFloatKeys(p, {{0, 0.0f}, {10, 100.0f}});
    // Halfway between the keys, t = 5 / 10 gives 50. Outside the track the nearest end key holds
    // and nothing is extrapolated.
    EXPECT_EQ(p.GetValueAt(5.0f), 50.0f);
    EXPECT_EQ(p.GetValueAt(-3.0f), 0.0f);
    EXPECT_EQ(p.GetValueAt(12.0f), 100.0f);
    EXPECT_EQ(p.GetValueAt(10.0f), 100.0f);
    p.SetInterpolate(false);
    EXPECT_EQ(p.GetValueAt(10.0f), 0.0f); // a key's own frame still holds the previous value
    EXPECT_EQ(p.GetValueAt(10.5f), 100.0f);
    // The first key has no earlier value to hold, so its own is used.
    EXPECT_EQ(p.GetValueAt(0.0f), 0.0f);
    EXPECT_EQ(p.GetValueAt(5.0f), 0.0f);
}

TEST_F(Anim, CatmullRomOnInnerSegmentsLinearAtEnds)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    AddFloatKeys(p, {{0, 0.0f}, {10, 10.0f}, {20, 30.0f}, {30, 0.0f}});
    // At t = 0.5 the spline through 0, 10, 30, 0 gives 0.5 * (20 + 15 + 17.5 - 7.5) = 22.5, where
    // a straight line would give 20.
    EXPECT_EQ(p.GetValueAt(15.0f), 22.5f);
    // The first and last segments lack a neighbour on one side and are linear: halfway from 0 to
    // 10 is 5, and from 30 to 0 is 15.
    EXPECT_EQ(p.GetValueAt(5.0f), 5.0f);
    EXPECT_EQ(p.GetValueAt(25.0f), 15.0f);
    // The spline passes through the keys.
    EXPECT_EQ(p.GetValueAt(20.0f), 30.0f);
    // An off-centre point, against the formula in double rounded once.
    const float t = 0.3f;
    // Only t is single precision; the double constants carry the sum in double until the final
    // cast. EXPECT_EQ allows no tolerance, so the evaluation must round in the same places.
    const double expected = 0.5 * (2 * 10.0 + (30.0 - 0.0) * t + (2 * 0.0 - 5 * 10.0 + 4 * 30.0 - 0.0) * t * t +
                                   (3 * 10.0 - 0.0 - 3 * 30.0 + 0.0) * t * t * t);
    EXPECT_EQ(p.GetValueAt(13.0f), static_cast<float>(expected));
}

TEST_F(Anim, SegmentParameterRoundsToSingle)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    AddFloatKeys(p, {{0, 0.0f}, {3, 3000000.0f}});
    // A third has no exact binary form. It is rounded to float first and then widened for the
    // product, the same order the evaluation has to follow.
    const float t = static_cast<float>(1.0 / 3.0);
    EXPECT_EQ(p.GetValueAt(1.0f), static_cast<float>(3000000.0 * static_cast<double>(t)));
}

TEST_F(Anim, ExtremeFramesStayDefined)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    // The distance between these frames does not fit in an int, so a plain int subtraction would
    // overflow. Frame 0 lies almost exactly in the middle, hence a value near 0.
    AddFloatKeys(p, {{INT_MIN, -1.0f}, {INT_MAX, 1.0f}});
    EXPECT_NEAR(p.GetValueAt(0.0f), 0.0f, 1e-6f);
    EXPECT_EQ(p.GetValueAt(NAN), 1.0f); // nothing compares: the last key holds
    COmzProp<int> i(nullptr, PROP_LEVEL);
    // Frames 5 and 25 fall on the linear end segments, 15 on the spline and the two huge ones
    // outside the track, so each path meets the extreme values.
    AddIntKeys(i, {{0, INT_MIN}, {10, INT_MAX}, {20, INT_MIN}, {30, INT_MAX}});
    for (float x : {5.0f, 15.0f, 25.0f, 1e30f, -1e30f})
        (void)i.GetValueAt(x); // wraps and saturates, never undefined
}

// ---- Int and bool evaluation ----------------------------------------------

TEST_F(Anim, IntLinearTruncatesTheStep)
{
    COmzProp<int> up(nullptr, PROP_LEVEL);
    AddIntKeys(up, {{0, 0}, {3, 10}});
    // A third of the step from 0 to 10 is 3.33, cut to 3.
    EXPECT_EQ(up.GetValueAt(1.0f), 3);
    COmzProp<int> down(nullptr, PROP_LEVEL);
    AddIntKeys(down, {{0, 10}, {3, 0}});
    // The step is truncated before it is added: 10 + (-3) = 7. Truncating the finished value 6.67
    // would give 6.
    EXPECT_EQ(down.GetValueAt(1.0f), 7);
    EXPECT_EQ(down.GetValueAt(-1.0f), 10);
    EXPECT_EQ(down.GetValueAt(4.0f), 0);
}

TEST_F(Anim, IntCatmullRomUsesIntegerCoefficients)
{
    // The negative case separates truncation from flooring, which would turn -22.5 into -23. With
    // four equal keys every term but the constant cancels, leaving 0.5 * 10 = 5.
    struct Case {
        int values[4];
        float x;
        int expected;
    } cases[] = {
        {{0, 10, 30, 0}, 15.0f, 22},    // 22.5 truncated
        {{0, -10, -30, 0}, 15.0f, -22}, // toward zero
        {{0, 10, 30, 0}, 16.0f, 25},    // 0.5 * (70 t^2 - 60 t^3 + 30 t + 20), t = 0.6f
        {{5, 5, 5, 5}, 12.0f, 5},
    };
    for (const Case& c : cases) {
        COmzProp<int> p(nullptr, PROP_LEVEL);
        AddIntKeys(p, {{0, c.values[0]}, {10, c.values[1]}, {20, c.values[2]}, {30, c.values[3]}});
        EXPECT_EQ(p.GetValueAt(c.x), c.expected) << c.x;
    }
}

TEST_F(Anim, BoolIsHeldAndReadsTheLowestByte)
{
    COmzPropBool p(nullptr, PROP_VISIBLE);
    p.SetDefaultValue(true);
    EXPECT_TRUE(p.GetValueAt(3.0f));
    p.AddKey(0, 1);
    p.AddKey(10, 0);
    // The new value starts strictly after its key's frame: at 10.0 the key at 0 still decides, at
    // 10.5 the one at 10 does.
    EXPECT_TRUE(p.GetValueAt(10.0f));
    EXPECT_FALSE(p.GetValueAt(10.5f));
    EXPECT_TRUE(p.GetValueAt(-5.0f));
    EXPECT_TRUE(p.GetValueAt(5.0f)); // interpolate flag set, still held
    // As a whole word 0x100 is not zero, but its lowest byte is, so it reads false. The next
    // AddKey replaces this key, and the low byte 01 reads true.
    p.AddKey(20, 0x100);             // only the lowest byte counts
    EXPECT_FALSE(p.GetValueAt(25.0f));
    p.AddKey(20, 0xFF01);
    EXPECT_TRUE(p.GetValueAt(25.0f));
}

// ---- GetValue, cache and SetValue -----------------------------------------

TEST_F(Anim, NotAnimableUsesDefaultAndSetValueChangesOnlyIt)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    p.SetDefaultValue(4.0f);
    AddFloatKeys(p, {{0, 1.0f}, {10, 2.0f}});
    p.SetAnimable(false);
    COmzPropBase::SetFrame(5.0f);
    EXPECT_EQ(p.GetValue(), 4.0f);
    // With animation off, the value goes to the default and no key is written at frame 5.
    p.SetValue(9.0f);
    EXPECT_EQ(p.GetDefaultValue(), 9.0f);
    EXPECT_EQ(p.GetTrack().size(), 2u);
    // GetValueAt works from the keys alone: halfway between 1 and 2.
    EXPECT_EQ(p.GetValueAt(5.0f), 1.5f); // evaluation ignores the flag

    COmzPropBool b(nullptr, PROP_VISIBLE);
    b.AddKey(0, 1);
    b.SetAnimable(false);
    // No default was set, so false is the value a bool property starts with; the key's true is not
    // consulted.
    EXPECT_FALSE(b.GetValue());
}

TEST_F(Anim, CacheHoldsUntilTheFrameChanges)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    AddFloatKeys(p, {{0, 0.0f}, {10, 100.0f}});
    COmzPropBase::SetFrame(7.0f);
    // This read fills the cache for frame 7, which the checks below depend on.
    EXPECT_EQ(p.GetValue(), 70.0f);
    p.AddKey(7, OMZ_FloatToWord(-1.0f));
    p.SetDefaultValue(123.0f);
    // Neither a new key on the current frame nor a new default drops the cached value. Code that
    // edits keys must not expect GetValue to show the change before the frame moves.
    EXPECT_EQ(p.GetValue(), 70.0f);
    COmzPropBase::SetFrame(7.5f);
    EXPECT_EQ(p.GetValue(), p.GetValueAt(7.5f));
    COmzPropBase::SetFrame(7.0f);
    // The read at 7.5 replaced the cached frame, so coming back to 7 evaluates again and finds the
    // key added there.
    EXPECT_EQ(p.GetValue(), -1.0f);

    COmzProp<int> i(nullptr, PROP_LEVEL);
    AddIntKeys(i, {{0, 0}, {10, 100}});
    COmzPropBool b(nullptr, PROP_VISIBLE);
    b.AddKey(0, 1);
    COmzPropBase::SetFrame(2.0f);
    EXPECT_EQ(i.GetValue(), 20);
    EXPECT_TRUE(b.GetValue());
    i.AddKey(2, 99);
    b.AddKey(2, 0);
    // Int and bool properties keep their first reading in the same way, although both now have a
    // different key at frame 2.
    EXPECT_EQ(i.GetValue(), 20);
    EXPECT_TRUE(b.GetValue());
}

TEST_F(Anim, SetValueWritesTheKeyAtTheTruncatedFrame)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    AddFloatKeys(p, {{0, 0.0f}, {10, 1.0f}, {20, 2.0f}});
    COmzPropBase::SetFrame(10.5f);
    p.SetValue(7.0f);
    // Frame 10.5 truncates to 10, where a key already exists, so its value is replaced and no
    // fourth key appears.
    EXPECT_EQ(Frames(p), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(OMZ_WordToFloat(p.GetTrack()[1].m_ulValue), 7.0f);
    EXPECT_EQ(p.GetValue(), p.GetValueAt(10.5f)); // the cached frame did not move

    // With the key at 10 removed, the same call has to insert one and place it between its
    // neighbours.
    p.DeleteKeys(10, 10);
    p.SetValue(8.0f);
    EXPECT_EQ(Frames(p), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(OMZ_WordToFloat(p.GetTrack()[1].m_ulValue), 8.0f);

    COmzPropBase::SetFrame(-2.5f); // truncation toward zero: frame -2
    p.SetValue(5.0f);
    EXPECT_EQ(Frames(p), (std::vector<int>{-2, 0, 10, 20}));
    COmzPropBase::SetFrame(99.0f);
    p.SetValue(6.0f);
    EXPECT_EQ(Frames(p).back(), 99);

    // Frames without an int of their own land on a clamped frame.
    COmzProp<float> q(nullptr, PROP_ZOOM);
    // Casting such a float straight to int would be undefined. 1e20 lands on INT_MAX, -1e20 on
    // INT_MIN and NaN on 0, which gives the sorted list expected below.
    COmzPropBase::SetFrame(1e20f);
    q.SetValue(1.0f);
    COmzPropBase::SetFrame(-1e20f);
    q.SetValue(2.0f);
    COmzPropBase::SetFrame(NAN);
    q.SetValue(3.0f);
    EXPECT_EQ(Frames(q), (std::vector<int>{INT_MIN, 0, INT_MAX}));
    EXPECT_EQ(q.GetValue(), q.GetValueAt(NAN)); // a NaN frame is never cached, always evaluated

    COmzProp<int> i(nullptr, PROP_LEVEL);
    COmzPropBase::SetFrame(3.0f);
    // A negative value must survive the trip through the raw word.
    i.SetValue(-4);
    ASSERT_EQ(i.GetTrack().size(), 1u);
    EXPECT_EQ(OMZ_WordToInt(i.GetTrack()[0].m_ulValue), -4);
}

TEST_F(Anim, SetValueEqualToCacheAtCachedFrameDoesNothing)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    AddFloatKeys(p, {{0, 0.0f}, {10, 100.0f}});
    COmzPropBase::SetFrame(5.0f);
    // Needed before SetValue: this read puts 50 in the cache for frame 5, which the new value is
    // then compared with.
    EXPECT_EQ(p.GetValue(), 50.0f);
    p.SetValue(50.0f);
    // Writing back the value just read leaves the track alone; otherwise a third key would appear
    // at frame 5.
    EXPECT_EQ(p.GetTrack().size(), 2u);
}

// ---- Key editing ----------------------------------------------------------

TEST_F(Anim, AddKeyKeepsOrderAndOneKeyPerFrame)
{
    COmzProp<int> p(nullptr, PROP_LEVEL);
    // Frame 5 is given twice and the later value wins: 9 replaces 3 and the track keeps four keys.
    AddIntKeys(p, {{10, 1}, {0, 2}, {5, 3}, {20, 4}, {5, 9}});
    EXPECT_EQ(Frames(p), (std::vector<int>{0, 5, 10, 20}));
    EXPECT_EQ(OMZ_WordToInt(p.GetTrack()[1].m_ulValue), 9);
}

TEST_F(Anim, DeleteKeysTakesBoundsInEitherOrder)
{
    COmzProp<int> p(nullptr, PROP_LEVEL);
    AddIntKeys(p, {{0, 0}, {10, 1}, {15, 2}, {20, 3}, {21, 4}});
    // Both bounds are inclusive: the keys at 10 and 20 go, the one at 21 stays.
    p.DeleteKeys(20, 10);
    EXPECT_EQ(Frames(p), (std::vector<int>{0, 21}));
    p.DeleteKeys(INT_MIN, INT_MAX);
    EXPECT_TRUE(p.GetTrack().empty());
}

TEST_F(Anim, CopyKeys)
{
    COmzProp<int> p(nullptr, PROP_LEVEL);
    AddIntKeys(p, {{0, 1}, {5, 2}, {10, 3}});
    p.CopyKeys(10, 5, 0);
    EXPECT_EQ(Frames(p), (std::vector<int>{0, 5, 10}));
    // Every key in the range shifts by the destination minus the range's start, here 100, so the
    // spacing is kept. The source keys remain.
    p.CopyKeys(0, 10, 100);
    EXPECT_EQ(Frames(p), (std::vector<int>{0, 5, 10, 100, 105, 110}));
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(p.GetTrack()[k + 3].m_ulValue, p.GetTrack()[k].m_ulValue);
    // Overwriting keys already at the destination.
    p.CopyKeys(0, 0, 110);
    // Index 5 is frame 110, whose copied value 3 has been replaced by the 1 from frame 0.
    EXPECT_EQ(OMZ_WordToInt(p.GetTrack()[5].m_ulValue), 1);
}

TEST_F(Anim, CopyKeysIntoItsOwnRangeCopiesOnlyTheOriginalKeys)
{
    COmzProp<int> p(nullptr, PROP_LEVEL);
    AddIntKeys(p, {{0, 1}, {5, 2}, {10, 3}});
    // Every key moves by 5 and lands partly on its own source. If copies were read back as
    // sources, the 1 written at frame 5 would spread to 10; the values 1, 1, 2, 3 show that the
    // original keys were used.
    p.CopyKeys(0, 10, 5);
    EXPECT_EQ(Frames(p), (std::vector<int>{0, 5, 10, 15}));
    std::vector<int> values;
    for (const COmzKey& k : p.GetTrack())
        values.push_back(OMZ_WordToInt(k.m_ulValue));
    EXPECT_EQ(values, (std::vector<int>{1, 1, 2, 3}));
    // A destination past the int range is dropped, not wrapped.
    p.CopyKeys(0, 15, INT_MAX - 5);
    // Of the keys at 0, 5, 10 and 15, the first two land on INT_MAX - 5 and INT_MAX. The others
    // would pass the end and are dropped, so the track has 4 + 2 = 6 keys.
    EXPECT_EQ(Frames(p).back(), INT_MAX);
    EXPECT_EQ(p.GetTrack().size(), 6u);
}

// ---- Copies ---------------------------------------------------------------

TEST_F(Anim, PropertyCopiesAreDeepAndCountedSeparately)
{
    COmzProp<float>* p = new COmzProp<float>(nullptr, PROP_ZOOM);
    p->AddRef();
    p->SetDefaultValue(2.0f);
    p->SetInterpolate(false);
    AddFloatKeys(*p, {{0, 1.0f}, {10, 2.0f}});
    COmzProp<float>* copy = new COmzProp<float>(*p);
    // The reference count is not copied: the source has one reference and the copy starts with
    // none, so it needs its own AddRef and Release.
    EXPECT_EQ(copy->GetRefCount(), 0);
    copy->AddRef();
    // Added after the copy was made, so it would show up there if the two shared a track.
    p->AddKey(20, 0);
    EXPECT_EQ(copy->GetTrack().size(), 2u);
    EXPECT_FALSE(copy->GetInterpolate());
    EXPECT_EQ(copy->GetDefaultValue(), 2.0f);

    COmzProp<float> assigned(nullptr, PROP_ALPHA);
    assigned.AddRef();
    assigned = *p;
    // Assignment takes over the identifier and all three keys but leaves the target's own count
    // alone; the references belong to the object, not to its contents.
    EXPECT_EQ(assigned.GetRefCount(), 1);
    EXPECT_EQ(assigned.GetPropId(), PROP_ZOOM);
    EXPECT_EQ(assigned.GetTrack().size(), 3u);
    p->Release();
    copy->Release();
}

// ---- Modifiable objects ---------------------------------------------------

TEST_F(Anim, NewModifiableHasOnlyItsName)
{
    COmzModifiable m;
    ASSERT_EQ(m.GetProperties().size(), 1u);
    COmzPropBase* name = m.GetProperties()[0];
    EXPECT_EQ(name->GetPropId(), PROP_NAME);
    EXPECT_EQ(name->GetModifiable(), &m);
    EXPECT_FALSE(name->GetAnimable());
    EXPECT_FALSE(name->GetInterpolate());
    // The single reference is the one its object holds.
    EXPECT_EQ(name->GetRefCount(), 1);
    EXPECT_EQ(m.GetName(), "Mon nom");
    m.SetName("image 1");
    EXPECT_EQ(m.GetName(), "image 1");
}

TEST_F(Anim, DerivedPropertiesFollowTheName)
{
    COmzAnimProbe probe;
    std::vector<int> ids;
    for (COmzPropBase* p : probe.GetProperties())
        ids.push_back(p->GetPropId());
    // Positions follow creation, not the identifier's number, and PROP_ZOOM appears twice, so an
    // identifier alone does not single out a property.
    EXPECT_EQ(ids, (std::vector<int>{PROP_NAME, PROP_VISIBLE, PROP_ZOOM, PROP_LEVEL, PROP_FILENAME, PROP_ZOOM}));
}

TEST_F(Anim, KeyEditsReachEveryProperty)
{
    COmzAnimProbe probe;
    probe.m_pZoom->AddKey(10, OMZ_FloatToWord(1.0f));
    probe.m_pLevel->AddKey(12, 7);
    probe.m_pVisible->AddKey(30, 1);
    // The shift is 50 - 10 = 40 for every property, measured from the range's start and not from
    // each track's first key, so keys keep their timing to each other: 12 becomes 52. Visible's
    // key at 30 is outside the range and is not copied.
    probe.CopyKeys(10, 12, 50);
    EXPECT_EQ(Frames(*probe.m_pZoom), (std::vector<int>{10, 50}));
    EXPECT_EQ(Frames(*probe.m_pLevel), (std::vector<int>{12, 52}));
    EXPECT_EQ(Frames(*probe.m_pVisible), (std::vector<int>{30}));
    EXPECT_TRUE(probe.m_pFile->GetTrack().empty());
    // The bounds are reversed on purpose and still cover every key, including the one on Visible,
    // which is not animable.
    probe.DeleteKeys(60, 10);
    EXPECT_TRUE(probe.m_pZoom->GetTrack().empty());
    EXPECT_TRUE(probe.m_pLevel->GetTrack().empty());
    EXPECT_TRUE(probe.m_pVisible->GetTrack().empty());
}

TEST_F(Anim, ModifiableCopiesOwnTheirName)
{
    COmzModifiable* a = new COmzModifiable;
    a->AddRef();
    a->SetName("first");
    COmzModifiable* b = new COmzModifiable(*a);
    b->AddRef();
    // Only b's own AddRef counts; a's reference did not come along with the copy.
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(b->GetName(), "first");
    ASSERT_EQ(b->GetProperties().size(), 1u);
    // The copy has a name property of its own, and that property points back to b. A shared one
    // would let SetName on b rename a as well.
    EXPECT_NE(b->GetProperties()[0], a->GetProperties()[0]);
    EXPECT_EQ(b->GetProperties()[0]->GetModifiable(), b);
    b->SetName("second");
    EXPECT_EQ(a->GetName(), "first");

    COmzModifiable c;
    // Here the target already has a name property. It takes the text but must still point to c,
    // not to b.
    c = *b;
    EXPECT_EQ(c.GetName(), "second");
    EXPECT_EQ(c.GetProperties()[0]->GetModifiable(), &c);
    a->Release(); // each releases its own name exactly once
    b->Release();
}

} // namespace
