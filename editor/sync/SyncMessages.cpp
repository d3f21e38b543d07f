/*
 * Turns a demo's bytes into commands and the editor's commands into bytes. SyncDemoReader is a
 * state machine: Feed matches the greeting byte by byte, then goes from a command byte to a
 * four-byte field and, for GET_TRACK, on to the name, keeping its place in members between calls.
 * A fault sets error_, which ends reading for good. The writers append to the caller's buffer, and
 * SyncIsEditorCommandSequence walks such a buffer by the lengths from SyncEditorCommandSize.
 */
#include "SyncMessages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char kSyncDemoGreeting[] = "hello, synctracker!";
const char kSyncEditorGreeting[] = "hello, demo!";

namespace {

std::string Hex(uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

// Shifts instead of copying memory, so the order does not depend on the machine: 258 goes out as
// 00 00 01 02.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

}  // namespace

const char* SyncCommandName(uint8_t command)
{
    // Indexed by the command byte, so the order must follow the values of SyncCommand.
    static const char* const names[] = {"SET_KEY", "DELETE_KEY", "GET_TRACK", "SET_ROW", "PAUSE", "SAVE_TRACKS"};
    return command < sizeof names / sizeof names[0] ? names[command] : "";
}

size_t SyncEditorCommandSize(uint8_t command)
{
    switch (SyncCommand(command)) {
    // The sums give the command byte first, then the fields: a SET_KEY is 14 bytes.
    case SyncCommand::SetKey: return 1 + 4 + 4 + 4 + 1;
    case SyncCommand::DeleteKey: return 1 + 4 + 4;
    case SyncCommand::SetRow: return 1 + 4;
    case SyncCommand::Pause: return 1 + 1;
    case SyncCommand::SaveTracks: return 1;
    case SyncCommand::GetTrack: break;
    }
    return 0;
}

bool SyncIsEditorCommandSequence(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at < size) {
        const size_t n = SyncEditorCommandSize(data[at]);
        // A length of 0 would keep the loop standing still. The other test compares with what is
        // left: a SET_ROW needs 5 bytes and fails with 3 remaining.
        if (n == 0 || n > size - at)
            return false;
        at += n;
    }
    return true;
}

void SyncWriteSetKey(std::vector<uint8_t>& out, uint32_t track, uint32_t row, float value,
                     SyncInterpolation interpolation)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof value, "a float is 32 bits");
    // Takes the float's bits unchanged, without a cast that breaks the aliasing rules; 1.0f goes
    // out as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    out.push_back(uint8_t(SyncCommand::SetKey));
    PutU32(out, track);
    PutU32(out, row);
    PutU32(out, bits);
    out.push_back(uint8_t(interpolation));
}

void SyncWriteDeleteKey(std::vector<uint8_t>& out, uint32_t track, uint32_t row)
{
    out.push_back(uint8_t(SyncCommand::DeleteKey));
    PutU32(out, track);
    PutU32(out, row);
}

void SyncWriteSetRow(std::vector<uint8_t>& out, uint32_t row)
{
    out.push_back(uint8_t(SyncCommand::SetRow));
    PutU32(out, row);
}

void SyncWritePause(std::vector<uint8_t>& out, bool paused)
{
    out.push_back(uint8_t(SyncCommand::Pause));
    out.push_back(paused ? 1 : 0);
}

void SyncWriteSaveTracks(std::vector<uint8_t>& out)
{
    out.push_back(uint8_t(SyncCommand::SaveTracks));
}

