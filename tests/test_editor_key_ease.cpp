// Keys' own eases in the editor's model: set on several keys as one step
// that undoes to the text byte for byte, kept by moves, copies and pastes,
// saved and read back, and the curve the editor samples is the kernel's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorDocument.h"
#include "anim/OmzProp.h"
#include "demo/OmzDemo.h"
#include "layers/OmzLayer.h"
#include "platform/AudioOutput.h"
#include "support/EditorProps.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"
#include "support/TestRandom.h"

namespace {

const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);

using omztest::PropIndex;

const ObjectRef kWhite = ObjectRef::Layer(0);
const ObjectRef kSprite = ObjectRef::Layer(1);
const ObjectRef kOtherWhite = ObjectRef::Layer(2);

int64_t B(int64_t beats) { return BeatTicks(beats); }

// Two white fades with keyed levels (0, 40, 80, 120 at beats 0, 4, 8, 12 on
// the first) and a sprite with an int key; saved and opened again, so
// that the history is empty.
struct EaseDoc {
    EditorDocument doc;
    std::string path = omztest::ScratchPath("ease.xml");
    int level = -1, alpha = -1;

    EaseDoc()
    {
        doc.New();
        EXPECT_EQ(doc.Add("AddLayerWhite"), kWhite);
        EXPECT_EQ(doc.Add("AddLayerSprite"), kSprite);
        EXPECT_EQ(doc.Add("AddLayerWhite"), kOtherWhite);
        level = PropIndex(doc, kWhite, PROP_WHITE_LEVEL);
        alpha = PropIndex(doc, kSprite, PROP_ALPHA);
        for (int beat : {0, 4, 8, 12}) {
            doc.SetBeat(static_cast<float>(beat));
            doc.SetFloat(kWhite, level, static_cast<float>(beat * 10));
        }
        doc.SetFlags(kSprite, alpha, true, true);
        doc.SetBeat(4.0f);
        doc.SetInt(kSprite, alpha, 100);
        doc.SetBeat(0.0f);
        std::string error;
        EXPECT_TRUE(doc.SaveAs(path, error)) << error;
        EXPECT_TRUE(doc.Open(path, error)) << error;
    }
    KeyRef Level(int64_t beats) const { return KeyRef{kWhite, level, B(beats)}; }
    OMZ_KeyEase EaseOf(const KeyRef& key) const
    {
        OMZ_KeyEase ease = OMZ_KeyEase::None;
        EXPECT_TRUE(doc.KeyEase(key, ease));
        return ease;
    }
    // The text after saving to the file and reading it back.
    std::string Reloaded()
    {
        std::string error;
        EXPECT_TRUE(doc.Save(error)) << error;
        EditorDocument back;
        EXPECT_TRUE(back.Open(path, error)) << error;
        return back.Text();
    }
};

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(EditorKeyEase, SeveralKeysTakeTheEaseInOneStepThatUndoesByteForByte)
{
    EaseDoc d;
    const std::string before = d.doc.Text();
    // The int key is left alone; the float keys take the ease.
    EXPECT_EQ(d.doc.SetKeyEase({d.Level(4), d.Level(8), KeyRef{kSprite, d.alpha, B(4)}}, OMZ_KeyEase::Smooth), 2);
    const std::string after = d.doc.Text();
    EXPECT_TRUE(Holds(after, "<key frame=\"4\" value=\"40\" ease=\"smooth\"/>")) << after;
    EXPECT_TRUE(Holds(after, "<key frame=\"8\" value=\"80\" ease=\"smooth\"/>")) << after;
    EXPECT_TRUE(Holds(after, "<key frame=\"0\" value=\"0\"/>")) << after;
    EXPECT_TRUE(Holds(after, "<key frame=\"4\" value=\"100\"/>")) << after;
    EXPECT_EQ(d.Reloaded(), after);
    EXPECT_EQ(d.EaseOf(d.Level(4)), OMZ_KeyEase::Smooth);

    ASSERT_TRUE(d.doc.Undo());
    EXPECT_EQ(d.doc.Text(), before);
    EXPECT_FALSE(d.doc.CanUndo());
    ASSERT_TRUE(d.doc.Redo());
    EXPECT_EQ(d.doc.Text(), after);

    // The same ease again changes nothing and adds no step; the property's
    // default takes the attribute away again.
    EXPECT_EQ(d.doc.SetKeyEase({d.Level(4)}, OMZ_KeyEase::Smooth), 1);
    ASSERT_TRUE(d.doc.Undo());
    EXPECT_EQ(d.doc.Text(), before);
    ASSERT_TRUE(d.doc.Redo());
    EXPECT_EQ(d.doc.SetKeyEase({d.Level(4), d.Level(8)}, OMZ_KeyEase::None), 2);
    EXPECT_EQ(d.doc.Text(), before);

    // No float key, no key at all, or no such ease: nothing changes.
    EXPECT_EQ(d.doc.SetKeyEase({KeyRef{kSprite, d.alpha, B(4)}}, OMZ_KeyEase::Step), 0);
    EXPECT_EQ(d.doc.SetKeyEase({d.Level(5), KeyRef{kWhite, 999, B(4)}}, OMZ_KeyEase::Step), 0);
    EXPECT_EQ(d.doc.SetKeyEase({d.Level(4)}, static_cast<OMZ_KeyEase>(OMZ_KEY_EASE_COUNT)), 0);
    EXPECT_EQ(d.doc.Text(), before);
    OMZ_KeyEase ease;
    EXPECT_FALSE(d.doc.KeyEase(d.Level(5), ease));
}

