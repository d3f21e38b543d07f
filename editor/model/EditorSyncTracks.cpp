// EditorDocument's sync tracks: named float tracks for engines of their own.
#include <algorithm>
#include <iterator>

#include "EditorDocumentState.h"
#include "OmzKernel.h"
#include "SyncTrackKeys.h"

// A demo plays a sync track's key as one of the protocol's eases; a key
// without one follows its property's flag in the kernel, which differs from
// the protocol's step at the next key's own row (held keys hold through it).
// An edit therefore writes the ease the demo plays into every key lacking
// one (Step for a held track, Linear for an interpolated one), so the editor
// shows what the demo plays. Documents not edited keep their bytes.
void EditorDocument::State::EaseSyncKeys()
{
    std::vector<double> frames;
    for (COmzSyncTrack* track : session->Demo().GetSyncTracks()) {
        COmzProp<float>* value = track->GetValueProp();
        frames.clear();
        for (const COmzKey& key : value->GetTrack())
            if (key.m_eEase == OMZ_KeyEase::None)
                frames.push_back(OMZ_TicksToFrame(key.GetTicks()));
        const OMZ_KeyEase ease = value->GetInterpolate() ? OMZ_KeyEase::Linear : OMZ_KeyEase::Step;
        for (double frame : frames)
            value->SetKeyEase(frame, ease);
    }
}

int EditorDocument::SyncTrackCount() const { return static_cast<int>(m->session->Demo().GetSyncTracks().size()); }

ObjectRef EditorDocument::FindSyncTrack(const std::string& name) const
{
    int index = 0;
    for (const COmzSyncTrack* track : m->session->Demo().GetSyncTracks()) {
        if (track->GetName() == name)
            return ObjectRef::SyncTrack(index);
        ++index;
    }
    return ObjectRef();
}

ObjectRef EditorDocument::AddSyncTrack(const std::string& name)
{
    ObjectRef found = FindSyncTrack(name);
    if (!found.IsNone() || name.empty())
        return found;
    if (m->dragging)
        EndDrag();
    m->BeginChange();
    m->Demo().AddSyncTrack(name);
    m->EndChange();
    return FindSyncTrack(name);
}

bool EditorDocument::DeleteSyncTrack(ObjectRef ref)
{
    auto* track = dynamic_cast<COmzSyncTrack*>(ref.kind == ObjectRef::Kind::SyncTrack ? m->Object(ref) : nullptr);
    if (!track)
        return false;
    if (m->dragging)
        EndDrag();
    m->BeginChange();
    m->Demo().RemoveSyncTrack(track);
    m->EndChange();
    return true;
}

bool EditorDocument::ImportSyncProject(const SyncProject& project, std::string& error)
{
    const int rowsPerBeat = RowsPerBeat();
    for (const SyncTrack& track : project.tracks)
        for (const SyncKey& key : track.keys)
            if (SyncTicksOfRow(key.row, rowsPerBeat) > OMZ_MAX_KEY_TICKS) {
                error = "track \"" + track.name + "\": row " + std::to_string(key.row) +
                        " lies past the last beat a document can hold";
                return false;
            }
    if (m->dragging)
        EndDrag();
    m->UseOwnGrid();
    m->BeginChange();
    COmzDemo& demo = m->Demo();
    for (const SyncTrack& track : project.tracks) {
        COmzSyncTrack* target = demo.GetSyncTrackByName(track.name);
        if (!target)
            target = demo.AddSyncTrack(track.name);
        if (!target)
            continue;
        COmzProp<float>* value = target->GetValueProp();
        value->DeleteKeys(OMZ_TicksToFrame(OMZ_MIN_KEY_TICKS), OMZ_TicksToFrame(OMZ_MAX_KEY_TICKS));
        value->SetAnimable(true);
        for (const SyncKey& key : track.keys) {
            const int64_t ticks = SyncTicksOfRow(key.row, rowsPerBeat);
            value->AddKey(OMZ_TicksToFrame(ticks), OMZ_FloatToWord(key.value));
            value->SetKeyEase(OMZ_TicksToFrame(ticks), SyncKeyEaseOf(key.interpolation));
        }
        m->Settle(target);
    }
    for (uint32_t row : project.bookmarks) {
        const float beat = static_cast<float>(OMZ_TicksToFrame(SyncTicksOfRow(row, rowsPerBeat)));
        const OMZ_MarkerList& markers = demo.GetMarkers();
        if (std::none_of(markers.begin(), markers.end(), [beat](const OMZ_Marker& mk) { return mk.beat == beat; }))
            AddMarker(beat, "bookmark");
    }
    m->EndChange();
    return true;
}
