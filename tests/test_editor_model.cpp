// The editor's document model, without a window: every edit undoes to the
// same document text and redoes to the edited one; drags are one step; key
// edits give the tracks they should; saving is atomic; recovery after a crash
// and changes on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "CountText.h"
#include "EditorDocument.h"
#include "PlaybackClock.h"
#include "anim/OmzKey.h"
#include "anim/OmzModifiable.h"
#include "anim/OmzProp.h"
#include "anim/OmzPropBase.h"
#include "anim/OmzPropBool.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "layers/OmzLayer.h"
#include "platform/AudioOutput.h"
#include "resources/OmzResource.h"
#include "support/EditorProps.h"
#include "support/TestFiles.h"

namespace {

// The comma expression runs the call while this file's globals are initialised, ahead of the test
// bodies, and makes the constant true whatever the call returns. The constant exists for that side
// effect, so dropping it as unread would drop the call too.
const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);

// Writes the live demo out afresh, apart from EditorDocument::Text(). The tests compare the two
// strings, so an edit that reaches the demo but not the document's own text, or the reverse, shows
// up as a difference.
std::string DemoText(EditorDocument& doc)
{
    std::string text;
    doc.Demo().Save(text);
    return text;
}

using omztest::PropIndex;

// Ticks of a number of beats.
int64_t B(int64_t beats) { return BeatTicks(beats); }

// Gives the key positions in beats, in the order Keys() lists them. Callers compare the vector
// exactly, so both the order and the absence of extra keys are checked. With the base document the
// white level gives {0, 4, 8, 12}.
std::vector<double> Frames(EditorDocument& doc, ObjectRef ref, int prop)
{
    std::vector<double> frames;
    for (const KeyInfo& key : doc.Keys(ref, prop))
        frames.push_back(key.Frame());
    return frames;
}

// Runs parallel to Frames: entry i here belongs to the key at entry i there, since both walk the
// same Keys() list. A key that moved but kept its value is seen by comparing the two vectors
// together.
std::vector<double> Values(EditorDocument& doc, ObjectRef ref, int prop)
{
    std::vector<double> values;
    for (const KeyInfo& key : doc.Keys(ref, prop))
        values.push_back(key.value);
    return values;
}

// Writes a file and moves its modification time on, so that a change is
// seen even within one tick of the file system's clock.
void Rewrite(const std::string& path, const std::string& text)
{
    // Shared by the calls of the whole process, so two rewrites do not get the same time, even on
    // different paths. The first call stamps 2000000001, the second 2000000002.
    static long tick = 0;
    omztest::WriteText(path, text);
    struct timespec times[2];
    // Entry 0 is the access time and entry 1 the modification time, as utimensat takes them. The
    // stamp must be set after the write above, since writing sets the modification time to the
    // current clock.
    times[0].tv_sec = times[1].tv_sec = 2000000000 + (++tick);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A document with two image resources, a sprite showing the first, a white
// fade with a keyed level and a 3D object layer; undo history emptied by
// saving and reopening it.
const ObjectRef kSky = ObjectRef::Resource(0);
const ObjectRef kLogo = ObjectRef::Resource(1);
// A reference is a kind and a position, not an identity. After a move, cut or delete, kSprite
// means whatever layer now stands at position 0, so tests that reorder objects go on with explicit
// ObjectRef::Layer(n) values.
const ObjectRef kSprite = ObjectRef::Layer(0);
const ObjectRef kWhite = ObjectRef::Layer(1);
const ObjectRef kObject = ObjectRef::Layer(2);

// Returns void because gtest's ASSERT macros leave the function with a plain return. A failure
// here ends this helper and not the test that called it, so the calling test goes on with the
// document as it then is.
void MakeBase(EditorDocument& doc, const std::string& path)
{
    doc.New();
    // The constants above hold only if objects are appended in this order. Asserting the returned
    // references pins that down before a test relies on kLogo or kObject.
    ASSERT_EQ(doc.Add("AddResImage"), kSky);
    ASSERT_EQ(doc.Add("AddResImage"), kLogo);
    ASSERT_EQ(doc.Add("AddLayerSprite"), kSprite);
    ASSERT_EQ(doc.Add("AddLayerWhite"), kWhite);
    ASSERT_EQ(doc.Add("AddLayerObject3D"), kObject);
    doc.Rename(kSky, "sky");
    doc.Rename(kLogo, "logo");
    doc.Rename(kSprite, "title");
    doc.Rename(kWhite, "flash");
    // The sprite refers to the picture by its name, so this must come after the rename to "sky".
    // Tests of renaming, cutting and recovery depend on that link.
    doc.SetString(kSprite, PropIndex(doc, kSprite, PROP_IMAGE_NAME), "sky");
    const int level = PropIndex(doc, kWhite, PROP_WHITE_LEVEL);
    // The white level is animated from the start, so each value set becomes a key at the beat:
    // 0:0, 4:40, 8:80, 12:120. The points lie on one line, which lets tests predict the value
    // between keys, such as 60 at beat 6.
    for (int beat : {0, 4, 8, 12}) {
        doc.SetBeat(static_cast<float>(beat));
        doc.SetFloat(kWhite, level, static_cast<float>(beat * 10));
    }
    doc.SetBeat(0.0f);
    std::string error;
    ASSERT_TRUE(doc.SaveAs(path, error)) << error;
    ASSERT_TRUE(doc.Open(path, error)) << error;
}

// One row of the undo test. The function returns whether the edit took effect, and it may move the
// beat first, since moving the beat changes no text and adds no undo step.
struct EditCase {
    const char* name;
    std::function<bool(EditorDocument&)> edit;
};

// Looks the index up in the layer standing at position 1, so that layer must have a white level
// when this is called. The index also serves other layers made by the same factory, which is how
// the paste and copy tests use it.
int Level(EditorDocument& doc) { return PropIndex(doc, kWhite, PROP_WHITE_LEVEL); }

// Built once, on the first call. The lambdas capture nothing and get a freshly made base document,
// so the cases do not depend on one another. An added case must change the text and amount to
// exactly one undo step, or the test that runs the list fails.
const std::vector<EditCase>& EditCases()
{
    static const std::vector<EditCase> cases = {
        {"add layer", [](EditorDocument& d) { return !d.Add("AddLayerBlurX").IsNone(); }},
        {"add resource", [](EditorDocument& d) { return !d.Add("AddResObject3D").IsNone(); }},
        {"rename", [](EditorDocument& d) { return d.Rename(kWhite, "blink <&\">"); }},
        {"hide", [](EditorDocument& d) { return d.SetVisible(kSprite, false); }},
        {"set keyed float at a new beat",
         [](EditorDocument& d) {
             // Beat 6.5 lies in the row that starts at beat 6, where the base has no key. The edit
             // therefore inserts a key between those at 4 and 8 instead of changing one.
             d.SetBeat(6.5f);
             return d.SetFloat(kWhite, Level(d), 99.0f);
         }},
        {"set keyed float on a key",
         [](EditorDocument& d) {
             // The base has a key of 40 at beat 4, so this edit replaces a value and leaves the
             // number of keys as it was.
             d.SetBeat(4.0f);
             return d.SetFloat(kWhite, Level(d), 77.0f);
         }},
        {"set int", [](EditorDocument& d) { return d.SetInt(kSprite, PropIndex(d, kSprite, PROP_ALPHA), 12); }},
        {"set bool", [](EditorDocument& d) { return d.SetBool(kSprite, PropIndex(d, kSprite, PROP_WAVE), false); }},
        {"set text", [](EditorDocument& d) { return d.SetString(kSky, PropIndex(d, kSky, PROP_FILENAME), "a.jpg"); }},
        {"set flags", [](EditorDocument& d) { return d.SetFlags(kWhite, Level(d), false, true); }},
        {"set number", [](EditorDocument& d) { return d.SetNumber(kObject, PropIndex(d, kObject, PROP_TZ), 9.5); }},
        {"add key here",
         [](EditorDocument& d) {
             // The sprite's centre has no keys in the base, so this covers the first key of a
             // track.
             d.SetBeat(2.0f);
             return d.AddKeyHere(kSprite, PropIndex(d, kSprite, PROP_CENTER_X));
         }},
        {"key value", [](EditorDocument& d) { return d.SetKeyValue(KeyRef{kWhite, Level(d), B(8)}, 5.0); }},
        {"move keys", [](EditorDocument& d) { return d.MoveKeys({KeyRef{kWhite, Level(d), B(4)}}, B(1)); }},
        {"delete keys", [](EditorDocument& d) { return d.DeleteKeys({KeyRef{kWhite, Level(d), B(12)}}); }},
        {"key eases",
         [](EditorDocument& d) {
             // The call returns how many keys it changed. Both keys exist in the base, so anything
             // but 2 means one was skipped.
             return d.SetKeyEase({KeyRef{kWhite, Level(d), B(4)}, KeyRef{kWhite, Level(d), B(8)}},
                                 OMZ_KeyEase::Ramp) == 2;
         }},
        {"paste keys",
         [](EditorDocument& d) {
             // Copying is not a step of its own, so the pair still undoes at once. The earliest
             // copied key lands on the beat given and the spacing is kept: 0 and 4 become 20 and
             // 24.
             d.CopyKeys({KeyRef{kWhite, Level(d), B(0)}, KeyRef{kWhite, Level(d), B(4)}});
             return d.PasteKeys(B(20));
         }},
        {"copy object keys", [](EditorDocument& d) { return d.CopyObjectKeys(kWhite, B(0), B(8), B(32)); }},
        {"delete object keys", [](EditorDocument& d) { return d.DeleteObjectKeys(kWhite, B(3), B(9)); }},
        {"cut", [](EditorDocument& d) { return d.Cut(kWhite); }},
        {"cut and paste",
         [](EditorDocument& d) {
             // Cut and paste would be two steps; the bracket joins them into the single one the
             // test expects. The result is kept in a variable so that EndChange runs even when the
             // cut fails. The object cut is the last layer, so kSprite still names the sprite
             // afterwards.
             d.BeginChange();
             const bool done = d.Cut(kObject) && !d.PasteBefore(kSprite).IsNone();
             d.EndChange();
             return done;
         }},
        {"duplicate", [](EditorDocument& d) { return !d.Duplicate(kSprite).IsNone(); }},
        {"delete layer", [](EditorDocument& d) { return d.Delete(kSprite); }},
        {"delete resource", [](EditorDocument& d) { return d.Delete(kSky); }},
        {"move down", [](EditorDocument& d) { return d.Move(kSprite, 2) == ObjectRef::Layer(2); }},
        {"move up", [](EditorDocument& d) { return d.Move(kObject, -1) == ObjectRef::Layer(1); }},
        {"music tempo",
         [](EditorDocument& d) {
             return d.SetFloat(ObjectRef::Music(), PropIndex(d, ObjectRef::Music(), PROP_MUSIC_BPM), 120.0f);
         }},
        {"music keyed",
         [](EditorDocument& d) {
             // Two edits in one bracket: the tempo is first made animated, then given a key at the
             // current beat. The && skips the key if the flags were refused, while EndChange below
             // still closes the bracket.
             const int bpm = PropIndex(d, ObjectRef::Music(), PROP_MUSIC_BPM);
             d.BeginChange();
             const bool done = d.SetFlags(ObjectRef::Music(), bpm, true, false) &&
                               d.AddKeyHere(ObjectRef::Music(), bpm);
             d.EndChange();
             return done;
         }},
        {"drag",
         [](EditorDocument& d) {
             // The moves change the demo as they come and EndDrag turns them into one step. It has
             // to run before the test reads the texts, since a drag still open has no step to
             // undo.
             d.SetBeat(3.0f);
             if (!d.BeginDrag(kSprite, 10, 10, EditorDocument::kButtonLeft))
                 return false;
             d.Drag(20, 30, EditorDocument::kButtonLeft);
             d.Drag(40, 50, EditorDocument::kButtonLeft);
             d.EndDrag();
             return true;
         }},
    };
    return cases;
}

// Reads the model's text into a demo of its own: what a player would get.
struct SavedDemo {
    // Holds one reference to a demo of its own and gives it back in the destructor, so use it as a
    // local and do not copy it. The load is checked with EXPECT because gtest's fatal macros
    // cannot be used in a constructor.
    explicit SavedDemo(const std::string& text) : demo(new COmzDemo())
    {
        demo->AddRef();
        EXPECT_TRUE(demo->LoadFromText(text, "saved"));
    }
    ~SavedDemo() { demo->Release(); }
    // Steps through the lists without checking the index, so the reference must name an object the
    // text really holds. Whatever is neither music nor a layer is looked up among the resources.
    // The pointer is good as long as this SavedDemo lives.
    COmzModifiable* Object(ObjectRef ref) const
    {
        if (ref.kind == ObjectRef::Kind::Music)
            return demo->GetMusic();
        if (ref.kind == ObjectRef::Kind::Layer)
            return *std::next(demo->GetLayers().begin(), ref.index);
        return *std::next(demo->GetResources().begin(), ref.index);
    }
    COmzDemo* demo;
};

// The value drawing reads now (the kernel's GetValue, cache and all).
double DrawnValue(COmzPropBase* property)
{
    // The casts find the property's kind at run time. Integers widen to double and booleans become
    // 1 or 0, so that the result can be compared directly with EditorDocument::GetNumber.
    if (auto* f = dynamic_cast<COmzProp<float>*>(property))
        return f->GetValue();
    if (auto* i = dynamic_cast<COmzProp<int>*>(property))
        return i->GetValue();
    if (auto* b = dynamic_cast<COmzPropBool*>(property))
        return b->GetValue() ? 1.0 : 0.0;
    // Reached by texts, which have no number to draw. The caller below skips them before it gets
    // here, so this 0 is not compared with anything.
    return 0.0;
}

// What a property holds, as text to compare: flags, default value and keys
// (frames in ticks, values as words, eases), or a text's value.
std::string Held(COmzPropBase* property)
{
    // The flags come first so that two properties with equal values but different animation
    // settings still compare unequal.
    std::string held = std::string("animated ") + (property->GetAnimable() ? "1" : "0") + ", interpolated " +
                       (property->GetInterpolate() ? "1" : "0") + ", default ";
    // A float goes in as the integer from OMZ_FloatToWord and not as decimal text: std::to_string
    // writes six decimals, so values that differ further down would look the same.
    if (auto* f = dynamic_cast<COmzProp<float>*>(property))
        held += std::to_string(OMZ_FloatToWord(f->GetDefaultValue()));
    else if (auto* i = dynamic_cast<COmzProp<int>*>(property))
        held += std::to_string(i->GetDefaultValue());
    else if (auto* b = dynamic_cast<COmzPropBool*>(property))
        held += b->GetDefaultValue() ? "1" : "0";
    else if (auto* t = dynamic_cast<COmzPropString*>(property))
        held += "\"" + t->GetValue() + "\"";
    held += ", keys";
    // Walks the track in its stored order, so the same keys in another order count as a
    // difference. Each entry is ticks, raw value word and ease name, joined by colons.
    for (const COmzKey& key : property->GetTrack())
        held += " " + std::to_string(key.GetTicks()) + ":" + std::to_string(key.m_ulValue) + ":" +
                OMZ_KeyEaseText(key.m_eEase);
    return held;
}

// One line per marker in list order, with the beat as a word for the same exactness as in Held.
// Beats that have no exact decimal form, such as sevenths, must come back from the text unchanged
// to match.
std::string MarkersHeld(const OMZ_MarkerList& markers)
{
    std::string held;
    for (const OMZ_Marker& marker : markers)
        held += std::to_string(OMZ_FloatToWord(marker.beat)) + " \"" + marker.name + "\"\n";
    return held;
}

// Every property of every object, as the model shows it, as the demo draws
// it at the beat and as its saved text gives it there, flags and keys
// included (in the middle of a drag too); and the grid and the markers.
void ExpectShownIsSaved(EditorDocument& doc)
{
    // Between BeginDrag and EndDrag the two texts are not compared. The checks below still run
    // then, because they work from DemoText, which is written from the live demo at that moment.
    if (!doc.IsDragging()) {
        EXPECT_EQ(doc.Text(), DemoText(doc));
    }
    // The order of this line and the next matters. Reading a demo sets the process-wide frame
    // clock and key grid, so the document's own demo is drawn afterwards; both sets of properties
    // are then read at this document's beat.
    SavedDemo saved(DemoText(doc));
    doc.Demo().DrawFrame(doc.Beat());
    std::vector<ObjectRef> refs{ObjectRef::Music()};
    for (int i = 0; i < doc.LayerCount(); ++i)
        refs.push_back(ObjectRef::Layer(i));
    for (int i = 0; i < doc.ResourceCount(); ++i)
        refs.push_back(ObjectRef::Resource(i));
    EXPECT_EQ(doc.RowsPerBeat(), saved.demo->GetRowsPerBeat());
    EXPECT_EQ(MarkersHeld(doc.Markers()), MarkersHeld(saved.demo->GetMarkers()));
    for (const ObjectRef& ref : refs) {
        for (int p = 0; p < doc.PropertyCount(ref); ++p) {
            PropInfo info;
            // A shadowed property shares its id with an earlier one in the same object, like the
            // video layer's second zoom. The model refuses to edit it, so it is left out of the
            // comparison.
            if (!doc.Property(ref, p, info) || info.shadowed)
                continue;
            SCOPED_TRACE(doc.ObjectName(ref) + " / " + info.name);
            // The same index is used on both sides. That works because the text recreates an
            // object of the same class, whose property list has the same order.
            COmzPropBase* mine = doc.Object(ref)->GetProperties()[static_cast<size_t>(p)];
            COmzPropBase* theirs = saved.Object(ref)->GetProperties()[static_cast<size_t>(p)];
            EXPECT_EQ(Held(mine), Held(theirs));
            // A text's value was already compared inside Held, and it has no number to draw.
            if (info.kind == PropKind::String)
                continue;
            // The demo read back is the reference. The model's number and the live property are
            // both held to it with exact equality, so a stale cached value in either one fails
            // here.
            const double expected = DrawnValue(theirs);
            EXPECT_EQ(doc.GetNumber(ref, p), expected);
            EXPECT_EQ(DrawnValue(mine), expected);
            EXPECT_EQ(mine->GetTrack().size(), theirs->GetTrack().size());
        }
    }
}

class EditorModel : public ::testing::Test {
protected:
    // Gives each test a folder named after it. XDG_STATE_HOME is pointed inside it before a
    // document exists, because recovery files are written below that directory; otherwise a test
    // would find the recovery files of other tests or of the user.
    void SetUp() override
    {
        folder = omztest::ScratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
        path = folder + "/demo.xml";
    }
    std::string folder;
    std::string path;
};

// ---- Undo and redo -------------------------------------------------------------

TEST_F(EditorModel, EveryEditUndoesToTheSameTextAndRedoesToTheEditedOne)
{
    // A new document for each case keeps the history free of earlier steps. The checks that
    // nothing is left to undo or redo depend on that.
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        EditorDocument doc;
        MakeBase(doc, path);
        const std::string before = DemoText(doc);
        ASSERT_EQ(doc.Text(), before);
        ASSERT_FALSE(doc.IsModified());
        ASSERT_TRUE(c.edit(doc));
        const std::string after = DemoText(doc);
        // A case that reports success without changing the text would make the undo checks below
        // pass for nothing.
        EXPECT_NE(after, before);
        EXPECT_EQ(doc.Text(), after);
        EXPECT_TRUE(doc.IsModified());
        ASSERT_TRUE(doc.CanUndo());

        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(DemoText(doc), before);
        EXPECT_EQ(doc.Text(), before);
        EXPECT_FALSE(doc.IsModified());
        // After one undo the history must be empty. This is what shows that the drag, the
        // bracketed cut and paste and the two-part tempo edit are single steps.
        EXPECT_FALSE(doc.CanUndo());

        ASSERT_TRUE(doc.Redo());
        EXPECT_EQ(DemoText(doc), after);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_FALSE(doc.CanRedo());
    }
}

