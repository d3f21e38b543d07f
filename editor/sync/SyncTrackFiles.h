#pragma once
// The files of sync tracks, as plain data in and out:
// - a ".track" file, which a demo writes per track and reads when it runs
//   without the editor: a 32-bit key count, then per key a 32-bit row, a
//   32-bit float and one interpolation byte, in the machine's byte order,
//   with no header;
// - a ".rocket" project: <sync rows="N"><tracks><track name="..."><key
//   row="..." value="..." interpolation="0..3"/>...</track></tracks></sync>,
//   with optional <bookmarks><bookmark row="..."/></bookmarks> in <sync>.
#include <cstdint>
#include <string>
#include <vector>

#include "SyncMessages.h"

struct SyncKey {
    uint32_t row = 0;
    float value = 0.0f;
    SyncInterpolation interpolation = SyncInterpolation::Step;
};

struct SyncTrack {
    std::string name;
    std::vector<SyncKey> keys;  // in ascending rows, one key per row
};

struct SyncProject {
    uint32_t rows = 0;
    std::vector<SyncTrack> tracks;   // in file order, names unique
    std::vector<uint32_t> bookmarks; // rows, ascending, unique
};

// The bytes of the track's ".track" file. Keys are written as given.
std::vector<uint8_t> SyncTrackFileBytes(const SyncTrack& track);

// Reads a ".rocket" document. Keys come out sorted by row and bookmarks
// sorted and unique. On failure returns false with one line naming what is
// wrong and where ("line 4, column 9: key row \"x\" is not a whole number")
// and leaves project empty. An absent rows attribute reads as 0.
bool SyncReadRocket(const std::string& text, SyncProject& project, std::string& error);

// Writes a ".rocket" document; values are written in the shortest form that
// reads back as the same float. Non-finite values cannot be written: false
// with a reason naming the track and row.
bool SyncWriteRocket(const SyncProject& project, std::string& text, std::string& error);
