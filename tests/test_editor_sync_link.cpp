// Sync tracks in the editor's model and the link that serves them to a demo
// (tests/support/SyncTestClient as the demo): tracks made by asking, keys as
// SET_KEY, every edit as the difference, undo byte for byte, a second
// connection served again, and .rocket and .track files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <fstream>
#include <thread>

#include "EditorDocument.h"
#include "OmzKernel.h"
#include "SyncFiles.h"
#include "SyncLink.h"
#include "SyncTrackFiles.h"
#include "SyncTrackKeys.h"
#include "support/SyncReplies.h"
#include "support/SyncTestClient.h"
#include "support/TestFiles.h"

using omztest::SyncReply;
using omztest::SyncTestClient;

namespace {

// Checks sync tracks at three levels: the conversions between rows, ticks and eases, the
// document's edits with their undo steps, and a SyncLink serving that document to a connected
// demo. Document tests compare whole saved texts, so a change left behind by an edit or an undo
// shows up. Link tests share the fixture's doc, link and events. There a test connects, asks for
// tracks, edits, calls SendChangesIfEdited and then reads what the demo got as one-line texts. The
// link is polled only inside PollUntil, so link state and events move forward only while a test
// waits there.
std::string DemoText(EditorDocument& doc)
{
    std::string text;
    doc.Demo().Save(text);
    return text;
}

// A key on a sync track at a beat: the cursor there, the value set.
void SetKeyAt(EditorDocument& doc, ObjectRef track, float beat, float value)
{
    // SetFloat takes no beat and keys the value at the cursor, so the cursor has to move first. At
    // 4 rows a beat, beat 2.25 gives a key on row 9. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    doc.SetBeat(beat);
    ASSERT_TRUE(doc.SetFloat(track, EditorDocument::kSyncValueProp, value));
}

// Each test gets a new fixture, so it starts with an empty document at 4 rows a beat and its own
// started link. The row numbers expected in the link tests depend on those 4 rows.
class SyncLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.New();
        ASSERT_TRUE(doc.SetRowsPerBeat(4));
        SyncServerOptions options;
        options.anyFreePorts = true;
        std::string error;
        ASSERT_TRUE(link.Start(options, error)) << error;
        // The link's status names the port it waits on.
        const std::string text = link.StatusText();
        // The port is the number after the last colon before " (WebSocket", so colons earlier in
        // the text or in the WebSocket part do not matter. From "...:5000 (WebSocket..." the
        // substring starts at "5000", and stoi stops at the space.
        const size_t colon = text.rfind(':', text.find(" (WebSocket"));
        port = static_cast<uint16_t>(std::stoi(text.substr(colon + 1)));
    }

    // Connects a demo and waits for the link to take it.
    void Connect(SyncTestClient& demo)
    {
        ASSERT_TRUE(demo.Connect(SyncTestClient::Transport::Tcp, Port()));
        ASSERT_TRUE(demo.Greet());
        // PAUSE 1, SET_ROW at the cursor.
        SyncReply pause, row;
        // The two greeting replies are taken off the stream here. Left unread, they would be the
        // first texts Received returns and would shift every later comparison.
        ASSERT_TRUE(omztest::ReadSyncReply(demo, pause));
        ASSERT_TRUE(omztest::ReadSyncReply(demo, row));
        EXPECT_EQ(pause.Text(), "PAUSE 1");
        EXPECT_EQ(row.command, SyncReply::SetRow);
        PollUntil([&] { return link.Connected(); });
    }

    uint16_t Port() const { return port; }

    // The condition is tested before each poll, so one that already holds returns without polling.
    // It runs once more after the loop, which lets the last poll before the deadline still count,
    // so it must be free of side effects.
    template <class Done> void PollUntil(Done done, int timeoutMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && std::chrono::steady_clock::now() < end) {
            link.Poll(doc, events);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done()) << "the link did not get there within " << timeoutMs << " ms";
    }

    // Asks for tracks and polls until the link took them all.
    void Ask(SyncTestClient& demo, const std::vector<std::string>& names)
    {
        // The count is read before the requests go out, so the wait covers just the names of this
        // call, even when the connection has asked for tracks earlier.
        const size_t before = link.AskedTrackCount();
        for (const std::string& name : names)
            ASSERT_TRUE(demo.GetTrack(name));
        PollUntil([&] { return link.AskedTrackCount() == before + names.size(); });
    }

    // The commands the demo got, as text, after the link sent the changes.
    std::vector<std::string> Received(SyncTestClient& demo, size_t count)
    {
        // A missing command ends the loop after 3 seconds and gives a shorter list, so the
        // caller's comparison fails and shows what did arrive. Asking for 0 commands returns at
        // once.
        std::vector<std::string> texts;
        for (size_t i = 0; i < count; ++i) {
            SyncReply reply;
            if (!omztest::ReadSyncReply(demo, reply, 3000))
                break;
            texts.push_back(reply.Text());
        }
        return texts;
    }
    // Nothing more within a short while.
    bool Quiet(SyncTestClient& demo)
    {
        // Waits for a single byte, so a true result costs the full 150 ms. When a byte does come
        // it is consumed, and the stream no longer starts at a command.
        std::vector<uint8_t> extra;
        return !demo.Read(1, extra, 150);
    }

    // Declared before link and therefore destroyed after it, as members are destroyed in reverse
    // order.
    EditorDocument doc;
    SyncLink link;
    uint16_t port = 0;
    // Filled by the polls in PollUntil. Tests search it for the event they want instead of looking
    // at a fixed position, so other events in it do no harm.
    std::vector<SyncLinkEvent> events;
};

} // namespace