TEST_F(EditorModel, BracketedChangesAreOneStepAndNoChangeIsNoStep)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const std::string before = doc.Text();
    // Brackets nest. The inner EndChange leaves the change open and the step is made when the
    // outer one closes, so a single undo takes back both renames and the added layer.
    doc.BeginChange();
    doc.BeginChange();
    doc.Rename(kSprite, "a");
    doc.EndChange();
    doc.Rename(kWhite, "b");
    doc.Add("AddLayerBlack");
    EXPECT_FALSE(doc.CanUndo()); // still open
    doc.EndChange();
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_FALSE(doc.CanUndo());

    // Setting what is already there, or a copy, adds no step.
    doc.Rename(kSprite, "title");
    EXPECT_TRUE(doc.Copy(kSprite));
    EXPECT_EQ(doc.Text(), before);
    EXPECT_FALSE(doc.CanUndo());
    // The undone step can still be redone, which shows that nothing was recorded by the rename or
    // the copy: a new step would have dropped it, as the next test shows.
    EXPECT_TRUE(doc.CanRedo());
}

TEST_F(EditorModel, AnEditAfterUndoDropsTheRedoSteps)
{
    EditorDocument doc;
    MakeBase(doc, path);
    // The history is title, one, two. Undoing returns to "one", and the rename to "three" replaces
    // the undone "two"; the undo after it must therefore give "one" again.
    doc.Rename(kSprite, "one");
    doc.Rename(kSprite, "two");
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.CanRedo());
    doc.Rename(kSprite, "three");
    EXPECT_FALSE(doc.CanRedo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.ObjectName(kSprite), "one");
}

// Random editing sessions over one or more documents in one process. Each
// step edits one document, with arguments in range or not; documents edit
// after others were loaded, drawn or read back, which set the kernel's
// process-wide frame clock and key grid. After every step the document
// edited shows what its text gives when read back, a step undoes to the text
// before it and redoes to the text after it byte for byte, a value set on an
// animated property keys the row holding the beat on its own grid, and key
// navigation never stays on a key.
class RandomSession {
public:
    // The seed fixes the whole sequence, so a failure can be replayed from the seed and step in
    // its trace. Some calls below draw several numbers in one argument list, whose order C++
    // leaves to the compiler, so a replay holds for the same build.
    explicit RandomSession(uint32_t seed) : random(seed) {}

    // A number below n: a generator whose successive numbers are
    // independent in every bit, so that objects, properties and
    // operations meet in every combination.
    int Next(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }

    // Makes one edit and checks the document, then undoes and redoes the edit. The document is
    // left at the text after the edit, so the probe does not alter the course of the session.
    void Step(EditorDocument& doc)
    {
        const std::string before = doc.Text();
        // Set by Edit when the step was itself an undo or redo. The newest step in the history is
        // then not one that started from the text taken above, so undoing it would not lead back
        // there.
        bool undoing = false;
        Edit(doc, undoing);
        ASSERT_EQ(doc.Text(), DemoText(doc));
        ExpectShownIsSaved(doc);
        // Seeks, copies and refused edits leave the text as it was and add no step. Undoing after
        // one of them would take back an older edit and the comparison would fail wrongly.
        if (undoing || doc.Text() == before || !doc.CanUndo())
            return;
        const std::string after = doc.Text();
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), before);
        EXPECT_EQ(DemoText(doc), before);
        ASSERT_TRUE(doc.Redo());
        EXPECT_EQ(doc.Text(), after);
        EXPECT_EQ(DemoText(doc), after);
    }

