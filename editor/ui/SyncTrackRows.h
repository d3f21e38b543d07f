#pragma once
// The timeline's rows of sync tracks: grouped by the part of their names
// before a colon ("camera:x" and "camera:y" under a row "camera"), groups
// in the order their first track comes, tracks without a group as they
// come, each track's row showing the keys of its value.
#include <string>
#include <vector>

#include "EditorDocument.h"

struct SyncTrackRow {
    ObjectRef ref;      // None for a group's row
    int prop = -1;      // the track's value property
    std::string label;  // "camera", "    x", "fade"
    std::string probe;  // "track:camera:x", "group:camera"
};

std::vector<SyncTrackRow> SyncTrackRows(const EditorDocument& doc);