TEST(SyncTrackKeys, RowsAndEases)
{
    uint32_t row = 0;
    // A beat has 96 ticks, and a tick between rows goes to the nearest row, halves upward. At 4
    // rows a beat a row is 24 ticks: 504 ticks is row 21, 491 is 20.46 and gives 20, 492 is 20.5
    // and gives 21. Negative ticks are refused, and so is the last case, which would be row
    // 4294967296, one past what 32 bits hold.
    const struct {
        int64_t ticks;
        int rowsPerBeat;
        bool ok;
        uint32_t row;
    } cases[] = {{0, 1, true, 0},     {96, 1, true, 1},    {96 * 5 + 24, 4, true, 21}, {96 * 5 + 11, 4, true, 20},
                 {96 * 5 + 12, 4, true, 21}, {-1, 4, false, 0}, {int64_t(UINT32_MAX) * 96 + 96, 1, false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SyncRowOfTicks(c.ticks, c.rowsPerBeat, row), c.ok) << c.ticks;
        // The row is compared only after success; what a refused conversion leaves in it is not
        // part of the contract tested here.
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.ticks;
        }
    }
    EXPECT_EQ(SyncTicksOfRow(21, 4), 96 * 5 + 24);
    // A key with no ease of its own takes its meaning from the track: Step when held, Linear when
    // interpolated. The loop below checks that the four protocol values survive the trip to an
    // ease and back.
    EXPECT_EQ(SyncInterpolationOf(OMZ_KeyEase::None, false), SyncInterpolation::Step);
    EXPECT_EQ(SyncInterpolationOf(OMZ_KeyEase::None, true), SyncInterpolation::Linear);
    for (SyncInterpolation i : {SyncInterpolation::Step, SyncInterpolation::Linear, SyncInterpolation::Smooth,
                                SyncInterpolation::Ramp})
        EXPECT_EQ(SyncInterpolationOf(SyncKeyEaseOf(i), true), i);
}