private:
    void Edit(EditorDocument& doc, bool& undoing)
    {
        // The strings cover no text, a name that is in use, characters XML must escape, bytes
        // outside ASCII, a file path, and a tab with a line break. They must come back unchanged
        // when the saved text is read.
        const char* texts[] = {"", "sky", "a <b> & \"c\"", "\xc3\xa9t\xc3\xa9", "pictures/x.jpg", "tab\tand\nline"};
        const ObjectRef::Kind kinds[] = {ObjectRef::Kind::Layer, ObjectRef::Kind::Resource, ObjectRef::Kind::Music,
                                         ObjectRef::Kind::None};
        const ObjectRef::Kind kind = kinds[Next(4)];
        // For three picks in four the index lies in range. Otherwise Next(count + 2) - 1 runs from
        // one below to one past the end: with 3 objects, from -1 to 3. The count > 0 test comes
        // first so that Next is not given 0. Music and the empty kind get an index as well.
        const int count = kind == ObjectRef::Kind::Layer ? doc.LayerCount() : doc.ResourceCount();
        // Mostly objects and properties that exist, sometimes others.
        const ObjectRef ref{kind, count > 0 && Next(4) ? Next(count) : Next(count + 2) - 1};
        const int props = doc.PropertyCount(ref);
        const int prop = props > 0 && Next(4) ? Next(props) : Next(props + 2) - 1;
        // Keys on beats and on rows of the finer grids.
        const int64_t frame = B(Next(40) - 5) + Next(4) * 24 + Next(3) * 32 % 96;
        // The row length in ticks on this document's own grid. Moves and pastes below use
        // multiples of it, so they follow the grid when a session changes the rows per beat.
        const int64_t row = doc.RowStep();
        // Numbers 0 to 24 have cases and 25 falls to the default, so about one step in 26 is an
        // undo or redo. A new case needs the number in Next raised with it, or the default is no
        // longer reached.
        switch (Next(26)) {
        case 0: doc.Add(EditorDocument::Factories()[static_cast<size_t>(Next(16))].factoryName, ref); break;
        case 1:
            if (Next(2)) {
                doc.Rename(ref, texts[Next(6)]);
            } else {
                // A name that leads somewhere, so that renames carry it.
                const std::vector<std::string> choices = doc.NameChoices(ref, prop);
                // An out-of-range or plain property offers no names. The test keeps Next from
                // being called with 0.
                if (!choices.empty())
                    doc.SetString(ref, prop, choices[static_cast<size_t>(Next(static_cast<int>(choices.size())))]);
            }
            break;
        case 2: doc.SetVisible(ref, Next(2) != 0); break;
        case 3: doc.Cut(ref); break;
        case 4: doc.Copy(ref); break;
        case 5: doc.PasteBefore(ref); break;
        case 6: doc.Duplicate(ref); break;
        case 7: doc.Delete(ref); break;
        case 8: doc.Move(ref, Next(7) - 3); break;
        // The values run from -50 to 199.75 in quarters. Quarters are exact in binary, so a float
        // property takes them without rounding.
        case 9: SetNumber(doc, ref, prop, Next(1000) / 4.0 - 50.0); break;
        case 10: doc.SetString(ref, prop, texts[Next(6)]); break;
        case 11: doc.SetFlags(ref, prop, Next(2) != 0, Next(2) != 0); break;
        case 12: doc.AddKeyHere(ref, prop); break;
        case 13: doc.SetKeyValue(KeyRef{ref, prop, frame}, Next(100)); break;
        // The second key lies one row after the first and both move by -4 to 4 rows. They can land
        // on each other's old places, and a move by 0 rows is tried too.
        case 14: doc.MoveKeys({KeyRef{ref, prop, frame}, KeyRef{ref, prop, frame + row}}, (Next(9) - 4) * row); break;
        case 15: doc.DeleteKeys({KeyRef{ref, prop, frame}}); break;
        case 16:
            // Half of the pastes name a target object, which may not have the copied property; the
            // other half go back onto the property the keys came from.
            doc.CopyKeys({KeyRef{ref, prop, frame}, KeyRef{ref, prop, frame + B(4)}});
            doc.PasteKeys(B(Next(40)) + Next(8) * row, Next(2) ? ref : ObjectRef());
            break;
        case 17: doc.CopyObjectKeys(ref, frame, frame + B(Next(10)), B(Next(60) - 10) + Next(4) * row); break;
        case 18: doc.DeleteObjectKeys(ref, frame, frame + B(Next(10))); break;
        case 19:
            // The drag is moved and ended only when it began. A refused BeginDrag, for a resource
            // or a missing layer for example, leaves nothing open to end.
            if (doc.BeginDrag(ref, static_cast<float>(Next(512)), static_cast<float>(Next(256)), 0x1u << Next(5))) {
                for (int i = 0; i < 3; ++i)
                    doc.Drag(static_cast<float>(Next(512)), static_cast<float>(Next(256)), 0x13u);
                doc.EndDrag();
            }
            break;
        case 20: doc.SetBeat(Next(600) / 12.0f - 5.0f); break;
        // Gives 1, 2, 4, 8, 16 or 32 rows, or 3, 6, 12 or 24. The thirds matter because their
        // beats have no exact float form.
        case 21: doc.SetRowsPerBeat(Next(2) ? 1 << Next(6) : 3 << Next(4)); break;
        case 22:
            // Markers go on eighths, which are exact in binary, or on sevenths, which are not.
            // Indexes for renaming and removing run from -1 to 2, so missing markers are tried as
            // well.
            if (Next(2))
                doc.AddMarker(Next(2) ? Next(200) / 8.0f : Next(300) / 7.0f, texts[Next(6)]);
            else if (Next(2))
                doc.RenameMarker(Next(4) - 1, texts[Next(6)]);
            else
                doc.RemoveMarker(Next(4) - 1);
            break;
        case 23: Navigate(doc, Next(2) ? 1 : -1); break;
        // Picks a row within one of the beats 0 to 39, up to and including the start of the next
        // beat. With a row of 24 ticks, 96 / 24 + 1 = 5 offsets are possible, 0 to 96.
        case 24: doc.SetBeat(static_cast<float>(OMZ_TicksToFrame(B(Next(40)) + Next(static_cast<int>(96 / row) + 1) * row))); break;
        default:
            undoing = true;
            if (Next(2))
                doc.Undo();
            else
                doc.Redo();
            break;
        }
    }

    // Any value entered on an animated property is a key at the row
    // holding the beat, on the document's own grid.
    void SetNumber(EditorDocument& doc, ObjectRef ref, int prop, double value)
    {
        // The expectation is worked out before the value is set. Property returns false for a
        // reference or index that does not exist, and the && then keeps the unfilled info from
        // being read.
        PropInfo info;
        const bool keys = doc.Property(ref, prop, info) && info.animable && !info.shadowed &&
                          info.kind != PropKind::String;
        const bool set = doc.SetNumber(ref, prop, value);
        if (keys) {
            // Refusal is a failure here even when the value equals the one shown. For properties
            // that are not animated nothing is claimed, since the reference may be out of range.
            EXPECT_TRUE(set);
            EXPECT_TRUE(doc.HasKeyAt(ref, prop, doc.RowTicks())) << OMZ_KeyFrameText(doc.RowTicks());
        }
    }

    // "," and "." as the editor does them, on a layer with keys, from a key
    // picked on the timeline (the beat at its frame as a float) or from
    // where the beat is: they go to the key's frame as a float, and never
    // stay on a key.
    void Navigate(EditorDocument& doc, int direction)
    {
        // Collects the keys of the first layer that has some, starting from a random layer and
        // wrapping round. The loop stops once keys is filled, so ref still names that layer for
        // the jumps below.
        std::vector<int64_t> keys;
        ObjectRef ref;
        // The + 1 keeps Next from getting 0 when there are no layers. The loop does not run then,
        // so the remainder by the layer count below is not taken either.
        const int first = Next(doc.LayerCount() + 1);
        for (int i = 0; i < doc.LayerCount() && keys.empty(); ++i) {
            ref = ObjectRef::Layer((first + i) % doc.LayerCount());
            for (int p = 0; p < doc.PropertyCount(ref); ++p)
                for (const KeyInfo& key : doc.Keys(ref, p))
                    keys.push_back(key.ticks);
        }
        if (keys.empty())
            return;
        // Half of the time the beat is put on a key through a float, as a click on the timeline
        // does. For a key on a third of a beat the float is slightly off the exact tick position,
        // which is the hard case for the comparison below.
        if (Next(2))
            doc.SetBeat(static_cast<float>(OMZ_TicksToFrame(keys[static_cast<size_t>(Next(static_cast<int>(keys.size())))])));
        for (int jump = 0; jump < 3; ++jump) {
            const float from = doc.Beat();
            int64_t key = 0;
            // No further key in that direction ends the walk; that is no failure.
            if (!(direction > 0 ? doc.NextKey(ref, -1, from, key) : doc.PrevKey(ref, -1, from, key)))
                return;
            const float to = static_cast<float>(OMZ_TicksToFrame(key));
            // The comparison is strict on purpose. If the search took the rounded float beat to be
            // just before the key it stands on, it would return the same key again and the beat
            // would not move.
            EXPECT_TRUE(direction > 0 ? to > from : to < from) << OMZ_KeyFrameText(key) << " from " << from;
            doc.SetBeat(to);
        }
    }

    std::mt19937 random;
};

// Runs a session over the documents and undoes each to its start and redoes
// it to its end.
void RunRandomSession(const std::vector<EditorDocument*>& docs, uint32_t seed, int steps)
{
    // Taken before the first step, one text per document in the same order as docs, so that
    // starts[i] can be compared with docs[i] at the end.
    std::vector<std::string> starts;
    for (EditorDocument* doc : docs)
        starts.push_back(doc->Text());
    RandomSession session(seed);
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
        // The document is drawn from the session's own generator, so the interleaving of several
        // documents is part of what the seed fixes.
        EditorDocument& doc = *docs[static_cast<size_t>(session.Next(static_cast<int>(docs.size())))];
        session.Step(doc);
        // An ASSERT inside Step returns from Step alone, so the loop has to ask for failures
        // itself. It stops at the first one, while the trace still names the seed and step that
        // caused it.
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
            return;
    }
    for (size_t i = 0; i < docs.size(); ++i) {
        EditorDocument& doc = *docs[i];
        // The end is after every step undone last was redone.
        while (doc.Redo()) {
        }
        // Read after the redo loop, because the session may have ended on an undo. Otherwise the
        // text would not match the far end of the history reached below.
        const std::string end = doc.Text();
        int undone = 0;
        while (doc.Undo())
            ++undone;
        // Guards against a session in which hardly any edit took hold. With 400 steps on one
        // document more than 400 / 16 = 25 steps must be there to undo; with 300 on two, more than
        // 300 / 32 = 9 for each.
        EXPECT_GT(undone, steps / (16 * static_cast<int>(docs.size())));
        EXPECT_EQ(DemoText(doc), starts[i]);
        while (doc.Redo())
            --undone;
        // As many redos as undos must have succeeded, so no step was lost or added while walking
        // the history both ways.
        EXPECT_EQ(undone, 0);
        EXPECT_EQ(DemoText(doc), end);
    }
}

TEST_F(EditorModel, ARandomSessionUndoesToTheStartAndRedoesToTheEnd)
{
    EditorDocument doc;
    MakeBase(doc, path);
    RunRandomSession({&doc}, 12345, 400);
}

TEST_F(EditorModel, RandomSessionsWithOtherSeedsKeepWhatIsShownSaved)
{
    for (uint32_t seed : {1u, 77u, 2026u}) {
        EditorDocument doc;
        MakeBase(doc, path);
        RunRandomSession({&doc}, seed, 300);
        // RunRandomSession returns to this loop after a failure, so the check is needed to keep
        // the next seed from running.
        if (HasFailure())
            return;
    }
}

// Two documents on different grids, edited in turns.
TEST_F(EditorModel, RandomSessionsOverTwoDocumentsKeepEachOnItsOwnGrid)
{
    for (uint32_t seed : {9u, 31337u}) {
        EditorDocument first, second;
        MakeBase(first, path);
        MakeBase(second, folder + "/second.xml");
        std::string error;
        // Four and three rows per beat share only the whole beats. A document that used the
        // process-wide grid left by the other one would put its keys on rows that are not its own.
        for (auto [doc, rows] : {std::make_pair(&first, 4), std::make_pair(&second, 3)}) {
            ASSERT_TRUE(doc->SetRowsPerBeat(rows));
            ASSERT_TRUE(doc->Save(error)) << error;
            const std::string saved = doc->Path();
            ASSERT_TRUE(doc->Open(saved, error)) << error; // no undo history
        }
        RunRandomSession({&first, &second}, seed, 300);
        if (HasFailure())
            return;
    }
}

// ---- Objects ---------------------------------------------------------------------

TEST_F(EditorModel, EveryFactoryAddsItsClassWithItsNumberedName)
{
    const std::vector<FactoryInfo>& factories = EditorDocument::Factories();
    // The table has 14 layer and 3 resource factories, counted again below. A new factory needs
    // these numbers changed along with the table.
    ASSERT_EQ(factories.size(), 17u);
    EditorDocument doc;
    int layers = 0, resources = 0;
    for (const FactoryInfo& f : factories) {
        SCOPED_TRACE(f.factoryName);
        const ObjectRef ref = doc.Add(f.factoryName);
        // Layers and resources are numbered apart. Only the chosen side of the conditional is
        // evaluated, so just one counter moves on, and with no selection given each object is
        // expected at the end of its list.
        ASSERT_EQ(ref, f.isLayer ? ObjectRef::Layer(layers++) : ObjectRef::Resource(resources++));
        EXPECT_EQ(doc.Object(ref)->GetClass(), f.className);
        EXPECT_EQ(doc.ObjectKindName(ref), f.displayName);
        EXPECT_FALSE(doc.ObjectName(ref).empty());
        EXPECT_NE(doc.ObjectName(ref), "Mon nom");
    }
    EXPECT_EQ(layers, 14);
    EXPECT_EQ(resources, 3);
    EXPECT_TRUE(doc.Add("AddNothing").IsNone());
    EXPECT_EQ(doc.ObjectKindName(ObjectRef::Music()), "Music");
    // With 14 layers, index 14 is one past the end. A missing object is a null pointer here, so
    // code that takes references from elsewhere has to test the result.
    EXPECT_EQ(doc.Object(ObjectRef::Layer(14)), nullptr);
    EXPECT_EQ(doc.Object(ObjectRef::Resource(-1)), nullptr);
    EXPECT_EQ(doc.Object(ObjectRef()), nullptr);
}

TEST_F(EditorModel, CutAndPasteKeepNamesAndReferences)
{
    EditorDocument doc;
    MakeBase(doc, path);
    // The picture the sprite names moves to the end of the resources.
    ASSERT_TRUE(doc.Cut(kSky));
    // What was cut is remembered with its kind, so a resource makes pasting possible among
    // resources and not among layers.
    EXPECT_TRUE(doc.CanPaste(ObjectRef::Kind::Resource));
    EXPECT_FALSE(doc.CanPaste(ObjectRef::Kind::Layer));
    // After the cut one resource is left, and index 5 is past the end. The paste goes to the end
    // of the list in that case, giving position 1.
    EXPECT_EQ(doc.PasteBefore(ObjectRef::Resource(5)), ObjectRef::Resource(1));
    EXPECT_EQ(doc.ObjectName(ObjectRef::Resource(1)), "sky");
    EXPECT_EQ(doc.Demo().GetResourceByName("sky"), doc.Object(ObjectRef::Resource(1)));
    // Pasting a cut object uses it up. This differs from a copy, which keeps the original and
    // pastes under a new name.
    EXPECT_FALSE(doc.CanPaste(ObjectRef::Kind::Resource));

    // The sprite goes above the fade; its picture name and keys stay.
    ASSERT_TRUE(doc.Cut(kSprite));
    EXPECT_EQ(doc.LayerCount(), 2);
    // Without the sprite the layers are the fade and the 3D object. Pasting before position 1 puts
    // it between the two.
    EXPECT_EQ(doc.PasteBefore(ObjectRef::Layer(1)), ObjectRef::Layer(1));
    EXPECT_EQ(doc.ObjectName(ObjectRef::Layer(1)), "title");
    EXPECT_EQ(doc.GetString(ObjectRef::Layer(1), PropIndex(doc, ObjectRef::Layer(1), PROP_IMAGE_NAME)), "sky");

    // A copy pastes as an identical object, the original staying.
    const std::string fadeBefore = doc.Text();
    ASSERT_TRUE(doc.Copy(ObjectRef::Layer(0)));
    EXPECT_EQ(doc.Text(), fadeBefore);
    EXPECT_EQ(doc.PasteBefore(ObjectRef::Layer(0)), ObjectRef::Layer(0));
    EXPECT_EQ(doc.ObjectName(ObjectRef::Layer(0)), "flash 2"); // names stay unique
    EXPECT_EQ(doc.ObjectName(ObjectRef::Layer(1)), "flash");
    // Level looks at position 1, which is the original fade after the paste at 0. The copy has the
    // same class, so the index fits both layers.
    EXPECT_EQ(Frames(doc, ObjectRef::Layer(0), Level(doc)), (std::vector<double>{0, 4, 8, 12}));
    EXPECT_EQ(Values(doc, ObjectRef::Layer(0), Level(doc)), Values(doc, ObjectRef::Layer(1), Level(doc)));

    // A layer is never pasted among resources.
    ASSERT_TRUE(doc.Cut(ObjectRef::Layer(0)));
    EXPECT_TRUE(doc.PasteBefore(ObjectRef::Resource(0)).IsNone());
    // The refused paste leaves the cut layer available, so a wrong target does not lose the
    // object.
    EXPECT_TRUE(doc.CanPaste(ObjectRef::Kind::Layer));
}

TEST_F(EditorModel, DuplicateDeleteAndMove)
{
    EditorDocument doc;
    MakeBase(doc, path);
    EXPECT_EQ(doc.Duplicate(kWhite), ObjectRef::Layer(2));
    EXPECT_EQ(doc.ObjectName(ObjectRef::Layer(2)), "flash 2");
    EXPECT_EQ(doc.LayerCount(), 4);
    // A move past either end stops at the end: with 4 layers, 0 + 10 becomes 3, and 3 - 10 becomes
    // 0. At the top already, a move by -1 returns the same position.
    EXPECT_EQ(doc.Move(ObjectRef::Layer(0), 10), ObjectRef::Layer(3));
    EXPECT_EQ(doc.ObjectName(ObjectRef::Layer(3)), "title");
    EXPECT_EQ(doc.Move(ObjectRef::Layer(3), -10), ObjectRef::Layer(0));
    EXPECT_EQ(doc.Move(ObjectRef::Layer(0), -1), ObjectRef::Layer(0));
    EXPECT_TRUE(doc.Delete(ObjectRef::Layer(1)));
    EXPECT_EQ(doc.LayerCount(), 3);
    // Three layers are left after the deletion, so position 3 no longer exists. The music belongs
    // to the document and cannot be deleted at all.
    EXPECT_FALSE(doc.Delete(ObjectRef::Layer(3)));
    EXPECT_FALSE(doc.Delete(ObjectRef::Music()));
}

