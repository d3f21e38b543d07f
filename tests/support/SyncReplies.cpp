/*
 * Turns the command bytes an editor sends into SyncReply values, either one at a time from a live
 * client or all at once from a captured buffer. Both routes ask FieldBytes how much follows the
 * command byte and call Decode only once that many bytes are at hand, because Decode checks no
 * length itself. Text then renders a decoded reply as one line that a test can compare.
 */
#include "support/SyncReplies.h"

#include <cstdio>
#include <cstring>

namespace omztest {

namespace {

// Bytes after the command byte; -1 for no editor command.
int FieldBytes(uint8_t command)
{
    switch (command) {
    case SyncReply::SetKey: return 13;
    case SyncReply::DeleteKey: return 8;
    case SyncReply::SetRow: return 4;
    case SyncReply::Pause: return 1;
    case SyncReply::SaveTracks: return 0;
    default: return -1;
    }
}

uint32_t BigEndian(const uint8_t* p)
{
    // Each byte is widened before its shift, since a byte of 0x80 or more moved up by 24 would not
    // fit the int it promotes to.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

SyncReply Decode(uint8_t command, const uint8_t* f)
{
    SyncReply r;
    r.command = command;
    switch (command) {
    case SyncReply::SetKey: {
        r.track = BigEndian(f);
        r.row = BigEndian(f + 4);
        const uint32_t bits = BigEndian(f + 8);
        // Copies the bit pattern instead of converting the number: 0x3F000000 becomes 0.5, not
        // 1056964608.
        std::memcpy(&r.value, &bits, 4);
        r.interpolation = f[12];
        break;
    }
    case SyncReply::DeleteKey:
        r.track = BigEndian(f);
        r.row = BigEndian(f + 4);
        break;
    case SyncReply::SetRow: r.row = BigEndian(f); break;
    case SyncReply::Pause: r.paused = f[0] != 0; break;
    default: break;
    }
    return r;
}

} // namespace

std::string SyncReply::Text() const
{
    char text[96];
    switch (command) {
    case SetKey:
        std::snprintf(text, sizeof text, "SET_KEY %u %u %g %u", track, row, double(value), interpolation);
        break;
    case DeleteKey: std::snprintf(text, sizeof text, "DELETE_KEY %u %u", track, row); break;
    case SetRow: std::snprintf(text, sizeof text, "SET_ROW %u", row); break;
    case Pause: std::snprintf(text, sizeof text, "PAUSE %d", paused ? 1 : 0); break;
    case SaveTracks: std::snprintf(text, sizeof text, "SAVE_TRACKS"); break;
    default: std::snprintf(text, sizeof text, "command %u", command); break;
    }
    return text;
}

bool ReadSyncReply(SyncTestClient& client, SyncReply& reply, int timeoutMs)
{
    std::vector<uint8_t> command, fields;
    if (!client.Read(1, command, timeoutMs))
        return false;
    const int n = FieldBytes(command[0]);
    // SaveTracks has n = 0, so nothing more is read and Decode never touches the empty fields.
    // Each of the two reads gets the whole timeout, so one call can wait up to twice timeoutMs.
    if (n < 0 || (n > 0 && !client.Read(size_t(n), fields, timeoutMs)))
        return false;
    reply = Decode(command[0], fields.data());
    return true;
}

bool ParseSyncReplies(const std::vector<uint8_t>& bytes, std::vector<SyncReply>& replies)
{
    replies.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        const int n = FieldBytes(bytes[at]);
        // A command may end exactly at the end of the buffer: the bytes 3 0 0 0 4 give 0 + 1 + 4 =
        // 5 and pass, one byte fewer fails. Commands decoded before the failure stay in replies.
        if (n < 0 || at + 1 + size_t(n) > bytes.size())
            return false;
        replies.push_back(Decode(bytes[at], bytes.data() + at + 1));
        at += 1 + size_t(n);
    }
    return true;
}

} // namespace omztest