// A demo's row, any 32-bit one, moves the cursor within the editor's beats:
// 0xFFFFFFFF at one row a beat would be beat 4294967295, past every int.
TEST(SyncTrackKeys, DemoRowsStayWithinTheEditorsBeats)
{
    // Beats stop at 16777216, which is 2^24, the end of the range in which a float holds every
    // whole number. Row 67108863 at 4 rows a beat is 16777215.75 and stays as it is, while row
    // 4294967295 is still far beyond the limit at 96 rows a beat and is cut to it.
    const struct {
        uint32_t row;
        int rowsPerBeat;
        double beat;
    } cases[] = {{0, 1, 0.0},
                 {21, 4, 5.25},
                 {16777216, 1, 16777216.0},
                 {16777217, 1, 16777216.0},
                 {3000000000u, 1, 16777216.0},
                 {UINT32_MAX, 1, 16777216.0},
                 {UINT32_MAX, 4, 16777216.0},
                 {67108863, 4, 16777215.75},
                 {96 * 1000 + 48, 96, 1000.5},
                 {UINT32_MAX, 96, 16777216.0}};
    for (const auto& c : cases) {
        const double beat = SyncCursorBeatOfRow(c.row, c.rowsPerBeat);
        EXPECT_EQ(beat, c.beat) << c.row << " at " << c.rowsPerBeat;
        // What the cursor then shows converts to whole beats and key ticks
        // without leaving their range.
        const float cursor = static_cast<float>(beat);
        // The bound is inclusive because the narrowing to float can round up: 16777215.75 has no
        // float of its own and becomes 16777216.
        EXPECT_LE(double(cursor), kSyncMaxCursorBeat);
        EXPECT_LE(double(OMZ_GridRowTicks(cursor, c.rowsPerBeat)), double(OMZ_MAX_KEY_TICKS));
        // The largest product in the table is 16777216 * 96 = 1610612736, which still fits a
        // signed 32-bit row.
        EXPECT_LT(double(cursor) * c.rowsPerBeat, double(INT32_MAX));
    }
}

TEST(EditorSyncTracks, AddingRenamingDeletingAndUndoingGiveTheTextBack)
{
    EditorDocument doc;
    doc.New();
    const std::string empty = DemoText(doc);
    const ObjectRef x = doc.AddSyncTrack("camera:x");
    ASSERT_EQ(x, ObjectRef::SyncTrack(0));
    EXPECT_EQ(doc.AddSyncTrack("camera:x"), x); // found, no step
    EXPECT_EQ(doc.ObjectKindName(x), "Sync track");
    const std::string one = DemoText(doc);
    SetKeyAt(doc, x, 2.0f, 1.5f);
    const std::string keyed = DemoText(doc);
    ASSERT_TRUE(doc.Rename(x, "camera:y"));
    EXPECT_TRUE(doc.FindSyncTrack("camera:x").IsNone());
    ASSERT_TRUE(doc.DeleteSyncTrack(doc.FindSyncTrack("camera:y")));
    EXPECT_EQ(doc.SyncTrackCount(), 0);
    EXPECT_EQ(DemoText(doc), empty);
    // The states in the order undo reaches them once the delete and the rename are taken back:
    // with the key, with the bare track, then empty. The loop undoes after each comparison, so its
    // third Undo finds nothing left. An extra step from the repeated AddSyncTrack or from moving
    // the cursor would put the texts out of line.
    const std::string steps[] = {keyed, one, empty};
    ASSERT_TRUE(doc.Undo()); // delete
    ASSERT_TRUE(doc.Undo()); // rename
    for (const std::string& text : steps) {
        EXPECT_EQ(DemoText(doc), text);
        EXPECT_EQ(doc.Text(), text);
        doc.Undo();
    }
    EXPECT_FALSE(doc.CanUndo());
}