// ---- Properties -------------------------------------------------------------------

TEST_F(EditorModel, PropertiesInListOrderWithKindRangeAndFlags)
{
    EditorDocument doc;
    const ObjectRef fade = doc.Add("AddLayerWhite");
    ASSERT_EQ(doc.PropertyCount(fade), 3);
    PropInfo info;
    // The second argument is the place in the object's property list, while info.id is the
    // property's PROP_ number. PropIndex turns an id into a place; the editing calls take the
    // place.
    ASSERT_TRUE(doc.Property(fade, 0, info));
    EXPECT_EQ(info.name, "Name");
    EXPECT_EQ(info.kind, PropKind::String);
    ASSERT_TRUE(doc.Property(fade, 1, info));
    EXPECT_EQ(info.name, "Visible");
    EXPECT_EQ(info.kind, PropKind::Bool);
    EXPECT_FALSE(info.animable);
    ASSERT_TRUE(doc.Property(fade, 2, info));
    EXPECT_EQ(info.name, "White Level");
    EXPECT_EQ(info.id, PROP_WHITE_LEVEL);
    EXPECT_EQ(info.kind, PropKind::Float);
    EXPECT_TRUE(info.animable);
    EXPECT_TRUE(info.interpolate);
    EXPECT_TRUE(info.hasRange);
    EXPECT_EQ(info.minimum, 0.0);
    EXPECT_EQ(info.maximum, 255.0);
    EXPECT_FALSE(info.shadowed);
    EXPECT_FALSE(doc.Property(fade, 3, info));
    // A float is written without needless decimals, 128 and not 128.000000, and a boolean as 1 or
    // 0.
    EXPECT_EQ(doc.ValueText(fade, 2), "128");
    EXPECT_EQ(doc.ValueText(fade, 1), "1");

    ASSERT_TRUE(doc.Property(ObjectRef::Music(), 1, info));
    EXPECT_EQ(info.name, "Music BPM");
    EXPECT_EQ(doc.GetNumber(ObjectRef::Music(), 1), 138.0);

    // Wrong kinds are refused.
    EXPECT_FALSE(doc.SetInt(fade, 2, 3));
    EXPECT_FALSE(doc.SetString(fade, 2, "x"));
    EXPECT_FALSE(doc.SetFloat(fade, 7, 1.0f));
}

TEST_F(EditorModel, TheVideoLayersSecondZoomIsShadowedAndNotEditable)
{
    EditorDocument doc;
    const ObjectRef video = doc.Add("AddLayerVideo");
    std::vector<int> zooms;
    // Goes through the list by hand since two properties carry the same id and both places are
    // needed.
    for (int i = 0; i < doc.PropertyCount(video); ++i) {
        PropInfo info;
        ASSERT_TRUE(doc.Property(video, i, info));
        if (info.id == PROP_ZOOM)
            zooms.push_back(i);
    }
    ASSERT_EQ(zooms.size(), 2u);
    PropInfo first, second;
    doc.Property(video, zooms[0], first);
    doc.Property(video, zooms[1], second);
    EXPECT_FALSE(first.shadowed);
    EXPECT_TRUE(second.shadowed);
    EXPECT_FALSE(doc.SetFloat(video, zooms[1], 2.0f));
    EXPECT_FALSE(doc.SetFlags(video, zooms[1], false, false));

    // The first one's own values survive saving and reading again, in the
    // editor and in any other reader of the file.
    ASSERT_TRUE(doc.SetFlags(video, zooms[0], false, false));
    ASSERT_TRUE(doc.SetFloat(video, zooms[0], 2.5f));
    const std::string text = doc.Text();
    // Undo takes back the value alone, as the flags were a step of their own. The redo must then
    // bring the 2.5 to the first zoom and not to the shadowed one of the same id.
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(DemoText(doc), text);
    std::string error;
    ASSERT_TRUE(doc.SaveAs(path, error)) << error;
    EditorDocument again;
    ASSERT_TRUE(again.Open(path, error)) << error;
    EXPECT_EQ(again.Text(), text);
    EXPECT_EQ(again.GetNumber(ObjectRef::Layer(0), zooms[0]), 2.5);
    // A plain kernel demo without the editor model, standing for another reader of the file. It is
    // reference counted: AddRef here is paired with the Release at the end, after which zoom must
    // not be used.
    COmzDemo* plain = new COmzDemo();
    plain->AddRef();
    ASSERT_TRUE(plain->Load(path));
    auto* zoom = static_cast<COmzProp<float>*>(plain->GetLayers().front()->GetProperties()[static_cast<size_t>(zooms[0])]);
    EXPECT_EQ(zoom->GetDefaultValue(), 2.5f);
    EXPECT_FALSE(zoom->GetAnimable());
    plain->Release();
}

TEST_F(EditorModel, SettingAValueWritesAKeyAtTheWholeBeatWhenAnimated)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int level = Level(doc);
    doc.SetBeat(6.75f);
    ASSERT_TRUE(doc.SetFloat(kWhite, level, 1.0f));
    // Beat 6.75 goes down to the start of its row, 6, and is not rounded to 7. The property index
    // -1 in the check below asks about the object's properties together.
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{0, 4, 6, 8, 12}));
    EXPECT_TRUE(doc.HasKeyAt(kWhite, level, B(6)));
    EXPECT_TRUE(doc.HasKeyAt(kWhite, -1, B(6)));
    EXPECT_FALSE(doc.HasKeyAt(kWhite, level, B(7)));

    // Not animated: the default value changes, no key.
    doc.SetFlags(kWhite, level, false, true);
    ASSERT_TRUE(doc.SetFloat(kWhite, level, 3.0f));
    EXPECT_TRUE(doc.Keys(kWhite, level).empty());
    EXPECT_EQ(doc.GetNumber(kWhite, level), 3.0);

    // The preview reads the new value at once (no stale cache).
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    doc.SetBeat(4.0f);
    // Drawing at beat 4 makes the property read its value, 40, before the key is changed. The
    // GetValue below must give 33 without another draw in between.
    doc.Demo().DrawFrame(4.0f);
    ASSERT_TRUE(doc.SetKeyValue(KeyRef{kWhite, level, B(4)}, 33.0));
    auto* property = static_cast<COmzProp<float>*>(doc.Object(kWhite)->GetProperties()[2]);
    EXPECT_EQ(property->GetValue(), 33.0f);

    int64_t frame = 0;
    // The searches leave out the beat they start from: from 4 the next key is 6 and the previous
    // one 0. At the last and the first key they return false.
    EXPECT_TRUE(doc.NextKey(kWhite, level, 4.0f, frame));
    EXPECT_EQ(frame, B(6));
    EXPECT_TRUE(doc.PrevKey(kWhite, -1, 4.0f, frame));
    EXPECT_EQ(frame, B(0));
    EXPECT_FALSE(doc.NextKey(kWhite, level, 12.0f, frame));
    EXPECT_FALSE(doc.PrevKey(kWhite, level, 0.0f, frame));
}

TEST_F(EditorModel, CurveSamplesFollowTheKernelWithoutMovingTheClock)
{
    EditorDocument doc;
    const ObjectRef fade = doc.Add("AddLayerWhite");
    // The keys are 0:0, 10:10, 20:30 and 30:0, chosen so that the curve differs from straight
    // lines in the middle stretch.
    const float values[] = {0, 10, 30, 0};
    for (int i = 0; i < 4; ++i) {
        doc.SetBeat(static_cast<float>(i * 10));
        doc.SetFloat(fade, 2, values[i]);
    }
    // The frame clock is shared by the whole process. It is set to an unusual value so that a
    // sampling call that moved it and did not put it back is noticed below.
    COmzPropBase::SetFrame(123.0f);
    std::vector<double> samples;
    ASSERT_TRUE(doc.SampleCurve(fade, 2, {5.0f, 15.0f, 25.0f, -3.0f, 40.0f}, samples));
    // At 15 there are keys on both sides of the stretch, and the smooth curve gives (9 * 10 + 9 *
    // 30 - 0 - 0) / 16 = 22.5 where a line gives 20. The outer stretches are straight, giving 5
    // and 15. Before the first key and after the last, the value of that key holds.
    EXPECT_EQ(samples, (std::vector<double>{5.0, 22.5, 15.0, 0.0, 0.0}));
    EXPECT_EQ(COmzPropBase::m_siFrame, 123.0f);
    EXPECT_FALSE(doc.SampleCurve(fade, 0, {1.0f}, samples)); // the name is text
}

// ---- Keys ---------------------------------------------------------------------------

TEST_F(EditorModel, MovingKeysKeepsTheirValuesAndReplacesKeysInTheWay)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int level = Level(doc);
    // 0:0 4:40 8:80 12:120; move 4 and 8 by +4: 8 replaces the old 8, the
    // old 8 goes to 12 replacing it.
    ASSERT_TRUE(doc.MoveKeys({KeyRef{kWhite, level, B(4)}, KeyRef{kWhite, level, B(8)}, KeyRef{kWhite, level, B(8)}}, B(4)));
    // The key at 8 is listed twice in the call but moves once; moved twice it would stand at 16.
    // The old key of 120 at 12 is gone, replaced by the 80.
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{0, 8, 12}));
    EXPECT_EQ(Values(doc, kWhite, level), (std::vector<double>{0, 40, 80}));
    EXPECT_FALSE(doc.MoveKeys({KeyRef{kWhite, level, B(5)}}, B(1))); // no such key
    // The sum would leave the range of key positions, so the move is refused and the key stays.
    // Negative positions are allowed, as the next move shows.
    EXPECT_FALSE(doc.MoveKeys({KeyRef{kWhite, level, B(12)}}, B(INT32_MAX)));
    ASSERT_TRUE(doc.MoveKeys({KeyRef{kWhite, level, B(0)}}, B(-3)));
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{-3, 8, 12}));
    // Keys that do not exist are passed over as long as one in the list does. With none found the
    // call returns false.
    ASSERT_TRUE(doc.DeleteKeys({KeyRef{kWhite, level, B(8)}, KeyRef{kWhite, level, B(99)}}));
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{-3, 12}));
    EXPECT_FALSE(doc.DeleteKeys({KeyRef{kWhite, level, B(99)}}));
}

TEST_F(EditorModel, CopiedKeysPasteAtABeatOntoTheirPropertyOrAnotherObject)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int level = Level(doc);
    // Nothing has been copied yet, so there is nothing to paste.
    EXPECT_FALSE(doc.PasteKeys(B(0)));
    // The key at 5 does not exist and is left out of the count.
    ASSERT_EQ(doc.CopyKeys({KeyRef{kWhite, level, B(4)}, KeyRef{kWhite, level, B(8)}, KeyRef{kWhite, level, B(5)}}), 2);
    EXPECT_TRUE(doc.HasCopiedKeys());
    // The earliest copied key goes to the beat given and the others keep their distance: 4 and 8
    // become 20 and 24. The copies stay available for the second paste below.
    ASSERT_TRUE(doc.PasteKeys(B(20)));
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{0, 4, 8, 12, 20, 24}));
    EXPECT_EQ(Values(doc, kWhite, level), (std::vector<double>{0, 40, 80, 120, 40, 80}));

    const ObjectRef other = doc.Add("AddLayerWhite");
    ASSERT_TRUE(doc.PasteKeys(B(1), other));
    EXPECT_EQ(Frames(doc, other, level), (std::vector<double>{1, 5}));
    // Not onto another kind of property.
    EXPECT_FALSE(doc.PasteKeys(B(1), kSprite));
}

TEST_F(EditorModel, ObjectKeysOverARangeAreCopiedAndDeleted)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int level = Level(doc);
    const int x = PropIndex(doc, kWhite, PROP_WHITE_LEVEL);
    ASSERT_EQ(x, level);
    // Both ends of the range belong to it: the keys at 4 and 8 are copied, to 100 and 104.
    ASSERT_TRUE(doc.CopyObjectKeys(kWhite, B(4), B(8), B(100)));
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{0, 4, 8, 12, 100, 104}));
    EXPECT_EQ(Values(doc, kWhite, level), (std::vector<double>{0, 40, 80, 120, 40, 80}));
    // Inside its own range: only the keys there before are copied.
    ASSERT_TRUE(doc.CopyObjectKeys(kWhite, B(0), B(8), B(4)));
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{0, 4, 8, 12, 100, 104}));
    // The source is read in full before anything is written: 0:0, 4:40 and 8:80 become 4:0, 8:40
    // and 12:80. Copying one key at a time would pick up the 0 just written at 4 and carry it on.
    EXPECT_EQ(Values(doc, kWhite, level), (std::vector<double>{0, 0, 40, 80, 40, 80}));
    // The range is given backwards and is taken as 4 to 104, ends included.
    ASSERT_TRUE(doc.DeleteObjectKeys(kWhite, B(104), B(4)));
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{0}));

    // Every keyed property of the object at once.
    const int centerX = PropIndex(doc, kSprite, PROP_CENTER_X);
    const int centerY = PropIndex(doc, kSprite, PROP_CENTER_Y);
    doc.SetBeat(2.0f);
    doc.SetFloat(kSprite, centerX, 5.0f);
    doc.SetFloat(kSprite, centerY, 6.0f);
    // The offset is measured from the start of the range and not from the first key: the key at 2
    // goes to 10 + (2 - 0) = 12. Pasting copied keys differs here, as it puts the first key itself
    // on the beat.
    ASSERT_TRUE(doc.CopyObjectKeys(kSprite, B(0), B(3), B(10)));
    EXPECT_EQ(Frames(doc, kSprite, centerX), (std::vector<double>{2, 12}));
    EXPECT_EQ(Frames(doc, kSprite, centerY), (std::vector<double>{2, 12}));
}