bool SyncIsValidUtf8(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        uint32_t min;
        // Lead bytes C0 and C1 could only begin overlong forms, and those above F4 only code
        // points past U+10FFFF; both reach the refusal below.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // i is below n here, so the subtraction cannot wrap. A sequence cut short by the end of
        // the text is refused before its bytes are read.
        if (extra > n - i - 1)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0, below the 0x800 that three bytes are for, and ED A0 80 to the
        // surrogate U+D800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

SyncDemoReader::SyncDemoReader(bool expectGreeting)
    : greetingSize_(expectGreeting ? std::strlen(kSyncDemoGreeting) : 0)
{
}

bool SyncDemoReader::Fail(std::string reason)
{
    error_ = std::move(reason);
    return false;
}

bool SyncDemoReader::FinishName(std::vector<SyncDemoCommand>& out)
{
    // Checked only once the name is whole, since Feed may get a character split between two calls.
    if (!SyncIsValidUtf8(name_))
        return Fail("GET_TRACK names a track in bytes that are not UTF-8");
    // Bytes of a multi-byte character are 0x80 or above, so testing single bytes cannot hit one by
    // mistake.
    for (unsigned char c : name_)
        if (c < 0x20 || c == 0x7F)
            return Fail("GET_TRACK names a track with a control character (" + Hex(c) + ") in it");
    SyncDemoCommand cmd;
    cmd.command = SyncCommand::GetTrack;
    cmd.trackName = std::move(name_);
    // A moved-from string has no specified content; clearing it makes name_ empty again.
    name_.clear();
    out.push_back(std::move(cmd));
    state_ = State::Command;
    return true;
}

bool SyncDemoReader::Feed(const uint8_t* data, size_t size, std::vector<SyncDemoCommand>& out)
{
    if (Failed())
        return false;
    size_t i = 0;
    while (i < size) {
        if (greetingRead_ < greetingSize_) {
            const uint8_t b = data[i];
            if (b != uint8_t(kSyncDemoGreeting[greetingRead_]))
                return Fail("the greeting is not \"" + std::string(kSyncDemoGreeting) + "\" (byte " +
                            std::to_string(greetingRead_ + 1) + " is " + Hex(b) + ")");
            ++greetingRead_, ++offset_, ++i;
            continue;
        }
        switch (state_) {
        case State::Command: {
            const uint8_t b = data[i];
            // Counted before the messages below are made, so the positions they give start at 1.
            ++i, ++offset_;
            if (b == uint8_t(SyncCommand::GetTrack) || b == uint8_t(SyncCommand::SetRow)) {
                command_ = SyncCommand(b);
                state_ = State::Field;
                field_ = 0;
                fieldBytes_ = 0;
            } else if (SyncCommandName(b)[0]) {
                // A non-empty name means a known command sent in the wrong direction; other bytes
                // have an empty one.
                return Fail(std::string("a demo sent ") + SyncCommandName(b) +
                            ", which only the editor sends (byte " + std::to_string(offset_) + ")");
            } else {
                return Fail("unknown command " + Hex(b) + " (byte " + std::to_string(offset_) + ")");
            }
            break;
        }
        case State::Field:
            // Most significant byte first: 00 00 01 02 builds 258 over four rounds, which may lie
            // in different calls.
            field_ = (field_ << 8) | data[i];
            ++i, ++offset_;
            if (++fieldBytes_ < 4)
                break;
            if (command_ == SyncCommand::SetRow) {
                SyncDemoCommand cmd;
                cmd.command = SyncCommand::SetRow;
                cmd.row = field_;
                out.push_back(std::move(cmd));
                state_ = State::Command;
            } else if (field_ == 0) {
                return Fail("GET_TRACK with an empty track name");
            } else if (field_ > kSyncMaxTrackNameBytes) {
                // Refused on the length alone, before memory is reserved for the name.
                return Fail("GET_TRACK with a name of " + std::to_string(field_) + " bytes (at most " +
                            std::to_string(kSyncMaxTrackNameBytes) + ")");
            } else {
                nameLength_ = field_;
                name_.clear();
                name_.reserve(nameLength_);
                state_ = State::Name;
            }
            break;
        case State::Name: {
            // Takes what this call holds of the name, say 3 of 10 bytes; the state stays at Name
            // and the next call goes on with the other 7.
            const size_t take = std::min(size - i, size_t(nameLength_ - name_.size()));
            name_.append(reinterpret_cast<const char*>(data + i), take);
            i += take, offset_ += take;
            if (name_.size() == nameLength_ && !FinishName(out))
                return false;
            break;
        }
        }
    }
    return true;
}

std::string SyncDemoReader::Unfinished() const
{
    // A stream that ended before its first greeting byte has nothing half sent, so the text is
    // empty although Greeted() is false.
    if (!Greeted() && greetingRead_ == 0)
        return std::string();
    if (!Greeted())
        return std::to_string(greetingRead_) + " of the greeting's " + std::to_string(greetingSize_) + " bytes";
    switch (state_) {
    case State::Command: return std::string();
    case State::Field:
        return std::string("half a ") + SyncCommandName(uint8_t(command_)) + ": " + std::to_string(fieldBytes_) +
               " of 4 " + (command_ == SyncCommand::SetRow ? "row" : "length") + " bytes";
    case State::Name:
        return "half a GET_TRACK: " + std::to_string(name_.size()) + " of the name's " +
               std::to_string(nameLength_) + " bytes";
    }
    return std::string();
}