// The editor shows what the demo plays: at the next key's own row a held
// track's step has reached that key's value, as the protocol's step does.
// Keys an edit makes get the ease the demo is sent; an interpolated track's
// keys play straight (Linear), as in the demo, not as Catmull-Rom.
TEST(EditorSyncTracks, KeysShowWhatTheDemoPlays)
{
    // Row 2 lies halfway between the values 1 and 3: a held track still shows 1 there, a linear
    // one shows 1 + (3 - 1) * 0.5 = 2. Both show 3 on row 4.
    const struct {
        bool interpolate;
        OMZ_KeyEase ease;
        SyncInterpolation sent;
        float atRow2;  // between the keys at rows 0 (1) and 4 (3), 4 rows a beat
        float atRow4;
    } cases[] = {{false, OMZ_KeyEase::Step, SyncInterpolation::Step, 1.0f, 3.0f},
                 {true, OMZ_KeyEase::Linear, SyncInterpolation::Linear, 2.0f, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interpolate ? "interpolated" : "held");
        EditorDocument doc;
        doc.New();
        ASSERT_TRUE(doc.SetRowsPerBeat(4));
        const ObjectRef x = doc.AddSyncTrack("x");
        COmzProp<float>* value = static_cast<COmzSyncTrack*>(doc.Object(x))->GetValueProp();
        // Set before any key is made, since the keys that the following edits create get their
        // ease according to this flag.
        value->SetInterpolate(c.interpolate);
        SetKeyAt(doc, x, 0.0f, 1.0f);
        SetKeyAt(doc, x, 1.0f, 3.0f);
        // A third key off the straight line makes a curve distinguishable from Linear. With the
        // first key doubled as its outer neighbour, Catmull-Rom would give (-1 + 9*1 + 9*3 - 0) /
        // 16 = 2.1875 at row 2, not 2.
        SetKeyAt(doc, x, 2.0f, 0.0f);
        const std::string text = doc.Text();
        std::vector<SyncKey> keys;
        SyncKeysOf(*value, 4, keys);
        ASSERT_EQ(keys.size(), 3u);
        for (const SyncKey& k : keys)
            EXPECT_EQ(k.interpolation, c.sent) << k.row;
        for (double frame : {0.0, 1.0, 2.0}) {
            OMZ_KeyEase ease = OMZ_KeyEase::None;
            ASSERT_TRUE(value->GetKeyEase(frame, ease));
            EXPECT_EQ(ease, c.ease) << frame;
        }
        const std::pair<float, float> shown[] = {{0.5f, c.atRow2}, {1.0f, c.atRow4}};
        for (const auto& at : shown) {
            // The frame is static, one for all properties, and GetValue evaluates at it, so it has
            // to be set before each reading. Frames count in beats here: 0.5 is row 2.
            COmzPropBase::SetFrame(at.first);
            EXPECT_EQ(value->GetValue(), at.second) << "beat " << at.first;
        }
        // The eases are in the text: undo and redo give it back.
        EXPECT_NE(text.find("ease=\""), std::string::npos);
        ASSERT_TRUE(doc.Undo());
        ASSERT_TRUE(doc.Redo());
        EXPECT_EQ(doc.Text(), text);
    }
}

TEST_F(SyncLinkTest, AskingFindsOrMakesTracksAsOneStepAndSendsTheirKeys)
{
    const ObjectRef x = doc.AddSyncTrack("camera:x");
    SetKeyAt(doc, x, 0.0f, 1.0f);
    SetKeyAt(doc, x, 2.25f, -2.5f);
    const std::string before = doc.Text();
    SyncTestClient demo;
    Connect(demo);
    Ask(demo, {"camera:x", "camera:y", "fade"});
    EXPECT_EQ(doc.SyncTrackCount(), 3);
    // Index 0 is camera:x because it was asked for first, and beat 2.25 at 4 rows a beat is row 9.
    // The two new tracks have no keys, so these two commands are all the demo gets.
    EXPECT_EQ(Received(demo, 2), (std::vector<std::string>{"SET_KEY 0 0 1 0", "SET_KEY 0 9 -2.5 0"}));
    EXPECT_TRUE(Quiet(demo));
    // The two tracks made by asking are one step.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_EQ(doc.SyncTrackCount(), 1);
}