TEST(EditorSnap, RoundsToTheStepOrLeavesFree)
{
    // The value goes to the nearest multiple of the step: 3.6 / 0.5 = 7.2 gives 7 steps, 3.5, and
    // 3.13 / 0.25 = 12.52 gives 13 steps, 3.25. A step of 0 means no snapping and must not be
    // divided by.
    EXPECT_EQ(EditorDocument::Snap(3.4f, 1.0f), 3.0f);
    EXPECT_EQ(EditorDocument::Snap(3.6f, 0.5f), 3.5f);
    EXPECT_EQ(EditorDocument::Snap(3.13f, 0.25f), 3.25f);
    EXPECT_EQ(EditorDocument::Snap(-1.6f, 1.0f), -2.0f);
    EXPECT_EQ(EditorDocument::Snap(3.13f, 0.0f), 3.13f);
}

// ---- Drags --------------------------------------------------------------------------

TEST_F(EditorModel, ADragIsOneStepWrittenAsKeysAtTheBeat)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int x = PropIndex(doc, kSprite, PROP_CENTER_X);
    const int y = PropIndex(doc, kSprite, PROP_CENTER_Y);
    const std::string before = doc.Text();
    doc.SetBeat(5.5f);
    // Centre at (256, 128): grabbed at (10, 20), dropped at (110, 70).
    ASSERT_TRUE(doc.BeginDrag(kSprite, 10, 20, EditorDocument::kButtonLeft));
    EXPECT_TRUE(doc.IsDragging());
    // The ten moves end 100 to the right of and 50 below the grab point, so the centre goes from
    // (256, 128) to (356, 178). The distance counts and not the pointer's place, so the layer does
    // not jump to the pointer.
    for (int i = 1; i <= 10; ++i)
        doc.Drag(10.0f + 10 * i, 20.0f + 5 * i, EditorDocument::kButtonLeft);
    EXPECT_FALSE(doc.CanUndo());
    doc.EndDrag();
    EXPECT_FALSE(doc.IsDragging());
    // Ten moves leave one key, at the start of the row that holds beat 5.5.
    EXPECT_EQ(Frames(doc, kSprite, x), (std::vector<double>{5}));
    EXPECT_EQ(Values(doc, kSprite, x), (std::vector<double>{356}));
    EXPECT_EQ(Values(doc, kSprite, y), (std::vector<double>{178}));
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_FALSE(doc.CanUndo());
    // Resources have no place on the screen and layer 9 does not exist. In both cases no drag
    // begins, so there is none to end.
    EXPECT_FALSE(doc.BeginDrag(kSky, 0, 0, EditorDocument::kButtonLeft));
    EXPECT_FALSE(doc.BeginDrag(ObjectRef::Layer(9), 0, 0, EditorDocument::kButtonLeft));
}

TEST_F(EditorModel, ThreeDimensionalDragWritesTheTransformAsOneStep)
{
    // OMZ_SOURCE_DIR comes from the build, so the test reads the mesh from the source tree
    // whatever directory it is run from.
    const std::string mesh = std::string(OMZ_SOURCE_DIR) + "/data/demo/torus.lwo";
    EditorDocument doc;
    MakeBase(doc, path);
    const ObjectRef res = doc.Add("AddResObject3D");
    doc.Rename(res, "torus");
    doc.SetString(res, PropIndex(doc, res, PROP_FILENAME), mesh);
    doc.SetString(kObject, PropIndex(doc, kObject, PROP_OBJECT_NAME), "torus");
    const int tz = PropIndex(doc, kObject, PROP_TZ);
    const int vxx = PropIndex(doc, kObject, PROP_VXX);
    doc.SetBeat(2.0f);
    doc.Demo().DrawFrame(2.0f);
    // Taken after the mesh has been set up, so that undoing the two drags leads back to this text
    // and not to the base document.
    const std::string before = doc.Text();
    // Middle button, 10 pixels upwards: the object goes away.
    ASSERT_TRUE(doc.BeginDrag(kObject, 100, 100, EditorDocument::kButtonMiddle));
    doc.Drag(100, 95, EditorDocument::kButtonMiddle);
    doc.Drag(100, 90, EditorDocument::kButtonMiddle);
    doc.EndDrag();
    ASSERT_EQ(Frames(doc, kObject, tz), (std::vector<double>{2}));
    EXPECT_GT(doc.Keys(kObject, tz)[0].value, 3.0);
    // Values that did not change write no key (the kernel's SetValue).
    EXPECT_TRUE(Frames(doc, kObject, vxx).empty());
    // Left button turns it.
    ASSERT_TRUE(doc.BeginDrag(kObject, 100, 100, EditorDocument::kButtonLeft));
    doc.Drag(130, 100, EditorDocument::kButtonLeft);
    doc.EndDrag();
    ASSERT_EQ(Frames(doc, kObject, vxx), (std::vector<double>{2}));
    EXPECT_LT(doc.Keys(kObject, vxx)[0].value, 1.0);
    // One undo for each of the two drags.
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
}

// ---- What is shown is what is saved --------------------------------------------------

TEST_F(EditorModel, ADragAtAFractionalBeatDrawsWhatIsSaved)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const ObjectRef mesh = doc.Add("AddResObject3D");
    doc.Rename(mesh, "torus");
    doc.SetString(mesh, PropIndex(doc, mesh, PROP_FILENAME), std::string(OMZ_SOURCE_DIR) + "/data/demo/torus.lwo");
    doc.SetString(kObject, PropIndex(doc, kObject, PROP_OBJECT_NAME), "torus");
    // Keys around the beat, so that the value there is interpolated.
    const int centerX = PropIndex(doc, kSprite, PROP_CENTER_X);
    const int tx = PropIndex(doc, kObject, PROP_TX);
    // Beat 73.75, used below, lies between 72 and 76 with a further key on either side, so the
    // value there comes from the full curve and not from an end stretch.
    for (int beat : {70, 72, 76, 78}) {
        doc.SetBeat(static_cast<float>(beat));
        doc.SetFloat(kSprite, centerX, static_cast<float>(-beat * 2.5));
        doc.SetFloat(kObject, tx, static_cast<float>(beat) / 40.0f);
    }
    struct Case {
        ObjectRef layer;
        unsigned button;
    } cases[] = {{kSprite, EditorDocument::kButtonLeft}, {kObject, EditorDocument::kButtonRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(doc.ObjectName(c.layer));
        // The drag writes its key at row 73 while the picture is drawn at 73.75. What is shown
        // must therefore be worked out from the new key and the one at 76, and not simply be the
        // value the drag computed.
        doc.SetBeat(73.75f);
        doc.Demo().DrawFrame(73.75f);
        const std::string before = doc.Text();
        // Fractional pointer positions give floats that need many digits, so a loss in writing or
        // reading the text would show in the exact comparison.
        ASSERT_TRUE(doc.BeginDrag(c.layer, 100.3f, 50.7f, c.button));
        for (int i = 1; i <= 3; ++i) {
            doc.Drag(100.3f + 11.37f * i, 50.7f + 3.91f * i, c.button);
            ExpectShownIsSaved(doc); // the preview draws between moves
        }
        doc.EndDrag();
        EXPECT_NE(doc.Text(), before);
        ExpectShownIsSaved(doc);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), before);
        ExpectShownIsSaved(doc);
    }
}

TEST_F(EditorModel, SettingTheValueShownStillSetsAKey)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int alpha = PropIndex(doc, kSprite, PROP_ALPHA);
    // Level 0:0 4:40 8:80 12:120 shows 60 at beat 6; a flash of 0 ended
    // by typing 0 where 0 already shows.
    struct Case {
        const char* name;
        float beat;
        std::function<bool(EditorDocument&)> set;
        ObjectRef ref;
        std::function<int(EditorDocument&)> prop;
        int frame;
    } cases[] = {
        {"float between keys", 6.5f, [](EditorDocument& d) { return d.SetFloat(kWhite, Level(d), 65.0f); }, kWhite,
         Level, 6},
        {"number typed", 2.0f, [](EditorDocument& d) { return d.SetNumber(kWhite, Level(d), 20.0); }, kWhite, Level,
         2},
        {"int", 3.0f,
         [alpha](EditorDocument& d) {
             // Keys of 0 at beats 1 and 5 make beat 3 show 0. Typing 0 there has to add a third
             // key even though the number does not change.
             d.SetBeat(1.0f);
             d.SetInt(kSprite, alpha, 0);
             d.SetBeat(5.0f);
             d.SetInt(kSprite, alpha, 0);
             d.SetBeat(3.0f);
             d.Demo().DrawFrame(3.0f);
             return d.SetInt(kSprite, alpha, 0);
         },
         kSprite, [alpha](EditorDocument&) { return alpha; }, 3},
    };
    // The cases run on one document without undoing. The base rises 10 a beat, so beat 6.5 shows
    // 65 and beat 2 shows 20, the very numbers being set; the key added at 6 by the first case
    // does not alter the value at 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.SetBeat(c.beat);
        doc.Demo().DrawFrame(c.beat); // the value shown is read (and cached) first
        ASSERT_TRUE(c.set(doc));
        EXPECT_TRUE(doc.HasKeyAt(c.ref, c.prop(doc), B(c.frame)));
        ExpectShownIsSaved(doc);
    }
}

// Values typed on an animated property at a row without a key, equal to
// the value shown there: each is a key, whatever the kind.
TEST_F(EditorModel, AnyValueEnteredIsAKeyEvenTheOneShown)
{
    EditorDocument doc;
    MakeBase(doc, path);
    // With four rows a beat the grid is finer than whole beats, and beat 2.6 falls in the row at
    // 2.5.
    ASSERT_TRUE(doc.SetRowsPerBeat(4));
    const int alpha = PropIndex(doc, kSprite, PROP_ALPHA);
    const int wave = PropIndex(doc, kSprite, PROP_WAVE);
    const int level = Level(doc);
    // Steps, not curves: the value shown between keys is the earlier key's.
    ASSERT_TRUE(doc.SetFlags(kWhite, level, true, false));
    for (int prop : {alpha, wave}) {
        PropInfo info;
        ASSERT_TRUE(doc.Property(kSprite, prop, info));
        // The interpolate flag is passed as it stands because a boolean refuses a change to it.
        // Being animated is what makes the value set below a key at beat 0.
        ASSERT_TRUE(doc.SetFlags(kSprite, prop, true, info.interpolate));
        doc.SetBeat(0.0f);
        ASSERT_TRUE(doc.SetNumber(kSprite, prop, 1.0));
    }
    struct Case {
        ObjectRef ref;
        int prop;
    } cases[] = {{kWhite, level}, {kSprite, alpha}, {kSprite, wave}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop);
        doc.SetBeat(2.6f); // row 2.5, no key there
        doc.Demo().DrawFrame(2.6f);
        const double shown = doc.GetNumber(c.ref, c.prop);
        // B(5) / 2 is 2.5 beats in ticks. Halving the ticks of five beats avoids a fractional
        // argument, which B cannot take.
        ASSERT_FALSE(doc.HasKeyAt(c.ref, c.prop, B(5) / 2));
        const std::string before = doc.Text();
        ASSERT_TRUE(doc.SetNumber(c.ref, c.prop, shown));
        EXPECT_TRUE(doc.HasKeyAt(c.ref, c.prop, B(5) / 2));
        EXPECT_EQ(doc.GetNumber(c.ref, c.prop), shown);
        ExpectShownIsSaved(doc);
        // A single undo removes the key, so entering a value that was already shown is still an
        // ordinary step.
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), before);
    }
}

// The music's offset is one number in the document: its reader drops any
// flags and keys, so the model refuses them, and holds 0 as the text gives
// it back (a document without the offset).
TEST_F(EditorModel, TheMusicOffsetIsHeldAsOneNumber)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const ObjectRef music = ObjectRef::Music();
    const int offset = PropIndex(doc, music, PROP_MUSIC_OFFSET);
    const int bpm = PropIndex(doc, music, PROP_MUSIC_BPM);
    ASSERT_GE(offset, 0);
    PropInfo info;
    ASSERT_TRUE(doc.Property(music, offset, info));
    EXPECT_FALSE(info.keyable);
    ASSERT_TRUE(doc.Property(music, bpm, info));
    EXPECT_TRUE(info.keyable);

    const std::string start = doc.Text();
    // The three combinations with a flag turned on are tried. A refusal must leave the text alone
    // and add no step, which is checked after the key attempt below.
    EXPECT_FALSE(doc.SetFlags(music, offset, true, false));
    EXPECT_FALSE(doc.SetFlags(music, offset, true, true));
    EXPECT_FALSE(doc.SetFlags(music, offset, false, true));
    doc.SetBeat(3.0f);
    EXPECT_FALSE(doc.AddKeyHere(music, offset));
    EXPECT_EQ(doc.Text(), start);
    EXPECT_FALSE(doc.CanUndo());
    ASSERT_TRUE(doc.Property(music, offset, info));
    EXPECT_FALSE(info.animable);
    EXPECT_FALSE(info.interpolate);
    EXPECT_TRUE(doc.Keys(music, offset).empty());
    ExpectShownIsSaved(doc);

    // Its value is set, undone and redone exactly; -0 is 0.
    ASSERT_TRUE(doc.SetFloat(music, offset, 1.25f));
    const std::string set = doc.Text();
    // The offset has an element in the text once it is not 0. At 0 the element is left out, so the
    // text equals the starting one again.
    EXPECT_NE(set.find("<Prop42 "), std::string::npos);
    ExpectShownIsSaved(doc);
    // Negative zero equals 0 in a comparison but can be written with a sign. The text must be that
    // of a document without the offset, not one that holds "-0".
    ASSERT_TRUE(doc.SetFloat(music, offset, -0.0f));
    EXPECT_EQ(doc.Text(), start);
    ExpectShownIsSaved(doc);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), set);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), start);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Text(), set);
    ExpectShownIsSaved(doc);

    // Edits of other objects leave the music element as it was.
    const std::string music0 = set.substr(set.find("<music"), set.find("</music>") - set.find("<music"));
    ASSERT_TRUE(doc.Delete(kSprite));
    ASSERT_TRUE(doc.Move(ObjectRef::Layer(1), -1) == ObjectRef::Layer(0));
    ASSERT_TRUE(doc.Copy(kSky));
    EXPECT_NE(doc.Text().find(music0), std::string::npos);
}

