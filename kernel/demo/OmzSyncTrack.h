#pragma once
// A sync track: a named float track that no layer draws. A demo engine of
// its own reads it (over the sync protocol from the editor, or from the
// ".track" files the editor exports) and does with it what it likes.
// Documents hold sync tracks as "COmzSyncTrack" elements under
// "SyncTracks", written only when there are any; a reader that does not know
// them skips the section with a warning and plays the rest.
//
// Names often hold a group before a colon ("camera:x" belongs to "camera").
#include <string>

#include "anim/OmzModifiable.h"
#include "anim/OmzProp.h"

class COmzDemo;

class COmzSyncTrack : public COmzModifiable {
public:
    explicit COmzSyncTrack(COmzDemo* demo = nullptr);
    ~COmzSyncTrack() override;
    COmzSyncTrack(const COmzSyncTrack&) = delete;
    COmzSyncTrack& operator=(const COmzSyncTrack&) = delete;

    // The track: animable, its keys held unless a key's own ease says
    // otherwise, 0 before any key is set.
    COmzProp<float>* GetValueProp() const { return m_pValue; }

private:
    COmzProp<float>* m_pValue;
};

// The group of a track name: what stands before its first colon; "" for a
// name without one ("camera" for "camera:x", "" for "fade").
std::string OMZ_SyncTrackGroup(const std::string& name);