TEST(EditorKeyEase, KeysShowTheirEases)
{
    EaseDoc d;
    d.doc.SetKeyEase({d.Level(8)}, OMZ_KeyEase::Ramp);
    const std::vector<KeyInfo> keys = d.doc.Keys(kWhite, d.level);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1].ease, OMZ_KeyEase::None);
    EXPECT_EQ(keys[2].ease, OMZ_KeyEase::Ramp);
}

TEST(EditorKeyEase, CopiedKeysArePastedWithTheirEases)
{
    EaseDoc d;
    d.doc.SetKeyEase({d.Level(4)}, OMZ_KeyEase::Step);
    d.doc.SetKeyEase({d.Level(8)}, OMZ_KeyEase::Ramp);
    ASSERT_EQ(d.doc.CopyKeys({d.Level(4), d.Level(8), d.Level(12)}), 3);
    // Onto the same property at 20 (new keys) and at 0 (over keys with
    // other eases, which the pasted ones replace, "none" included).
    ASSERT_TRUE(d.doc.PasteKeys(B(20)));
    ASSERT_TRUE(d.doc.PasteKeys(B(0)));
    EXPECT_EQ(d.EaseOf(d.Level(20)), OMZ_KeyEase::Step);
    EXPECT_EQ(d.EaseOf(d.Level(24)), OMZ_KeyEase::Ramp);
    EXPECT_EQ(d.EaseOf(d.Level(28)), OMZ_KeyEase::None);
    EXPECT_EQ(d.EaseOf(d.Level(0)), OMZ_KeyEase::Step);
    EXPECT_EQ(d.EaseOf(d.Level(4)), OMZ_KeyEase::Ramp);
    EXPECT_EQ(d.EaseOf(d.Level(8)), OMZ_KeyEase::None);
    // Onto another layer's property of the same kind.
    ASSERT_TRUE(d.doc.PasteKeys(B(2), kOtherWhite));
    const int other = PropIndex(d.doc, kOtherWhite, PROP_WHITE_LEVEL);
    EXPECT_EQ(d.EaseOf(KeyRef{kOtherWhite, other, B(2)}), OMZ_KeyEase::Step);
    EXPECT_EQ(d.EaseOf(KeyRef{kOtherWhite, other, B(6)}), OMZ_KeyEase::Ramp);
    const std::string text = d.doc.Text();
    EXPECT_EQ(d.Reloaded(), text);
}