// Flags a document does not store are refused rather than shown: booleans
// and texts keep the interpolate flag they were made with.
TEST_F(EditorModel, FlagsTheDocumentCannotHoldAreRefused)
{
    EditorDocument doc;
    MakeBase(doc, path);
    struct Case {
        const char* name;
        ObjectRef ref;
        int id;
    } cases[] = {{"boolean", kSprite, PROP_WAVE}, {"text", kSprite, PROP_IMAGE_NAME}, {"music text", ObjectRef::Music(), PROP_FILENAME}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int prop = PropIndex(doc, c.ref, c.id);
        PropInfo info;
        ASSERT_TRUE(doc.Property(c.ref, prop, info));
        const std::string before = doc.Text();
        // The current animated flag is passed unchanged, so the refusal is due to the interpolate
        // flag. In the next call both flags differ, and the whole call must be refused without
        // applying the half that could be stored.
        EXPECT_FALSE(doc.SetFlags(c.ref, prop, info.animable, !info.interpolate));
        EXPECT_FALSE(doc.SetFlags(c.ref, prop, !info.animable, !info.interpolate));
        EXPECT_EQ(doc.Text(), before);
        // The animated flag they store.
        ASSERT_TRUE(doc.SetFlags(c.ref, prop, !info.animable, info.interpolate));
        EXPECT_NE(doc.Text(), before);
        ExpectShownIsSaved(doc);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), before);
        // Goes through the step a second time, ending where it began, so the comparison that
        // follows also covers a flag that was restored twice.
        ASSERT_TRUE(doc.Redo());
        ASSERT_TRUE(doc.Undo());
        ExpectShownIsSaved(doc);
    }
}

TEST_F(EditorModel, AnimableOffDropsTheKeysInOneStep)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int level = Level(doc);
    doc.SetBeat(5.0f);
    const std::string before = doc.Text();
    PropInfo info;
    ASSERT_TRUE(doc.Property(kWhite, level, info));
    EXPECT_EQ(info.keyCount, 4); // what the inspector says goes
    ASSERT_TRUE(doc.SetFlags(kWhite, level, false, true));
    EXPECT_TRUE(doc.Keys(kWhite, level).empty());
    EXPECT_FALSE(doc.HasKeyAt(kWhite, -1, B(4)));
    ExpectShownIsSaved(doc);
    // The white level holds the base document's only keys, so no track element may be left
    // anywhere in the text.
    EXPECT_EQ(doc.Text().find("<track>"), std::string::npos);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_EQ(Frames(doc, kWhite, level), (std::vector<double>{0, 4, 8, 12}));
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(EditorModel, KeysPastedOntoAStillPropertyAnimateItAndAreSaved)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int level = Level(doc);
    const ObjectRef still = doc.Add("AddLayerWhite");
    // Taking the animated flag away first makes the layer unable to hold keys. The paste has to
    // turn the flag back on within its own step, since a single undo below must give the text from
    // before it.
    ASSERT_TRUE(doc.SetFlags(still, level, false, true));
    const std::string before = doc.Text();
    ASSERT_EQ(doc.CopyKeys({KeyRef{kWhite, level, B(4)}, KeyRef{kWhite, level, B(8)}}), 2);
    ASSERT_TRUE(doc.PasteKeys(B(20), still));
    PropInfo info;
    ASSERT_TRUE(doc.Property(still, level, info));
    EXPECT_TRUE(info.animable);
    EXPECT_EQ(Frames(doc, still, level), (std::vector<double>{20, 24}));
    ExpectShownIsSaved(doc);
    SavedDemo saved(doc.Text());
    // Reads the text back with the kernel's own reader, which drops keys from a property that is
    // not animated. Two keys here mean that the flag was saved along with them.
    EXPECT_EQ(saved.Object(still)->GetProperties()[static_cast<size_t>(level)]->GetTrack().size(), 2u);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
}

// A document read with keys on a property that is not animated: the format
// drops them on saving, so the model shows none either.
TEST_F(EditorModel, KeysAFileHoldsOnAStillPropertyAreNotShown)
{
    omztest::WriteText(path, "<OmzDemo version=\"1\"><Layers><COmzLayerWhite><Prop12 bAnimable=\"0\" "
                             "bInterpolate=\"1\" defaultValue=\"7\"><track><key frame=\"0\" value=\"1\"/></track>"
                             "</Prop12></COmzLayerWhite></Layers></OmzDemo>");
    EditorDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Open(path, error)) << error;
    EXPECT_TRUE(doc.Keys(ObjectRef::Layer(0), 2).empty());
    ExpectShownIsSaved(doc);
}

// ---- Names ----------------------------------------------------------------------------

TEST_F(EditorModel, RenamingCarriesTheNamesThatLeadToTheObject)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const int image = PropIndex(doc, kSprite, PROP_IMAGE_NAME);
    const int mask = PropIndex(doc, kSprite, PROP_MASK_NAME);
    const int texture = PropIndex(doc, kObject, PROP_TEXTURE_NAME);
    doc.SetString(kSprite, mask, "logo");
    doc.SetString(kObject, texture, "sky");
    // A second sprite draws the first one; a layer also called "sky" is
    // not what the pictures' names lead to.
    const ObjectRef second = doc.Add("AddLayerSprite");
    doc.SetString(second, image, "title");
    const ObjectRef alsoSky = doc.Add("AddLayerBlack");
    doc.Rename(alsoSky, "sky");
    doc.SetString(second, mask, "sky");
    // The uses are listed by layer order: the sprite, the 3D object, then the second sprite. The
    // layer that is also called "sky" has no uses, because a picture of that name comes first when
    // the name is looked up.
    EXPECT_EQ(doc.NamedBy(kSky), (std::vector<NameUse>{{kSprite, image}, {kObject, texture}, {second, mask}}));
    EXPECT_TRUE(doc.NamedBy(alsoSky).empty());

    const std::string before = doc.Text();
    ASSERT_TRUE(doc.Rename(kSky, "clouds"));
    EXPECT_EQ(doc.GetString(kSprite, image), "clouds");
    EXPECT_EQ(doc.GetString(kObject, texture), "clouds");
    // The name now leads to the layer "sky": it stays, and so does "logo".
    EXPECT_EQ(doc.GetString(second, mask), "clouds");
    EXPECT_EQ(doc.GetString(kSprite, mask), "logo");
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);

    // A layer, renamed through its "Name" property as the inspector does.
    ASSERT_TRUE(doc.SetString(kSprite, 0, "title card"));
    EXPECT_EQ(doc.GetString(second, image), "title card");
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_TRUE(doc.NamedBy(ObjectRef::Music()).empty());
}

TEST_F(EditorModel, DuplicatePasteAndAddGiveUniqueNames)
{
    EditorDocument doc;
    MakeBase(doc, path);
    EXPECT_EQ(doc.ObjectName(doc.Duplicate(kLogo)), "logo 2");
    EXPECT_EQ(doc.ObjectName(doc.Duplicate(kLogo)), "logo 3");
    // Resource 2 is itself a numbered copy. Its number is replaced by the next free one, giving
    // "logo 4" and not a second number after the first.
    EXPECT_EQ(doc.ObjectName(doc.Duplicate(ObjectRef::Resource(2))), "logo 4");
    ASSERT_TRUE(doc.Copy(kSprite));
    EXPECT_EQ(doc.ObjectName(doc.PasteBefore(ObjectRef::Layer(9))), "title 2");
    // A cut object pastes back under its own name.
    ASSERT_TRUE(doc.Cut(kWhite));
    EXPECT_EQ(doc.ObjectName(doc.PasteBefore(kSprite)), "flash");
    // Names given by the factories too ("White 1" may already be there).
    const std::string name = doc.ObjectName(doc.Add("AddLayerWhite"));
    // Rename allows a name that is taken, so this puts the factory's name on another layer. The
    // next object added must then get a different one.
    doc.Rename(kSprite, name);
    EXPECT_NE(doc.ObjectName(doc.Add("AddLayerWhite", kSprite)), name);
    EXPECT_EQ(doc.UniqueName("nobody"), "nobody");
    EXPECT_EQ(doc.UniqueName("sky"), "sky 2");
}

// A copy of an object without a name is named as a new object of its kind
// ("White 1"), unique like every copy; a cut one pastes back unnamed.
TEST_F(EditorModel, CopiesOfAnUnnamedObjectGetUniqueNames)
{
    EditorDocument doc;
    MakeBase(doc, path);
    // Counts layers and resources together, since a copy's name has to be unique over both lists.
    // Each comparison adds 1 or 0.
    auto bearers = [&doc](const std::string& name) {
        int n = 0;
        for (int i = 0; i < doc.LayerCount(); ++i)
            n += doc.ObjectName(ObjectRef::Layer(i)) == name;
        for (int i = 0; i < doc.ResourceCount(); ++i)
            n += doc.ObjectName(ObjectRef::Resource(i)) == name;
        return n;
    };
    ASSERT_TRUE(doc.Rename(kWhite, ""));
    // The only unnamed object, cut and pasted, stays unnamed.
    ASSERT_TRUE(doc.Cut(kWhite));
    const ObjectRef white = doc.PasteBefore(kSprite);
    ASSERT_EQ(white, ObjectRef::Layer(0));
    EXPECT_EQ(doc.ObjectName(white), "");

    const std::string duplicate = doc.ObjectName(doc.Duplicate(white));
    ASSERT_TRUE(doc.Copy(white));
    const std::string pasted = doc.ObjectName(doc.PasteBefore(white));
    ASSERT_TRUE(doc.Rename(kLogo, ""));
    const std::string picture = doc.ObjectName(doc.Duplicate(kLogo));
    // rfind with position 0 looks at the start of the string alone, so a result of 0 means that
    // the name begins with the prefix.
    EXPECT_EQ(duplicate.rfind("White ", 0), 0u) << duplicate;
    EXPECT_EQ(pasted.rfind("White ", 0), 0u) << pasted;
    EXPECT_EQ(picture.rfind("image ", 0), 0u) << picture;
    for (const std::string& name : {duplicate, pasted, picture})
        EXPECT_EQ(bearers(name), 1) << name;
    EXPECT_EQ(bearers(""), 2); // the originals
    ExpectShownIsSaved(doc);
}

// New objects are named after their file when they are given one at once,
// else as their kind; meshes and 3D object layers by names that tell them
// apart.
TEST_F(EditorModel, NewObjectsAreNamedAfterTheirFileOrTheirKind)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const std::string before = doc.Text();
    const ObjectRef beach = doc.Add("AddResImage", ObjectRef(), "photos/beach.jpg");
    // The name is the file name without folder and extension. Name and file are set in the step
    // that adds the object, so one undo removes it entirely.
    EXPECT_EQ(doc.ObjectName(beach), "beach");
    EXPECT_EQ(doc.GetString(beach, PropIndex(doc, beach, PROP_FILENAME)), "photos/beach.jpg");
    ExpectShownIsSaved(doc);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_FALSE(doc.CanUndo());
    ASSERT_TRUE(doc.Redo());
    // The extension is not part of the name, so beach.png meets beach.jpg and is numbered.
    EXPECT_EQ(doc.ObjectName(doc.Add("AddResImage", kSky, "other/beach.png")), "beach 2");
    EXPECT_EQ(doc.ObjectName(doc.Add("AddResObject3D", ObjectRef(), "models/ship.lwo")), "ship");
    EXPECT_EQ(doc.ObjectName(doc.Add("AddResVideo", ObjectRef(), "clips/run01.jpg")), "run01");

    // An empty file, a path that ends in a slash and a file given to a layer factory provide no
    // name. The object is then named after its kind.
    struct Case {
        const char* factory;
        const char* file;
        const char* prefix;
    } cases[] = {{"AddResImage", "", "image "}, {"AddResObject3D", "", "3D mesh "},
                 {"AddLayerObject3D", "", "3D object "}, {"AddLayerWhite", "ignored.jpg", "White "},
                 {"AddResImage", "pictures/", "image "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factory);
        const std::string name = doc.ObjectName(doc.Add(c.factory, ObjectRef(), c.file));
        EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << name;
    }
    for (int i = 0; i < doc.ResourceCount(); ++i)
        EXPECT_EQ(doc.ObjectName(ObjectRef::Resource(i)).find("3D Object"), std::string::npos);
    ExpectShownIsSaved(doc);
}

