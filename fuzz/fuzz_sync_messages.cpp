// The sync protocol's reader on an arbitrary demo stream: it must never read
// out of bounds or hold more than one name, and it must give the same
// commands and the same fault whether the stream comes whole or in pieces.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SyncMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

namespace {

struct Outcome {
    std::vector<SyncDemoCommand> commands;
    std::string error;
    std::string unfinished;
};

Outcome Read(const uint8_t* data, size_t size, bool greeting, size_t piece)
{
    Outcome out;
    SyncDemoReader reader(greeting);
    for (size_t at = 0; at < size; at += piece)
        reader.Feed(data + at, std::min(piece, size - at), out.commands);
    out.error = reader.Error();
    out.unfinished = reader.Unfinished();
    if (reader.Failed() && reader.AtBoundary())
        std::abort();  // a failed reader is never at a clean end
    return out;
}

bool Same(const Outcome& a, const Outcome& b)
{
    if (a.error != b.error || a.unfinished != b.unfinished || a.commands.size() != b.commands.size())
        return false;
    for (size_t i = 0; i < a.commands.size(); ++i)
        if (a.commands[i].command != b.commands[i].command || a.commands[i].row != b.commands[i].row ||
            a.commands[i].trackName != b.commands[i].trackName)
            return false;
    return true;
}

}  // namespace

// The first byte chooses the form (bit 7: a greeting first) and the size of
// the pieces (1 to 128); the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool greeting = (data[0] & 0x80) != 0;
    const size_t piece = size_t(data[0] & 0x7F) + 1;
    const Outcome whole = Read(data + 1, size - 1, greeting, size);
    const Outcome pieces = Read(data + 1, size - 1, greeting, piece);
    if (!Same(whole, pieces))
        std::abort();
    for (const SyncDemoCommand& c : whole.commands)
        if (c.command == SyncCommand::GetTrack &&
            (c.trackName.empty() || c.trackName.size() > kSyncMaxTrackNameBytes || !SyncIsValidUtf8(c.trackName)))
            std::abort();
    return 0;
}
