#pragma once
// What an editor sends a demo over the sync protocol, read back as
// commands for tests: one command byte, then big-endian 32-bit fields
// (SET_KEY: track, row, value bits, one interpolation byte; DELETE_KEY:
// track, row; SET_ROW: row; PAUSE: one byte; SAVE_TRACKS: nothing).
#include <cstdint>
#include <string>
#include <vector>

#include "support/SyncTestClient.h"

namespace omztest {

struct SyncReply {
    enum Command : uint8_t { SetKey = 0, DeleteKey = 1, SetRow = 3, Pause = 4, SaveTracks = 5 };
    uint8_t command = 0;
    uint32_t track = 0;
    uint32_t row = 0;
    float value = 0.0f;
    uint8_t interpolation = 0;
    bool paused = false;
    // "SET_KEY 2 16 0.5 1", "DELETE_KEY 2 16", "SET_ROW 4", "PAUSE 1", "SAVE_TRACKS".
    std::string Text() const;
};

// Reads the next whole command; false on a timeout, a close or a byte that
// starts no editor command.
bool ReadSyncReply(SyncTestClient& client, SyncReply& reply, int timeoutMs = 5000);

// Splits bytes into commands; false when they do not end on a whole command.
bool ParseSyncReplies(const std::vector<uint8_t>& bytes, std::vector<SyncReply>& replies);

} // namespace omztest