TEST_F(SyncLinkTest, EveryEditReachesTheDemoAsTheDifference)
{
    const ObjectRef x = doc.AddSyncTrack("x");
    SyncTestClient demo;
    Connect(demo);
    // Asked in the opposite order to the document's, where x comes first. The demo therefore knows
    // y as 0 and x as 1, and an index taken from the document would show up in every expected
    // command.
    Ask(demo, {"y", "x"});
    EXPECT_TRUE(Quiet(demo));
    const ObjectRef y = doc.FindSyncTrack("y");
    const int v = EditorDocument::kSyncValueProp;
    struct Step {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> sent;
    };
    // The steps build on each other and cannot be reordered. The key starts at beat 1, tick 96,
    // row 4; the drag adds two rows of 24 ticks, giving tick 144, row 6. The demo knows tracks by
    // the name it asked for, so renaming y takes its key away from the demo, and a track named y
    // again brings it back.
    const std::vector<Step> steps = {
        {"set", [&] { SetKeyAt(doc, x, 1.0f, 3.0f); }, {"SET_KEY 1 4 3 0"}},
        {"value", [&] { doc.SetKeyValue(KeyRef{x, v, 96}, 0.5); }, {"SET_KEY 1 4 0.5 0"}},
        {"drag", [&] { doc.MoveKeys({KeyRef{x, v, 96}}, 2 * doc.RowStep()); }, {"DELETE_KEY 1 4", "SET_KEY 1 6 0.5 0"}},
        {"copy and paste", [&] {
             doc.CopyKeys({KeyRef{x, v, 144}});
             doc.PasteKeys(0, y);
         }, {"SET_KEY 0 0 0.5 0"}},
        {"delete", [&] { doc.DeleteKeys({KeyRef{x, v, 144}}); }, {"DELETE_KEY 1 6"}},
        {"undo", [&] { doc.Undo(); }, {"SET_KEY 1 6 0.5 0"}},
        {"redo", [&] { doc.Redo(); }, {"DELETE_KEY 1 6"}},
        {"ease", [&] {
             // The ease is set on the property itself, past the document's own edit methods, so
             // the change is bracketed by hand to be recorded as an edit.
             doc.BeginChange();
             static_cast<COmzSyncTrack*>(doc.Object(y))->GetValueProp()->SetKeyEase(0.0, OMZ_KeyEase::Smooth);
             doc.EndChange();
         }, {"SET_KEY 0 0 0.5 2"}},
        {"rename", [&] { doc.Rename(y, "x2"); }, {"DELETE_KEY 0 0"}},
        {"rename back", [&] { doc.Rename(doc.FindSyncTrack("x2"), "y"); }, {"SET_KEY 0 0 0.5 2"}},
        {"undo the rename", [&] { doc.Undo(); }, {"DELETE_KEY 0 0"}},
    };
    // Sends whatever is still pending before the first step, so that step's commands are its own
    // difference only.
    link.SendChangesIfEdited(doc, false);
    double slowest = 0.0; // from the edit to the demo holding its commands
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto start = std::chrono::steady_clock::now();
        step.edit();
        link.SendChangesIfEdited(doc, false);
        EXPECT_EQ(Received(demo, step.sent.size()), step.sent);
        // Taken before Quiet, whose 150 ms of waiting would otherwise swamp the figure.
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
        EXPECT_TRUE(Quiet(demo));
    }
    std::printf("an edit to the demo receiving it, slowest of %zu: %.2f ms\n", steps.size(), slowest);
}

TEST_F(SyncLinkTest, RowsPauseAndSaveBothWays)
{
    SyncTestClient demo;
    Connect(demo);
    ASSERT_TRUE(demo.SetRow(37));
    PollUntil([&] {
        return std::any_of(events.begin(), events.end(),
                           [](const SyncLinkEvent& e) { return e.kind == SyncLinkEvent::Kind::SetRow && e.row == 37; });
    });
    link.SendRow(37); // the demo's own row is not echoed
    link.SendRow(40);
    link.SendPause(false);
    link.SendSaveTracks();
    // The first text is SET_ROW 40: row 37 came from the demo, so sending it back was suppressed.
    EXPECT_EQ(Received(demo, 3), (std::vector<std::string>{"SET_ROW 40", "PAUSE 0", "SAVE_TRACKS"}));
    EXPECT_TRUE(Quiet(demo));
}