TEST_F(EditorModel, ChoosingTheFirstFileNamesANewResourceAfterItInOneStep)
{
    EditorDocument doc;
    MakeBase(doc, path);
    // A picture added from the menu, drawn by the sprite under its first
    // name, then given its file: the name and the sprite's follow.
    const ObjectRef picture = doc.Add("AddResImage");
    const int image = PropIndex(doc, kSprite, PROP_IMAGE_NAME);
    ASSERT_TRUE(doc.SetString(kSprite, image, doc.ObjectName(picture)));
    const std::string before = doc.Text();
    // Unlike SetString, ChooseFile can rename the resource as well, and the sprite's reference
    // moves with the name. File, name and reference must go back together in one undo.
    ASSERT_TRUE(doc.ChooseFile(picture, PropIndex(doc, picture, PROP_FILENAME), "photos/beach.jpg"));
    EXPECT_EQ(doc.ObjectName(picture), "beach");
    EXPECT_EQ(doc.GetString(kSprite, image), "beach");
    EXPECT_EQ(doc.GetString(picture, PropIndex(doc, picture, PROP_FILENAME)), "photos/beach.jpg");
    ExpectShownIsSaved(doc);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    ASSERT_TRUE(doc.Redo());

    // A resource takes its file's name only while it has the name it was given on being added and
    // no file yet. So "sun", typed by hand, stays, and a picture that was named "dune" by its
    // first file stays "dune" when given sea.jpg.
    struct Case {
        const char* factory;
        const char* typedName; // renamed by the maker first, when given
        const char* firstFile; // a file it had before, when given
        const char* file;
        const char* name;      // after the file is chosen; "" for the name it had
    } cases[] = {
        {"AddResImage", "", "", "other/beach.png", "beach 2"},
        {"AddResObject3D", "", "", "models/ship.lwo", "ship"},
        {"AddResImage", "sun", "", "photos/dune.jpg", ""},
        {"AddResImage", "", "photos/dune.jpg", "photos/sea.jpg", "dune"},
        {"AddResImage", "", "", "pictures/", ""},
        {"AddLayerSprite", "", "", "photos/dune.jpg", ""}, // a text of a layer: no file of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.factory) + " " + c.file);
        const ObjectRef added = doc.Add(c.factory);
        if (*c.typedName) {
            ASSERT_TRUE(doc.Rename(added, c.typedName));
        }
        // A layer has no file of its own, so its picture name stands in as the text to set.
        // ChooseFile must then store the text and leave the layer's name alone.
        const int file = added.kind == ObjectRef::Kind::Resource ? PropIndex(doc, added, PROP_FILENAME)
                                                                 : PropIndex(doc, added, PROP_IMAGE_NAME);
        if (*c.firstFile) {
            ASSERT_TRUE(doc.ChooseFile(added, file, c.firstFile));
        }
        const std::string name = doc.ObjectName(added);
        const std::string text = doc.Text();
        ASSERT_TRUE(doc.ChooseFile(added, file, c.file));
        // An empty expectation stands for the name read just before the call.
        EXPECT_EQ(doc.ObjectName(added), *c.name ? std::string(c.name) : name);
        EXPECT_EQ(doc.GetString(added, file), c.file);
        ExpectShownIsSaved(doc);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.Text(), text);
        ASSERT_TRUE(doc.Redo());
    }
}

TEST(EditorCountText, OneIsSingularEveryOtherCountPlural)
{
    // An empty plural means the singular with an "s" added; words such as "copy" have to give
    // their own. The number -1 takes the plural, as 1 alone is singular.
    struct Case {
        long long count;
        const char* singular;
        const char* plural;
        const char* text;
    } cases[] = {{1, "key", "", "1 key"},   {0, "key", "", "0 keys"},   {2, "key", "", "2 keys"},
                 {-1, "row", "", "-1 rows"}, {1, "copy", "copies", "1 copy"}, {3, "copy", "copies", "3 copies"}};
    for (const Case& c : cases)
        EXPECT_EQ(CountText(c.count, c.singular, c.plural), c.text);
}

TEST_F(EditorModel, NameChoicesOfferOnlyWhatThePropertyTakes)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const ObjectRef mesh = doc.Add("AddResObject3D");
    doc.Rename(mesh, "torus");
    const ObjectRef video = doc.Add("AddResVideo");
    doc.Rename(video, "film");
    const ObjectRef videoLayer = doc.Add("AddLayerVideo");
    doc.Rename(videoLayer, "reel");
    const ObjectRef second = doc.Add("AddLayerSprite");
    doc.Rename(second, "sky"); // leads nowhere: the picture "sky" wins
    // Read from the document because the base leaves this layer with the name its factory gave it.
    const std::string object3d = doc.ObjectName(kObject);
    // Choices come resources first, then layers, in list order. A sprite may show pictures and
    // other layers but not itself, so "title" is offered to the second sprite only. The film
    // resource goes to the video layer, while sprites are offered that layer, "reel", instead.
    struct Case {
        ObjectRef ref;
        int id;
        std::vector<std::string> names;
    } cases[] = {
        {kSprite, PROP_IMAGE_NAME, {"sky", "logo", "flash", object3d, "reel"}},
        {kSprite, PROP_MASK_NAME, {"sky", "logo", "flash", object3d, "reel"}},
        {second, PROP_IMAGE_NAME, {"sky", "logo", "title", "flash", object3d, "reel"}},
        {kObject, PROP_OBJECT_NAME, {"torus"}},
        {kObject, PROP_TEXTURE_NAME, {"sky", "logo"}},
        {videoLayer, PROP_IMAGE_NAME, {"film"}},
        {kSprite, PROP_NAME, {}},
        {kWhite, PROP_WHITE_LEVEL, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(doc.ObjectName(c.ref) + " " + std::to_string(c.id));
        const int prop = PropIndex(doc, c.ref, c.id);
        EXPECT_EQ(doc.NameChoices(c.ref, prop), c.names);
        PropInfo info;
        ASSERT_TRUE(doc.Property(c.ref, prop, info));
        // The flag tells the interface whether to offer a list, so it must agree with whether this
        // document has choices for the property.
        EXPECT_EQ(info.namesObject, !c.names.empty());
    }
}

// ---- New objects -----------------------------------------------------------------------

TEST_F(EditorModel, ANewLayerGoesAboveTheSelectedOneCentred)
{
    EditorDocument doc;
    MakeBase(doc, path);
    // Layers draw in list order: above the sprite is just after it.
    const std::string before = doc.Text();
    const ObjectRef added = doc.Add("AddLayerSprite", kSprite);
    EXPECT_EQ(added, ObjectRef::Layer(1));
    EXPECT_EQ(doc.ObjectName(ObjectRef::Layer(2)), "flash");
    EXPECT_EQ(doc.GetNumber(added, PropIndex(doc, added, PROP_CENTER_X)), 256.0);
    EXPECT_EQ(doc.GetNumber(added, PropIndex(doc, added, PROP_CENTER_Y)), 128.0);
    EXPECT_TRUE(doc.Keys(added, PropIndex(doc, added, PROP_CENTER_X)).empty());
    ASSERT_TRUE(doc.Undo()); // one step
    EXPECT_EQ(doc.Text(), before);
    // Nothing selected, or a resource: on top of all.
    EXPECT_EQ(doc.Add("AddLayerRadialBlur"), ObjectRef::Layer(3));
    // A selected resource gives no place among the layers, so the new layer goes to the end. The
    // next call selects layer 4 and lands right after it, at 5.
    EXPECT_EQ(doc.Add("AddLayerRotozoomTV", kSky), ObjectRef::Layer(4));
    EXPECT_EQ(doc.Add("AddLayerBlack", ObjectRef::Layer(4)), ObjectRef::Layer(5));
    // The same rule holds for resources: the new one follows the selected one and moves "logo"
    // from 1 to 2.
    EXPECT_EQ(doc.Add("AddResImage", kSky), ObjectRef::Resource(1));
    EXPECT_EQ(doc.ObjectName(ObjectRef::Resource(2)), "logo");
}

// ---- Nothing lost ------------------------------------------------------------------------

TEST_F(EditorModel, ElementsOfALaterVersionSurviveEditsAndSaves)
{
    const std::string foreignLayer = "<COmzLayerFoo speed=\"3\"><Prop4 bAnimable=\"0\" defaultValue=\"x\"/>"
                                     "<note>kept &amp; sound</note></COmzLayerFoo>";
    const std::string foreignProp = "<Prop77 bAnimable=\"1\" mode=\"a\"/>";
    const std::string foreignSection = "<Cues><cue beat=\"16\" name=\"drop\"/></Cues>";
    // Unlike the others this is a known property with an unknown attribute. The element must be
    // kept as written, attribute order included.
    const std::string foreignAttribute = "<Prop1 defaultValue=\"1\" bAnimable=\"0\" since=\"2\"/>";
    omztest::WriteText(path, "<OmzDemo version=\"1\"><Resources><COmzResImage><Prop4 bAnimable=\"0\" "
                             "defaultValue=\"sky\"/></COmzResImage></Resources><Layers><COmzLayerWhite><Prop4 "
                             "bAnimable=\"0\" defaultValue=\"a\"/>" +
                                 foreignAttribute + foreignProp + "</COmzLayerWhite>" + foreignLayer +
                                 "<COmzLayerBlack><Prop4 bAnimable=\"0\" defaultValue=\"b\"/></COmzLayerBlack>"
                                 "</Layers>" +
                                 foreignSection + "</OmzDemo>");
    EditorDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Open(path, error)) << error;
    // The unknown layer has no place in the model's numbering, so "a" is layer 0 and "b" is layer
    // 1 although it stands between them.
    ASSERT_EQ(doc.LayerCount(), 2);
    // Written back as they were (indented or not).
    auto holds = [](const std::string& text, const std::string& element) {
        return omztest::Unindented(text).find(element) != std::string::npos;
    };
    for (const std::string& element : {foreignLayer, foreignProp, foreignSection, foreignAttribute})
        EXPECT_TRUE(holds(doc.Text(), element)) << element << "\n" << doc.Text();
    // Edits around them keep them in place: the unknown layer stays
    // between "a" and "b".
    ASSERT_FALSE(doc.Duplicate(ObjectRef::Layer(1)).IsNone());
    ASSERT_TRUE(doc.Move(ObjectRef::Layer(2), -2) == ObjectRef::Layer(0));
    ASSERT_TRUE(doc.Rename(ObjectRef::Layer(1), "a2"));
    ASSERT_TRUE(doc.Save(error)) << error;
    const std::string saved = omztest::ReadText(path);
    for (const std::string& element : {foreignLayer, foreignProp, foreignSection, foreignAttribute})
        EXPECT_TRUE(holds(saved, element)) << element << "\n" << saved;
    // The closing quotes are part of the search text, so that "b" does not match the name of its
    // numbered copy, which now comes first in the file.
    EXPECT_LT(saved.find("\"a2\""), saved.find("COmzLayerFoo"));
    EXPECT_LT(saved.find("COmzLayerFoo"), saved.find("\"b\""));
    EditorDocument again;
    ASSERT_TRUE(again.Open(path, error)) << error;
    EXPECT_EQ(again.Text(), saved);
    // Deleting the layer it stood before leaves it in the list.
    ASSERT_TRUE(doc.Delete(ObjectRef::Layer(2)));
    EXPECT_TRUE(holds(doc.Text(), foreignLayer));
    ASSERT_TRUE(doc.Cut(ObjectRef::Layer(1)));
    EXPECT_TRUE(holds(doc.Text(), foreignLayer));
}

// ---- Documents ------------------------------------------------------------------------

TEST_F(EditorModel, SaveKeepsThePreviousFileAsBackup)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const std::string first = omztest::ReadText(path);
    EXPECT_EQ(first, doc.Text());
    doc.Rename(kSprite, "renamed");
    EXPECT_TRUE(doc.IsModified());
    std::string error;
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(omztest::ReadText(path), doc.Text());
    EXPECT_EQ(omztest::ReadText(path + ".bak"), first);
    // The temporary file must be gone after a good save, having become the document itself.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(doc.DisplayName(), "demo.xml");
    EXPECT_EQ(doc.Path(), path);
    // Undoing back to what was saved is unmodified again.
    doc.Rename(kSprite, "again");
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    // Being modified depends on where the history stands compared with the last save, not on
    // whether an edit has been made since.
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(EditorModel, SavingThroughALinkWritesTheFileItPointsTo)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const std::string link = folder + "/link.xml";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    std::string error;
    ASSERT_TRUE(doc.Open(link, error)) << error;
    doc.Rename(kSprite, "through the link");
    ASSERT_TRUE(doc.Save(error)) << error;
    // Renaming a temporary file onto the link's own path would replace the link with a plain file.
    // The path has to be resolved before the save for the link to survive.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(omztest::ReadText(path), doc.Text());
}