TEST(EditorKeyEase, MovedKeysKeepTheirEasesAndReplaceWhatTheyLandOn)
{
    EaseDoc d;
    d.doc.SetKeyEase({d.Level(4)}, OMZ_KeyEase::Smooth);
    d.doc.SetKeyEase({d.Level(8)}, OMZ_KeyEase::Step);
    // 4 moves onto 8's place: the key there, ease and all, gives way.
    ASSERT_TRUE(d.doc.MoveKeys({d.Level(4)}, B(4)));
    EXPECT_EQ(d.EaseOf(d.Level(8)), OMZ_KeyEase::Smooth);
    ASSERT_TRUE(d.doc.MoveKeys({d.Level(8)}, B(1)));
    EXPECT_EQ(d.EaseOf(d.Level(9)), OMZ_KeyEase::Smooth);
    // A key without an ease landing on one with an ease leaves none there.
    d.doc.SetKeyEase({d.Level(12)}, OMZ_KeyEase::Ramp);
    ASSERT_TRUE(d.doc.MoveKeys({d.Level(0)}, B(12)));
    EXPECT_EQ(d.EaseOf(d.Level(12)), OMZ_KeyEase::None);
}

TEST(EditorKeyEase, TheCurveSampledIsTheKernelsValue)
{
    EaseDoc d;
    d.doc.SetKeyEase({d.Level(0)}, OMZ_KeyEase::Ramp);
    d.doc.SetKeyEase({d.Level(4)}, OMZ_KeyEase::Step);
    d.doc.SetKeyEase({d.Level(8)}, OMZ_KeyEase::Smooth);
    std::vector<float> beats;
    for (int i = -8; i <= 16 * 7; ++i)
        beats.push_back(static_cast<float>(i / 7.0));
    std::vector<double> values;
    ASSERT_TRUE(d.doc.SampleCurve(kWhite, d.level, beats, values));
    ASSERT_EQ(values.size(), beats.size());

    // The kernel reading the saved text on its own.
    omztest::DemoPtr demo;
    ASSERT_TRUE(demo->LoadFromText(d.doc.Text(), "eased"));
    ASSERT_FALSE(demo->GetLayers().empty());
    COmzLayer* layer = demo->GetLayers().front();
    COmzProp<float>* level = nullptr;
    for (COmzPropBase* p : layer->GetProperties())
        if (p->GetPropId() == PROP_WHITE_LEVEL)
            level = dynamic_cast<COmzProp<float>*>(p);
    ASSERT_NE(level, nullptr);
    bool stepHeld = false;
    for (size_t i = 0; i < beats.size(); ++i) {
        EXPECT_EQ(values[i], static_cast<double>(level->GetValueAt(beats[i]))) << "beat " << beats[i];
        stepHeld = stepHeld || (beats[i] > 4.0f && beats[i] < 8.0f && values[i] == 40.0);
    }
    EXPECT_TRUE(stepHeld); // the step segment is drawn flat
    EXPECT_EQ(values[8 + 2 * 7], 10.0); // beat 2 of the ramp: 40 * (1/2)^2
}

TEST(EditorKeyEase, RandomEditsUndoneAndRedoneSaveAndReadBackAsTheyStand)
{
    EaseDoc d;
    omztest::Lcg rng{20261218u};
    const std::string start = d.doc.Text();
    for (int i = 0; i < 300; ++i) {
        const KeyRef key = d.Level(rng.Below(16));
        switch (rng.Below(6)) {
        case 0:
            d.doc.SetBeat(static_cast<float>(key.ticks) / OMZ_TICKS_PER_BEAT);
            d.doc.SetFloat(kWhite, d.level, rng.Uniform(-50.0f, 50.0f));
            break;
        case 1:
            d.doc.DeleteKeys({key});
            break;
        case 2:
        case 3:
            d.doc.SetKeyEase({key, d.Level(rng.Below(16))}, static_cast<OMZ_KeyEase>(rng.Below(OMZ_KEY_EASE_COUNT)));
            break;
        case 4:
            d.doc.Undo();
            break;
        default:
            d.doc.Redo();
            break;
        }
        if (i % 25 == 24) {
            const std::string text = d.doc.Text();
            ASSERT_EQ(d.Reloaded(), text) << "after edit " << i;
        }
    }
    // Undone to the start, the text is the first one.
    while (d.doc.Undo()) {
    }
    EXPECT_EQ(d.doc.Text(), start);
}