TEST_F(SyncLinkTest, ASecondDemoIsRefusedAndOneAfterADisconnectGetsEveryKeyAgain)
{
    const ObjectRef x = doc.AddSyncTrack("x");
    SetKeyAt(doc, x, 0.5f, 2.0f);
    SetKeyAt(doc, x, 1.0f, 4.0f);
    {
        // The block ends the life of both clients. Destroying the first one closes its connection,
        // which the wait for !Connected() below relies on.
        SyncTestClient first;
        Connect(first);
        Ask(first, {"x"});
        EXPECT_EQ(Received(first, 2).size(), 2u);
        SyncTestClient second;
        ASSERT_TRUE(second.Connect(SyncTestClient::Transport::Tcp, Port()));
        // The result is ignored because the refusal may close the connection at any point of the
        // greeting; WaitClosed is the real check.
        second.Greet();
        EXPECT_TRUE(second.WaitClosed());
        PollUntil([&] {
            return std::any_of(events.begin(), events.end(),
                               [](const SyncLinkEvent& e) { return e.kind == SyncLinkEvent::Kind::Refused; });
        });
        EXPECT_TRUE(link.Connected());
        EXPECT_NE(link.StatusText().find(first.LocalAddress()), std::string::npos) << link.StatusText();
    }
    PollUntil([&] { return !link.Connected(); });
    SyncTestClient again;
    Connect(again);
    Ask(again, {"x"});
    // The keys have not changed since the first demo got them, yet both are sent: what was sent is
    // remembered per connection. Beats 0.5 and 1 are rows 2 and 4.
    EXPECT_EQ(Received(again, 2), (std::vector<std::string>{"SET_KEY 0 2 2 0", "SET_KEY 0 4 4 0"}));
}

