#pragma once
// What the panels share: the document, the playback clock (the transport),
// and the selection.
// Panels read the document directly and change it only through the
// EditorDocument calls, so that every change can be undone. Everything
// here is addressed by position, as the document's pointers die on every
// edit.
#include <string>
#include <vector>

#include "EditorDocument.h"
#include "anim/OmzPropId.h"
#include "PlaybackClock.h"

class FileDialog;
class RecordTools;

struct EditorContext {
    EditorContext(EditorDocument& d, PlaybackClock& t, FileDialog& f) : doc(d), transport(t), fileDialog(f) {}

    EditorDocument& doc;
    PlaybackClock& transport;
    FileDialog& fileDialog;
    RecordTools* record = nullptr; // record mode (its button in the transport)

    ObjectRef selection;        // the selected layer, resource or the music
    int property = -1;          // the property selected in the inspector
    std::vector<KeyRef> keys;   // keys selected in the timeline
    std::string status;         // the last message line
    // What was selected last, whichever panel has the focus: cut, copy,
    // paste and delete act on it.
    enum class Picked { Object, Keys };
    Picked picked = Picked::Object;
    int copiedKeyCount = 0;     // what the key clipboard holds, for the status
    std::string copiedKeysFrom; // the names of the objects they came from

    // A BeginChange without its EndChange yet (a slider held, a drag).
    int openChanges = 0;
    void Begin()
    {
        doc.BeginChange();
        ++openChanges;
    }
    void End()
    {
        if (openChanges > 0) {
            --openChanges;
            doc.EndChange();
        }
    }

    float Beat() const { return transport.Beat(); }
    // The row of the key grid holding the current beat, in ticks, where
    // values are keyed now; and its frame as keys write it ("4.75").
    int64_t RowTicks() const { return OMZ_GridRowTicks(transport.Beat(), doc.RowsPerBeat()); }
    std::string FrameText() const { return OMZ_KeyFrameText(RowTicks()); }
    // A marker being named or renamed (-1: none): the name opens for typing.
    int renameMarker = -1;
    void Seek(float beat)
    {
        transport.Seek(CursorBeat(beat));
        doc.SetBeat(transport.Beat());
    }
    // Index of the object's first property with the identifier, or -1.
    int FindProperty(ObjectRef ref, int id) const
    {
        PropInfo info;
        for (int i = 0, n = doc.PropertyCount(ref); i < n; ++i)
            if (doc.Property(ref, i, info) && info.id == id)
                return i;
        return -1;
    }
    // Keeps the selection inside the lists after edits.
    void ClampSelection()
    {
        if (selection.kind == ObjectRef::Kind::Layer && selection.index >= doc.LayerCount())
            selection.index = doc.LayerCount() - 1;
        if (selection.kind == ObjectRef::Kind::Resource && selection.index >= doc.ResourceCount())
            selection.index = doc.ResourceCount() - 1;
        if (selection.kind == ObjectRef::Kind::SyncTrack && selection.index >= doc.SyncTrackCount())
            selection.index = doc.SyncTrackCount() - 1;
        if (selection.kind != ObjectRef::Kind::Music && selection.index < 0)
            selection = ObjectRef();
        if (property >= doc.PropertyCount(selection))
            property = -1;
    }
};
