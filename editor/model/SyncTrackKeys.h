#pragma once
// A document's sync tracks as the sync protocol and its files see them:
// rows of the document's key grid instead of beats (row = beat x rows per
// beat, so a demo's row r plays at beat r / rows per beat), and one of the
// protocol's four interpolations per key.
//
// A key without its own ease follows its property's rule: held (step) for
// a sync track as made, else linear; the protocol has no Catmull-Rom, so a
// track interpolated by its property's flag plays straight in the demo.
#include <cstdint>
#include <vector>

#include "EditorDocument.h"
#include "SyncTrackFiles.h"
#include "anim/OmzKey.h"

class COmzDemo;
class COmzPropBase;

// The row holding a key's frame (rounded to the nearest row of the grid);
// false for a frame before 0 or past the last 32-bit row.
bool SyncRowOfTicks(int64_t ticks, int rowsPerBeat, uint32_t& row);
int64_t SyncTicksOfRow(uint32_t row, int rowsPerBeat);

// The furthest a demo's row takes the editor's cursor (EditorDocument.h).
constexpr double kSyncMaxCursorBeat = kMaxCursorBeat;
// The beat of a demo's row, clamped to 0..kSyncMaxCursorBeat (the protocol
// allows any 32-bit row, 0xFFFFFFFF included).
double SyncCursorBeatOfRow(uint32_t row, int rowsPerBeat);

SyncInterpolation SyncInterpolationOf(OMZ_KeyEase ease, bool interpolate);
OMZ_KeyEase SyncKeyEaseOf(SyncInterpolation interpolation);

// The keys of a float property as rows, ascending, one per row (a later key
// on the same row wins); keys before 0 are left out.
void SyncKeysOf(const COmzPropBase& property, int rowsPerBeat, std::vector<SyncKey>& keys);

// The demo's sync tracks, in document order, with its markers as bookmarks
// and rows up to the last key's or bookmark's.
SyncProject SyncProjectOf(const COmzDemo& demo);