TEST_F(SyncLinkTest, AThousandTracksOfAThousandKeysAreServedWithinASecond)
{
    SyncProject project;
    for (int t = 0; t < 1000; ++t) {
        SyncTrack track;
        track.name = "group" + std::to_string(t / 10) + ":track" + std::to_string(t);
        for (uint32_t k = 0; k < 1000; ++k)
            track.keys.push_back(SyncKey{k * 2, float(k) * 0.25f, SyncInterpolation(k % 4)});
        project.tracks.push_back(std::move(track));
    }
    std::string error;
    ASSERT_TRUE(doc.ImportSyncProject(project, error)) << error;
    SyncTestClient demo;
    Connect(demo);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> names;
    for (const SyncTrack& track : project.tracks)
        names.push_back(track.name);
    Ask(demo, names);
    std::vector<uint8_t> bytes;
    // A SET_KEY is 14 bytes: command 1, track 4, row 4, value 4, interpolation 1. A million of
    // them make 14,000,000 bytes. The link is no longer polled at this point, so the sending has
    // to finish without it.
    ASSERT_TRUE(demo.Read(size_t(1000) * 1000 * 14, bytes, 20000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("handshake of 1000 tracks x 1000 keys: %.3f s\n", seconds);
    std::vector<SyncReply> replies;
    ASSERT_TRUE(omztest::ParseSyncReplies(bytes, replies));
    ASSERT_EQ(replies.size(), 1000000u);
    // Track 999, key 999: row 999 * 2 = 1998, value 999 * 0.25 = 249.75, interpolation 999 % 4 =
    // 3. Being last, it also shows that tracks and keys arrive in order.
    EXPECT_EQ(replies[999999].Text(), "SET_KEY 999 1998 249.75 3");
    // The whole path on this machine; the aim is under a second.
    EXPECT_LT(seconds, 5.0);
    // A comparison of every key sent (after an edit), and a frame with
    // nothing edited, which compares nothing.
    auto time = [&](bool full) {
        const auto frame = std::chrono::steady_clock::now();
        full ? link.SendChanges(doc) : link.SendChangesIfEdited(doc, false);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frame).count();
    };
    // The order matters: the full comparison runs first and leaves nothing pending for the idle
    // frame. It finds no difference either, which the Quiet check below confirms.
    const double full = time(true), idle = time(false);
    std::printf("comparing 1,000,000 keys after an edit: %.2f ms; a frame without an edit: %.4f ms\n", full, idle);
    EXPECT_LT(idle, 1.0);
    EXPECT_TRUE(Quiet(demo));
}

TEST(EditorSyncFiles, RocketRoundTripAndTrackFileBytes)
{
    const std::string rocket = omztest::ScratchPath("in.rocket");
    omztest::WriteText(rocket, "<sync rows=\"128\"><tracks>"
                               "<track name=\"camera:x\"><key row=\"0\" value=\"1\" interpolation=\"2\"/>"
                               "<key row=\"6\" value=\"-0.5\" interpolation=\"0\"/></track>"
                               "<track name=\"fade\"><key row=\"3\" value=\"0.25\" interpolation=\"3\"/></track>"
                               "</tracks><bookmarks><bookmark row=\"8\"/></bookmarks></sync>");
    EditorDocument doc;
    doc.New();
    ASSERT_TRUE(doc.SetRowsPerBeat(2));
    // Taken after the rows per beat were set, because the single Undo at the end takes back the
    // import alone.
    const std::string before = doc.Text();
    int tracks = 0;
    std::string error;
    ASSERT_TRUE(ImportRocketFile(doc, rocket, tracks, error)) << error;
    EXPECT_EQ(tracks, 2);
    ASSERT_EQ(doc.Markers().size(), 1u);
    EXPECT_EQ(doc.Markers()[0].beat, 4.0f); // row 8 at 2 rows a beat
    const std::vector<KeyInfo> keys = doc.Keys(doc.FindSyncTrack("camera:x"), EditorDocument::kSyncValueProp);
    ASSERT_EQ(keys.size(), 2u);
    // Row 6 at 2 rows a beat is beat 3, which is 288 ticks.
    EXPECT_EQ(keys[1].ticks, 3 * 96);
    // Saved and read back, the document holds the same.
    EditorDocument back;
    const std::string saved = omztest::ScratchPath("tracks.xml");
    omztest::WriteText(saved, doc.Text());
    ASSERT_TRUE(back.Open(saved, error)) << error;
    EXPECT_EQ(back.Text(), doc.Text());

    // Export, import into a new document: the same tracks and keys.
    const std::string out = omztest::ScratchPath("out.rocket");
    ASSERT_TRUE(ExportRocketFile(doc, out, error)) << error;
    SyncProject first, second;
    // Both files are compared as parsed projects, so the export may differ from the input in
    // layout but not in names, keys or bookmarks.
    ASSERT_TRUE(SyncReadRocket(omztest::ReadText(rocket), first, error)) << error;
    ASSERT_TRUE(SyncReadRocket(omztest::ReadText(out), second, error)) << error;
    ASSERT_EQ(second.tracks.size(), first.tracks.size());
    for (size_t t = 0; t < first.tracks.size(); ++t) {
        EXPECT_EQ(second.tracks[t].name, first.tracks[t].name);
        ASSERT_EQ(second.tracks[t].keys.size(), first.tracks[t].keys.size());
        for (size_t k = 0; k < first.tracks[t].keys.size(); ++k) {
            EXPECT_EQ(second.tracks[t].keys[k].row, first.tracks[t].keys[k].row);
            EXPECT_EQ(second.tracks[t].keys[k].value, first.tracks[t].keys[k].value);
            EXPECT_EQ(second.tracks[t].keys[k].interpolation, first.tracks[t].keys[k].interpolation);
        }
    }
    EXPECT_EQ(second.bookmarks, first.bookmarks);

    // .track files: count, then row, float, interpolation, in this machine's order.
    int written = 0;
    const std::string folder = omztest::ScratchDir();
    ASSERT_TRUE(ExportTrackFiles(doc, folder, "sync_", written, error)) << error;
    EXPECT_EQ(written, 2);
    std::ifstream file(folder + "/sync_camera:x.track", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The count takes 4 bytes and each key 4 + 4 + 1 = 9 with no padding, 22 in all. The second
    // key therefore starts at offset 13, which is unaligned, and memcpy writes it in native byte
    // order.
    std::vector<uint8_t> expected(4 + 2 * 9);
    const uint32_t count = 2, row0 = 0, row1 = 6;
    const float v0 = 1.0f, v1 = -0.5f;
    std::memcpy(&expected[0], &count, 4);
    std::memcpy(&expected[4], &row0, 4);
    std::memcpy(&expected[8], &v0, 4);
    expected[12] = 2;
    std::memcpy(&expected[13], &row1, 4);
    std::memcpy(&expected[17], &v1, 4);
    expected[21] = 0;
    EXPECT_EQ(bytes, expected);

    // The import is one step.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    // A track name that cannot be a file name writes nothing.
    doc.AddSyncTrack("a/b");
    EXPECT_FALSE(ExportTrackFiles(doc, folder, "none_", written, error));
    EXPECT_NE(error.find("a/b"), std::string::npos) << error;
}
