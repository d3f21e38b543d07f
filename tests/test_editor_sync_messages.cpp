// The sync protocol's messages: the reader of a demo's stream gives the same
// commands and the same fault whatever way the stream is split, and the
// writers give the protocol's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SyncMessages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds byte streams by hand and checks both directions of the protocol against them. For
// reading, ReadInPieces feeds a stream to one SyncDemoReader and Describe turns the commands and
// the reader's final state into lines, so a single comparison covers results, faults and
// unfinished input. For writing, the writers append to a buffer that is compared with literal
// bytes. The UTF-8 check that track names depend on is tested on its own.
Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Takes the left side by value, so a chain of + keeps extending a temporary. Bytes is only an
// alias of a std type, so argument-dependent lookup does not find this operator; it works for code
// inside this namespace.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The commands as one line each ("GET_TRACK a", "SET_ROW 5"), then
// "error: ..." or, at the end of a clean stream, nothing more.
std::vector<std::string> Describe(const std::vector<SyncDemoCommand>& commands, const SyncDemoReader& reader)
{
    std::vector<std::string> out;
    for (const SyncDemoCommand& c : commands)
        out.push_back(c.command == SyncCommand::GetTrack ? "GET_TRACK " + c.trackName
                                                         : "SET_ROW " + std::to_string(c.row));
    // A fault hides the unfinished state: after an error only the error is reported, wherever in a
    // command it struck.
    if (reader.Failed())
        out.push_back("error: " + reader.Error());
    else if (!reader.AtBoundary())
        out.push_back("unfinished: " + reader.Unfinished());
    return out;
}

// Feeds the stream in pieces of the given size.
std::vector<std::string> ReadInPieces(const Bytes& stream, size_t piece, bool greeting)
{
    // One reader lives through all pieces, so a command cut between two Feed calls must be carried
    // over inside it. Feed's result is ignored and feeding goes on after a fault, which must add
    // neither commands nor a second error.
    SyncDemoReader reader(greeting);
    std::vector<SyncDemoCommand> commands;
    for (size_t at = 0; at < stream.size(); at += piece)
        reader.Feed(stream.data() + at, std::min(piece, stream.size() - at), commands);
    return Describe(commands, reader);
}

struct StreamCase {
    const char* name;
    Bytes stream;
    std::vector<std::string> expected;
};

// 19 bytes long. Error positions count from 1 over the whole stream, so the first command byte is
// byte 20.
const Bytes kHello = B("hello, synctracker!");

TEST(SyncDemoReader, GivesTheSameResultForEverySplit)
{
    // Fields are big-endian: 01 02 03 04 is row 16909060. In the unknown-command case 19 greeting
    // bytes and a 5-byte SET_ROW come first, so the fault is at byte 25. A name length of 0x1000 =
    // 4096 is the largest accepted; longer ones are refused on the length alone, before a byte of
    // the name arrives.
    const std::vector<StreamCase> cases = {
        {"greeting only", kHello, {}},
        {"tracks and rows",
         kHello + Bytes{2, 0, 0, 0, 8} + B("camera:x") + Bytes{3, 0x01, 0x02, 0x03, 0x04} + Bytes{2, 0, 0, 0, 3} +
             B("f\xc3\xa9"),
         {"GET_TRACK camera:x", "SET_ROW 16909060", "GET_TRACK f\xc3\xa9"}},
        {"row 0xffffffff", kHello + Bytes{3, 0xff, 0xff, 0xff, 0xff}, {"SET_ROW 4294967295"}},
        {"longest name", kHello + Bytes{2, 0, 0, 0x10, 0} + Bytes(4096, 'n'), {"GET_TRACK " + std::string(4096, 'n')}},
        {"wrong greeting", B("hello, synctrackeR!"),
         {"error: the greeting is not \"hello, synctracker!\" (byte 18 is 0x52)"}},
        {"http request", B("GET / HTTP/1.1"), {"error: the greeting is not \"hello, synctracker!\" (byte 1 is 0x47)"}},
        {"unknown command", kHello + Bytes{3, 0, 0, 0, 1, 6}, {"SET_ROW 1", "error: unknown command 0x06 (byte 25)"}},
        {"editor's command", kHello + Bytes{4, 1}, {"error: a demo sent PAUSE, which only the editor sends (byte 20)"}},
        {"4 GB name", kHello + Bytes{2, 0xff, 0xff, 0xff, 0xff},
         {"error: GET_TRACK with a name of 4294967295 bytes (at most 4096)"}},
        {"name one too long", kHello + Bytes{2, 0, 0, 0x10, 1},
         {"error: GET_TRACK with a name of 4097 bytes (at most 4096)"}},
        {"empty name", kHello + Bytes{2, 0, 0, 0, 0}, {"error: GET_TRACK with an empty track name"}},
        {"overlong UTF-8", kHello + Bytes{2, 0, 0, 0, 2, 0xc0, 0xaf},
         {"error: GET_TRACK names a track in bytes that are not UTF-8"}},
        {"control character", kHello + Bytes{2, 0, 0, 0, 2, 'a', '\n'},
         {"error: GET_TRACK names a track with a control character (0x0a) in it"}},
        {"half a greeting", B("hello"), {"unfinished: 5 of the greeting's 19 bytes"}},
        {"half a row", kHello + Bytes{3, 0, 0}, {"unfinished: half a SET_ROW: 2 of 4 row bytes"}},
        {"half a length", kHello + Bytes{2, 0, 0, 0}, {"unfinished: half a GET_TRACK: 3 of 4 length bytes"}},
        {"half a name", kHello + Bytes{2, 0, 0, 0, 5, 'a', 'b'},
         {"unfinished: half a GET_TRACK: 2 of the name's 5 bytes"}},
        {"bytes after a fault are ignored", kHello + Bytes{7, 3, 0, 0, 0, 1},
         {"error: unknown command 0x07 (byte 20)"}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of 1 cut at every position, and size + 1 gives the stream whole. With 7, the
        // third piece covers bytes 15 to 21 and so holds the end of the greeting and the start of
        // a command.
        for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), c.stream.size() + 1})
            EXPECT_EQ(ReadInPieces(c.stream, piece, true), c.expected) << "pieces of " << piece;
    }
}

