#pragma once
// The sync protocol's messages: a reader for what a demo sends the editor
// (its greeting, GET_TRACK and SET_ROW) and writers for what the editor
// sends a demo (SET_KEY, DELETE_KEY, SET_ROW, PAUSE, SAVE_TRACKS).
//
// Every message is one command byte followed by its fields; integers are
// 32-bit unsigned, big-endian, and a float travels as its bits. The reader
// takes bytes as they arrive, split anywhere, and either yields whole
// commands or stops at the first fault with one line saying what it was.
// Track names must be 1 to kSyncMaxTrackNameBytes bytes of UTF-8 without
// control characters: they become file names and XML attributes.
// Pure code with no sockets, so it can be fuzzed and tested on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the demo sends first, and what the editor answers (no terminators).
extern const char kSyncDemoGreeting[];    // "hello, synctracker!" (19 bytes)
extern const char kSyncEditorGreeting[];  // "hello, demo!" (12 bytes)

// Command bytes.
enum class SyncCommand : uint8_t {
    SetKey = 0,     // editor -> demo: track, row, value bits, interpolation byte
    DeleteKey = 1,  // editor -> demo: track, row
    GetTrack = 2,   // demo -> editor: name length, name bytes (UTF-8)
    SetRow = 3,     // both ways: row
    Pause = 4,      // editor -> demo: one byte, 1 paused, 0 playing
    SaveTracks = 5, // editor -> demo: nothing
};

// How a key reaches the next one.
enum class SyncInterpolation : uint8_t { Step = 0, Linear = 1, Smooth = 2, Ramp = 3 };

// Track names longer than this are refused: a real one is a few dozen bytes,
// and a length field may claim up to 4 GB.
constexpr uint32_t kSyncMaxTrackNameBytes = 4096;

// One command from a demo.
struct SyncDemoCommand {
    SyncCommand command = SyncCommand::SetRow;  // GetTrack or SetRow
    std::string trackName;                      // GetTrack: the name, valid UTF-8
    uint32_t row = 0;                           // SetRow: the row
};

// Reads a demo's byte stream. Feed() accepts any split of the stream, down to
// one byte at a time, and gives the same commands and the same error for
// every split. After an error the reader stays failed and ignores more bytes.
class SyncDemoReader {
public:
    // With expectGreeting the stream starts with kSyncDemoGreeting (plain
    // TCP); without it the stream is commands only (over WebSocket the
    // greeting is a message of its own).
    explicit SyncDemoReader(bool expectGreeting);

    // Reads size bytes and appends each command completed by them to out.
    // Returns false once the stream is at fault; Error() then says why.
    bool Feed(const uint8_t* data, size_t size, std::vector<SyncDemoCommand>& out);

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    // True once the whole greeting has been read (always without one).
    bool Greeted() const { return greetingRead_ == greetingSize_; }
    // True when no command has been started but not finished: a stream that
    // ends here ended cleanly.
    bool AtBoundary() const { return !Failed() && Greeted() && state_ == State::Command; }
    // What a stream that ends now left unfinished, for a disconnection's
    // reason ("half a GET_TRACK: 3 of 4 length bytes"); empty at a boundary.
    std::string Unfinished() const;

private:
    enum class State { Command, Field, Name };
    bool Fail(std::string reason);
    bool FinishName(std::vector<SyncDemoCommand>& out);

    size_t greetingSize_;
    size_t greetingRead_ = 0;
    State state_ = State::Command;
    SyncCommand command_ = SyncCommand::SetRow;
    uint32_t field_ = 0;
    int fieldBytes_ = 0;
    uint32_t nameLength_ = 0;
    std::string name_;
    uint64_t offset_ = 0;  // bytes read so far, for error messages
    std::string error_;
};

// The protocol's name of a command byte ("GET_TRACK"), or "" when it is none.
const char* SyncCommandName(uint8_t command);

// Length of the editor -> demo command starting with this byte, fields
// included; 0 when the byte starts no such command.
size_t SyncEditorCommandSize(uint8_t command);

// True when bytes are a sequence of whole editor -> demo commands.
bool SyncIsEditorCommandSequence(const uint8_t* data, size_t size);

// Writers: each appends one editor -> demo command to out.
void SyncWriteSetKey(std::vector<uint8_t>& out, uint32_t track, uint32_t row, float value,
                     SyncInterpolation interpolation);
void SyncWriteDeleteKey(std::vector<uint8_t>& out, uint32_t track, uint32_t row);
void SyncWriteSetRow(std::vector<uint8_t>& out, uint32_t row);
void SyncWritePause(std::vector<uint8_t>& out, bool paused);
void SyncWriteSaveTracks(std::vector<uint8_t>& out);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool SyncIsValidUtf8(const std::string& text);
