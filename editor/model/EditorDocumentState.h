#pragma once
// The inside of EditorDocument, shared by the files that implement it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DemoSession.h"
#include "EditorDocument.h"
#include "FileWatch.h"

class COmzDemo;
class COmzModifiable;
class COmzPropBase;

namespace pugi {
class xml_node;
}

// The name the editor gives the number-th new object of the object's class:
// the kernel factory's name ("White 2"), but "3D mesh 2" for a mesh.
std::string EditorNewObjectName(const COmzModifiable& object, int number);
// Whether the object still bears a name the editor gives new objects of its
// class ("image 3"), whatever its number.
bool EditorHasNewObjectName(const COmzModifiable& object);
// The name an object takes after its file: the file's name without folder
// and ending ("beach" for "photos/beach.jpg"); empty when it has none.
std::string EditorNameOfFile(const std::string& file);

// Gives the key at ticks of a float property that ease (EditorKeyEases.cpp);
// nothing for other kinds, which have none.
void EditorPutKeyEase(COmzPropBase* property, int64_t ticks, OMZ_KeyEase ease);

struct EditorDocument::State {
    std::unique_ptr<DemoSession> session = std::make_unique<DemoSession>();
    std::string path;      // absolute; empty while untitled
    std::string text;      // the document as it stands
    std::string savedText; // as last opened or saved
    float beat = 0.0f;

    // Undo: texts before each step, oldest first; redo: texts after.
    std::vector<std::string> undo;
    std::vector<std::string> redo;
    size_t undoBytes = 0;
    int changeDepth = 0;
    std::string before; // text when the outermost change began
    bool joinNext = false; // the next change joins the last step (JoinNextChange)

    // Drag in progress.
    bool dragging = false;
    ObjectRef dragRef;
    bool dragTurned = false; // the left button turned a 3D object

    // Key clipboard: keys as value words with where they came from.
    struct CopiedKey {
        ObjectRef obj;
        int prop = -1;
        int propId = -1;
        PropKind kind = PropKind::Float;
        int64_t ticks = 0;
        uint32_t word = 0;
        OMZ_KeyEase ease = OMZ_KeyEase::None;
    };
    std::vector<CopiedKey> copiedKeys;

    // Files on disk: the document itself, and the media it names.
    FileWatch documentWatch;
    FileWatch mediaWatch;
    std::vector<std::string> mediaFiles;

    // Recovery file of this document, and when it was last written.
    std::string recoveryPath;
    double recoveryWrittenAt = 0.0;
    bool recoveryWritten = false;
    std::string recoveryText;

    // Refusal(): why the last Set refused its value.
    std::string refusal;

    // Problems(), and the text and load state they were found for.
    std::vector<std::string> problems;
    std::string problemsText;
    std::string problemsLoaded;
    std::string loadedScratch;

    COmzDemo& Demo() { return session->Demo(); }
    COmzModifiable* Object(ObjectRef ref) const;
    // The property, or null when out of range.
    COmzPropBase* Prop(ObjectRef ref, int prop) const;
    // A property whose identifier an earlier one of its object carries.
    bool Shadowed(ObjectRef ref, int prop) const;
    // False for a property the document holds as one number only (the
    // music's offset: no flags, no keys).
    bool Keyable(ObjectRef ref, int prop) const;
    // Whether the document can hold these flags on the property: it stores
    // no interpolate flag for booleans and texts, so theirs stays.
    bool HoldsFlags(ObjectRef ref, int prop, bool animable, bool interpolate) const;
    // What a name property may lead to (a set of the kernel's
    // OMZ_NAMES_* kinds), 0 for any other.
    unsigned NameTargets(ObjectRef ref, int prop) const;
    // Gives the object a name no other layer or resource bears, when
    // another one bears its own; an unnamed one is then named as a new
    // object of its kind ("White 2").
    void MakeNameUnique(ObjectRef ref);

    // The kernel's SetValue keys on a process-wide grid, which the demo
    // loaded or drawn last set: every edit makes it this document's own.
    void UseOwnGrid();
    // Gives each sync track key without an ease of its own the one its track
    // plays (EditorSyncTracks.cpp).
    void EaseSyncKeys();
    void BeginChange();
    // Closes the outermost change: a step when the text changed.
    void EndChange();
    void PushUndo(std::string text);
    std::string SaveText();
    // Rebuilds the demo from document text (known to be acceptable). The
    // music is updated in place and only reopened by the next frame when
    // its file name changed, so playback goes on.
    bool ApplyText(const std::string& newText);
    // Edits the document text as XML (the "Resources" and "Layers"
    // elements), then rebuilds the demo from it. edit returns false to
    // leave everything as it was.
    bool EditText(bool (*edit)(pugi::xml_node& list, int index, int arg), ObjectRef ref, int arg);
    // After a change of keys or default value, the next read at the same
    // frame must not answer from the property's cache.
    void RefreshCache(COmzPropBase* property);
    // Makes the object hold what its saved text gives when read back:
    // floats as the writer's digits give them, booleans as 1 or 0, no keys
    // on a property that is not animated (the format stores none); then
    // its values are read anew at the current beat, so that what is drawn,
    // shown and saved agree.
    void Settle(COmzModifiable* object);
    void SettleAll();
    // The row of the key grid at which values are set now, in ticks.
    int64_t RowTicks() const;
    // Follows the media files the document names.
    void WatchMedia(bool restamp);
    // The document was opened or saved as it stands.
    void MarkSaved();
    void SetPath(const std::string& absolute);
};