TEST_F(EditorModel, AFailingSaveSaysSoAndLeavesTheOldFile)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const std::string old = omztest::ReadText(path);
    doc.Rename(kSprite, "unsaved");
    // The temporary file cannot be created, even by root: a folder is in
    // its way.
    std::filesystem::create_directories(path + ".tmp/inside");
    std::string error;
    EXPECT_FALSE(doc.Save(error));
    // The message is shown to the user, so it has to name the document, say that the old file is
    // unchanged and fit on one line.
    EXPECT_NE(error.find("demo.xml"), std::string::npos) << error;
    EXPECT_NE(error.find("unchanged"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(omztest::ReadText(path), old);
    EXPECT_TRUE(doc.IsModified());
    // Clears the way again, as the later saves in this test would otherwise fail for the wrong
    // reason.
    std::filesystem::remove_all(path + ".tmp");

    // A folder that is a file, and a place nobody writes to.
    for (const std::string& bad : {path + "/demo.xml", std::string("/proc/omz-editor-test/demo.xml")}) {
        error.clear();
        EXPECT_FALSE(doc.SaveAs(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
        // A failed SaveAs must not take over the new path, or the next plain save would go to the
        // place that could not be written.
        EXPECT_EQ(doc.Path(), path);
        EXPECT_TRUE(doc.IsModified());
    }
    EXPECT_EQ(omztest::ReadText(path), old);

    // A read-only folder (permission checks do not apply to root).
    if (geteuid() != 0) {
        const std::string locked = folder + "/locked";
        std::filesystem::create_directories(locked);
        // This save succeeds and moves the document to the locked folder's path, so the plain Save
        // below goes there.
        ASSERT_TRUE(doc.SaveAs(locked + "/demo.xml", error)) << error;
        const std::string saved = omztest::ReadText(locked + "/demo.xml");
        doc.Rename(kSprite, "later");
        // Without write permission on the folder neither a temporary nor a backup file can be made
        // in it, even though the document file itself is writable. The permission is given back
        // straight after the save so that the folder can be cleaned up.
        chmod(locked.c_str(), 0555);
        EXPECT_FALSE(doc.Save(error));
        chmod(locked.c_str(), 0755);
        EXPECT_EQ(omztest::ReadText(locked + "/demo.xml"), saved);
    }

    std::string untitledError;
    // A document that has not been given a path cannot be saved without one and must say so.
    EditorDocument untitled;
    EXPECT_FALSE(untitled.Save(untitledError));
    EXPECT_FALSE(untitledError.empty());
}

TEST_F(EditorModel, ADocumentThatDoesNotLoadSaysWhereAndKeepsTheOpenOne)
{
    EditorDocument doc;
    MakeBase(doc, path);
    doc.Rename(kSprite, "kept");
    const std::string text = doc.Text();
    const std::string bad = folder + "/bad.xml";
    // The layer element is still open when the closing Layers tag comes, on the third line, which
    // is where the message has to point.
    omztest::WriteText(bad, "<OmzDemo version=\"1\">\n<Layers>\n  <COmzLayerWhite></Layers>");
    std::string error;
    EXPECT_FALSE(doc.Open(bad, error));
    EXPECT_NE(error.find("bad.xml"), std::string::npos) << error;
    EXPECT_NE(error.find("line 3, column"), std::string::npos) << error;
    EXPECT_EQ(doc.Text(), text);
    EXPECT_EQ(doc.Path(), path);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.CanUndo());
    // Opening a document makes its folder the process's current directory, so that relative media
    // paths work. A failed open must leave the directory at the folder of the document that is
    // still open.
    EXPECT_EQ(std::filesystem::current_path().string(), folder);

    EXPECT_FALSE(doc.Open(folder + "/missing.xml", error));
    EXPECT_NE(error.find("missing.xml"), std::string::npos) << error;
    // A folder that does not exist: the message still names the document.
    EXPECT_FALSE(doc.Open(folder + "/no such folder/elsewhere.xml", error));
    EXPECT_NE(error.find("elsewhere.xml"), std::string::npos) << error;
    EXPECT_EQ(doc.Text(), text);
    EXPECT_EQ(std::filesystem::current_path().string(), folder);
    // Well-formed XML with another root element is refused as well, so parsing without an error is
    // not enough.
    omztest::WriteText(bad, "<Other/>");
    EXPECT_FALSE(doc.Open(bad, error));
    EXPECT_EQ(doc.Text(), text);
}

TEST_F(EditorModel, MissingMediaAreListed)
{
    EditorDocument doc;
    MakeBase(doc, path);
    doc.SetString(kSky, PropIndex(doc, kSky, PROP_FILENAME), "pictures/none.jpg");
    // Drawn before the list is asked for. The logo, whose file was not set, must not be counted as
    // a problem.
    doc.Demo().DrawFrame(0.0f);
    const std::vector<std::string> problems = doc.MediaProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("pictures/none.jpg"), std::string::npos);
}

TEST_F(EditorModel, NewStartsEmptyAndUnmodified)
{
    EditorDocument doc;
    MakeBase(doc, path);
    doc.Rename(kSprite, "x");
    doc.New();
    EXPECT_EQ(doc.LayerCount(), 0);
    EXPECT_EQ(doc.ResourceCount(), 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.CanUndo());
    // The path is dropped too, so a save after New cannot write over the document that was open
    // before.
    EXPECT_EQ(doc.Path(), "");
    EXPECT_EQ(doc.DisplayName(), "Untitled");
}

// ---- Changes on disk ---------------------------------------------------------------------

TEST_F(EditorModel, AChangeOnDiskReloadsOrIsAConflictWithUnsavedEdits)
{
    EditorDocument doc;
    MakeBase(doc, path);
    std::string message;
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Unchanged);

    // Another program renames the fade: nothing unsaved here, so reload.
    std::string other = doc.Text();
    // The 7 is the length of "flash" with its quotes; taking the quotes along keeps the search
    // from matching part of another name.
    other.replace(other.find("\"flash\""), 7, "\"other\"");
    Rewrite(path, other);
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Reloaded);
    EXPECT_EQ(doc.ObjectName(kWhite), "other");
    EXPECT_FALSE(doc.IsModified());
    // The check remembers the state it has just loaded, so asking again reports nothing new.
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Unchanged);

    // Written by hand: a declaration, line breaks, the music last.
    std::string hand = other;
    // The 8 is the length of the closing tag, so musicEnd lies just past it.
    const size_t musicStart = hand.find("<music>"), musicEnd = hand.find("</music>") + 8;
    const std::string music = hand.substr(musicStart, musicEnd - musicStart);
    hand.erase(musicStart, musicEnd - musicStart);
    hand.insert(hand.find("</OmzDemo>"), "\n  " + music + "\n");
    hand = "<?xml version=\"1.0\"?>\n" + hand;
    Rewrite(path, hand);
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Reloaded) << message;
    // The document comes back in the editor's own form: the declaration, the extra line breaks and
    // the place of the music element make no difference to the text or to being modified.
    EXPECT_EQ(doc.Text(), other);
    EXPECT_FALSE(doc.IsModified());

    // With unsaved edits it is a conflict and nothing is reloaded.
    doc.Rename(kSprite, "mine");
    const std::string mine = doc.Text();
    other.replace(other.find("\"other\""), 7, "\"third\"");
    Rewrite(path, other);
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Conflict);
    EXPECT_NE(message.find("demo.xml"), std::string::npos);
    EXPECT_EQ(doc.Text(), mine);
    // A conflict is reported once for a given change on disk, so a user who keeps the edits is not
    // asked again at each check.
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Unchanged);
    // Taking the disk's version can be undone.
    ASSERT_TRUE(doc.ReloadFromDisk(message)) << message;
    EXPECT_EQ(doc.ObjectName(kWhite), "third");
    EXPECT_EQ(doc.ObjectName(kSprite), "title");
    EXPECT_FALSE(doc.IsModified());
    // The reload is a step on top of the unsaved edits, which is why they can still be brought
    // back after the disk's version was taken.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), mine);

    // A broken file on disk is reported and changes nothing.
    ASSERT_TRUE(doc.Redo());
    Rewrite(path, "<OmzDemo version=\"1\"><Layers>");
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Failed);
    EXPECT_NE(message.find("line 1, column"), std::string::npos) << message;
    EXPECT_EQ(doc.ObjectName(kWhite), "third");

    // Our own save is no change from another program.
    std::string error;
    // The save replaces the broken file and must also record the new file's state; otherwise the
    // next check would take the editor's own write for a foreign one.
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Unchanged);
}

TEST_F(EditorModel, AChangedPictureReloadsTheDocumentObjects)
{
    EditorDocument doc;
    MakeBase(doc, path);
    const std::string picture = folder + "/sky.bmp";
    omztest::WriteFile(picture, omztest::MakeBmp(2, 2, {1, 2, 3, 4}));
    doc.SetString(kSky, PropIndex(doc, kSky, PROP_FILENAME), picture);
    doc.Rename(kSprite, "unsaved edit");
    const std::string text = doc.Text();
    std::string message;
    // This check comes after the picture was set and before it changes, so the later change is
    // measured against the picture as it is now.
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Unchanged);
    // A fixed time well ahead of the clock, so the change shows even if both writes fall within
    // one tick of the file system.
    struct timespec times[2] = {{2100000000, 0}, {2100000000, 0}};
    omztest::WriteFile(picture, omztest::MakeBmp(2, 2, {5, 6, 7, 8}));
    utimensat(AT_FDCWD, picture.c_str(), times, 0);
    // The picture changed and not the document file, so there is no conflict in spite of the
    // unsaved edit: the media are read again and the text is kept.
    EXPECT_EQ(doc.CheckDiskChange(message), EditorDocument::DiskChange::Reloaded);
    EXPECT_EQ(doc.Text(), text); // the unsaved edit stays
    EXPECT_TRUE(doc.IsModified());
}

// ---- Recovery ----------------------------------------------------------------------------

TEST_F(EditorModel, RecoveryAfterACrashBringsBackTheEdits)
{
    // Declared outside the block because it has to outlive the document that "crashes" at its end.
    std::string edited;
    {
        EditorDocument doc;
        MakeBase(doc, path);
        // The argument is the current time in seconds, passed in so that the test need not wait.
        EXPECT_FALSE(doc.WriteRecoveryIfDue(0.0)); // nothing unsaved
        doc.Rename(kSprite, "before the crash");
        EXPECT_TRUE(doc.WriteRecoveryIfDue(100.0));
        doc.Rename(kWhite, "also");
        // The last recovery was written at 100, so 110 is too early although there is a new edit;
        // 131 is past 130 and writes.
        EXPECT_FALSE(doc.WriteRecoveryIfDue(110.0)); // within 30 s
        EXPECT_TRUE(doc.WriteRecoveryIfDue(131.0));
        edited = doc.Text();
        // The editor dies here: no Close.
    }
    // The block above ended with the destructor and no Close. Destroying a document must therefore
    // leave its recovery file behind.
    const std::vector<RecoveryInfo> found = EditorDocument::FindRecoveries();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].documentPath, path);
    // A result of 0 means that the path starts with the state folder set in SetUp.
    EXPECT_EQ(found[0].recoveryPath.find(folder + "/state/omzkernel/recovery/"), 0u);

    EditorDocument doc;
    std::string error;
    ASSERT_TRUE(doc.RestoreRecovery(found[0], error)) << error;
    EXPECT_EQ(doc.Text(), edited);
    EXPECT_EQ(doc.Path(), path);
    EXPECT_TRUE(doc.IsModified());
    // The recovered text is a step on top of the saved file, so the user can compare and go back
    // to what was saved.
    ASSERT_TRUE(doc.Undo()); // back to the saved document
    EXPECT_EQ(doc.ObjectName(kSprite), "title");
    ASSERT_TRUE(doc.Redo());

    // Saving removes the recovery file; so does a clean close.
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_TRUE(EditorDocument::FindRecoveries().empty());
    doc.Rename(kSprite, "x");
    // Writes at once, without the wait that WriteRecoveryIfDue keeps between two files.
    ASSERT_TRUE(doc.WriteRecovery(error)) << error;
    EXPECT_EQ(EditorDocument::FindRecoveries().size(), 1u);
    doc.Close();
    EXPECT_TRUE(EditorDocument::FindRecoveries().empty());
}

TEST_F(EditorModel, AnUntitledDocumentIsRecoveredToo)
{
    std::string edited;
    {
        EditorDocument doc;
        doc.Add("AddLayerBlack");
        std::string error;
        ASSERT_TRUE(doc.WriteRecovery(error)) << error;
        edited = doc.Text();
    }
    const std::vector<RecoveryInfo> found = EditorDocument::FindRecoveries();
    ASSERT_EQ(found.size(), 1u);
    // An empty path marks a document that was not saved before, so the restored one is untitled
    // again.
    EXPECT_EQ(found[0].documentPath, "");
    EditorDocument doc;
    std::string error;
    ASSERT_TRUE(doc.RestoreRecovery(found[0], error)) << error;
    EXPECT_EQ(doc.Text(), edited);
    EXPECT_EQ(doc.LayerCount(), 1);
    EXPECT_TRUE(doc.IsModified());
    doc.Close();
    EXPECT_TRUE(EditorDocument::FindRecoveries().empty());

    // A damaged recovery file is refused with its reason.
    const std::string damaged = folder + "/state/omzkernel/recovery/0000000000000000.xml";
    omztest::WriteText(damaged, "<OmzDemo");
    // A recovery is a pair of files with the same base name: the text in .xml and the document's
    // path in .path. Both are made here, so the damaged one is still found and offered.
    omztest::WriteText(folder + "/state/omzkernel/recovery/0000000000000000.path", path);
    const std::vector<RecoveryInfo> again = EditorDocument::FindRecoveries();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_FALSE(doc.RestoreRecovery(again[0], error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    // Refusing a recovery does not delete it; the caller has to discard it explicitly.
    EditorDocument::DiscardRecovery(again[0]);
    EXPECT_TRUE(EditorDocument::FindRecoveries().empty());
}

// ---- Kernel hooks the editor relies on ------------------------------------------------------

TEST(DemoClipboards, ShowWhatWasCut)
{
    COmzDemo* demo = new COmzDemo();
    demo->AddRef();
    EXPECT_EQ(demo->GetLayerClipboard(), nullptr);
    EXPECT_EQ(demo->GetResourceClipboard(), nullptr);
    COmzModifiable* layer = demo->AddLayerWhite();
    COmzModifiable* resource = demo->AddResImage();
    // Layers and resources have clipboards of their own, so cutting the resource does not push out
    // the layer cut before it.
    demo->CutModifiable(layer);
    demo->CutModifiable(resource);
    // Both sides are brought to the common base class so that the pointers can be compared.
    EXPECT_EQ(static_cast<COmzModifiable*>(demo->GetLayerClipboard()), layer);
    EXPECT_EQ(static_cast<COmzModifiable*>(demo->GetResourceClipboard()), resource);
    // One call without a target empties both clipboards. The objects belong to the demo, so the
    // pointers above are not released here.
    demo->PasteModifiableBefore(nullptr);
    EXPECT_EQ(demo->GetLayerClipboard(), nullptr);
    EXPECT_EQ(demo->GetResourceClipboard(), nullptr);
    demo->Release();
}

} // namespace

// A beat typed into "go to beat" (or any seek) stays where the interface's
// beat arithmetic holds: 5e9 once became beat 2147483647 in the inspector.
TEST(EditorCursor, ABeatPastTheCursorsRangeStopsAtItsEnd)
{
    // Converted to float first, because the function returns a float and the comparison is exact;
    // the integer limit may not have an exact float form.
    const float end = float(kMaxCursorBeat);
    const struct {
        // Only the upper end is limited: -3 passes unchanged, while 5e9, 3e38 and infinity all
        // stop at the end value.
        float asked, taken;
    } cases[] = {{2.5f, 2.5f}, {0.0f, 0.0f}, {-3.0f, -3.0f}, {end, end}, {5e9f, end}, {3e38f, end},
                 {INFINITY, end}};
    for (const auto& c : cases)
        EXPECT_EQ(CursorBeat(c.asked), c.taken) << c.asked;
    // NaN compares false with every limit and goes through unchanged. It needs isnan here because
    // NaN is not equal even to itself.
    EXPECT_TRUE(std::isnan(CursorBeat(NAN))); // the clock starts a NaN at 0
    PlaybackClock clock;
    // Goes through the real clock as well, to show that it keeps the limited beat exactly.
    clock.Seek(CursorBeat(5e9f));
    EXPECT_EQ(clock.Beat(), end);
}
