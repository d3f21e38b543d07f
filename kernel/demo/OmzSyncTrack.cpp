#include "demo/OmzSyncTrack.h"

#include "demo/OmzClassRegistry.h"

COmzSyncTrack::COmzSyncTrack(COmzDemo*)
{
    m_pValue = new COmzProp<float>(this, PROP_SYNC_VALUE);
    m_pValue->AddRef();
    m_pValue->SetDefaultValue(0.0f);
    m_pValue->SetAnimable(true);
    // Held keys: what a sync track's key does by default in every engine.
    m_pValue->SetInterpolate(false);
    AppendProperty(m_pValue);
}

COmzSyncTrack::~COmzSyncTrack() { m_pValue->Release(); }

std::string OMZ_SyncTrackGroup(const std::string& name)
{
    const size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

OMZ_REGISTER_SYNC_TRACK(COmzSyncTrack, "AddSyncTrack", "track %d");