TEST(SyncDemoReader, WithoutGreetingReadsCommandsFromTheFirstByte)
{
    SyncDemoReader reader(false);
    std::vector<SyncDemoCommand> commands;
    const Bytes stream{3, 0, 0, 1, 0};
    EXPECT_TRUE(reader.Feed(stream.data(), stream.size(), commands));
    EXPECT_EQ(Describe(commands, reader), std::vector<std::string>{"SET_ROW 256"});
    EXPECT_TRUE(reader.AtBoundary());

    // Without the greeting expected, its first letter is taken as a command: 'h' is 0x68, which is
    // none, so the fault is at byte 1.
    SyncDemoReader greeted(false);
    EXPECT_FALSE(greeted.Feed(kHello.data(), kHello.size(), commands));
    EXPECT_EQ(greeted.Error(), "unknown command 0x68 (byte 1)");
}

TEST(SyncWriters, GiveTheProtocolsBytes)
{
    Bytes out;
    // Track and row have a different value in each byte, so a swapped order would show. -2.0f is
    // 0xc0000000, and the last byte is Ramp as 3.
    SyncWriteSetKey(out, 0x01020304, 0x0a0b0c0d, -2.0f, SyncInterpolation::Ramp);
    EXPECT_EQ(out, (Bytes{0, 1, 2, 3, 4, 0x0a, 0x0b, 0x0c, 0x0d, 0xc0, 0, 0, 0, 3}));
    out.clear();
    SyncWriteSetKey(out, 0, 0, 0.1f, SyncInterpolation::Step);  // 0.1f is 0x3dcccccd
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3d, 0xcc, 0xcc, 0xcd, 0}));
    out.clear();
    SyncWriteDeleteKey(out, 7, 0xffffffff);
    EXPECT_EQ(out, (Bytes{1, 0, 0, 0, 7, 0xff, 0xff, 0xff, 0xff}));
    out.clear();
    // 300 is 1 * 256 + 44, hence the bytes 1 and 44 at the end.
    SyncWriteSetRow(out, 300);
    EXPECT_EQ(out, (Bytes{3, 0, 0, 1, 44}));
    out.clear();
    // No clear between these calls: writers append, so several commands can share one buffer.
    SyncWritePause(out, true);
    SyncWritePause(out, false);
    SyncWriteSaveTracks(out);
    EXPECT_EQ(out, (Bytes{4, 1, 4, 0, 5}));
    EXPECT_TRUE(SyncIsEditorCommandSequence(out.data(), out.size()));
    // One byte is PAUSE without its argument; a sequence that ends inside a command is not
    // accepted.
    EXPECT_FALSE(SyncIsEditorCommandSequence(out.data(), 1));
    // This command is complete in form, but GET_TRACK belongs to the demo, so it is refused in the
    // editor's direction.
    const Bytes getTrack{2, 0, 0, 0, 0};
    EXPECT_FALSE(SyncIsEditorCommandSequence(getTrack.data(), getTrack.size()));
}

TEST(SyncUtf8, AcceptsWellFormedTextOnly)
{
    struct Case {
        std::string text;
        bool valid;
    };
    // The cases sit on the edges of the encoding: f4 8f bf bf is the last code point and f4 90 80
    // 80 the next value after it. Empty text counts as valid here; the reader rejects an empty
    // track name by a check of its own.
    const std::vector<Case> cases = {
        {"", true},
        {"camera:x", true},
        {"\xc3\xa9", true},               // U+00E9
        {"\xe2\x82\xac", true},           // U+20AC
        {"\xf0\x9f\x8e\xb5", true},       // U+1F3B5
        {"\xf4\x8f\xbf\xbf", true},       // U+10FFFF
        {"\xc3", false},                  // cut short
        {"\xc0\x80", false},              // overlong NUL
        {"\xe0\x80\xaf", false},          // overlong '/'
        {"\xed\xa0\x80", false},          // a surrogate
        {"\xf4\x90\x80\x80", false},      // above U+10FFFF
        {"\x80", false},                  // a lone continuation byte
        {"\xff", false},
    };
    // A failure prints the length, since the text itself may not be printable.
    for (const Case& c : cases)
        EXPECT_EQ(SyncIsValidUtf8(c.text), c.valid) << c.text.size() << " bytes";
}

}  // namespace
