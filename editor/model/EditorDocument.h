#pragma once
// The editing model of one demo document, without any window: every change
// the editor makes to a demo goes through here, so that it can be undone,
// saved and recovered.
//
// Objects are addressed by position (ObjectRef), never by pointer: undo,
// redo and reloads rebuild the demo from document text, and every kernel
// pointer dies then. Pointers handed out (Demo(), Object()) are borrowed and
// valid until the next edit, undo, redo or reload.
//
// Undo keeps snapshots of the document text (COmzDemo::Save). Each editing
// call is one step, unless it runs between BeginChange and EndChange, which
// make everything in between one step (a whole drag, a slider movement). An
// action that leaves the text as it was adds no step.
//
// Time: the editor works in beats, the demo's frame unit. Keys sit on rows
// of the document's key grid (rows per beat) and are addressed by their
// frame in ticks of 1/96 beat (anim/OmzKeyFrame.h), exactly; values set at a
// beat go to the key of the row holding it, as the kernel's SetValue puts
// them, on this document's grid whatever other document was loaded since.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/OmzKey.h"
#include "anim/OmzKeyFrame.h"
#include "demo/OmzMarkers.h"

class COmzDemo;
class COmzModifiable;
class COmzPropBase;
class DemoSession;
class FileWatch;
class OMZ_Surface;
struct RotationDegrees;
struct SyncProject;

// An object of the document by position: a layer, a resource or a sync
// track by its index in its list, or the music.
struct ObjectRef {
    enum class Kind { None, Layer, Resource, Music, SyncTrack };
    Kind kind = Kind::None;
    int index = -1;

    static ObjectRef Layer(int i) { return ObjectRef{Kind::Layer, i}; }
    static ObjectRef Resource(int i) { return ObjectRef{Kind::Resource, i}; }
    static ObjectRef Music() { return ObjectRef{Kind::Music, 0}; }
    static ObjectRef SyncTrack(int i) { return ObjectRef{Kind::SyncTrack, i}; }
    bool IsNone() const { return kind == Kind::None; }
    bool operator==(const ObjectRef& o) const { return kind == o.kind && index == o.index; }
    bool operator!=(const ObjectRef& o) const { return !(*this == o); }
};

// One of the seventeen factories, as the "Add" menu shows it.
struct FactoryInfo {
    const char* factoryName; // "AddLayerSprite"
    const char* displayName; // "Sprite (picture)"
    bool isLayer;
    const char* className;   // "COmzLayerSprite"
};

enum class PropKind { Float, Int, Bool, String };

// What the inspector shows of one property.
struct PropInfo {
    std::string name;      // display string: "Center X"
    int id = -1;           // property identifier (the "Prop<id>" number)
    PropKind kind = PropKind::String;
    bool animable = false; // keyframed; false: the default value holds
    bool interpolate = false;
    bool hasRange = false; // a slider's bounds, never enforced
    double minimum = 0.0;
    double maximum = 0.0;
    int keyCount = 0;
    // True for a property whose identifier an earlier property of the same
    // object already carries (the video layer's second "Zoom"): documents
    // store both under one element name and reading gives everything to the
    // first. It mirrors the first one's flags and default value when saved,
    // so that the first reads back as it was, and the model refuses to edit
    // it.
    bool shadowed = false;
    // A text naming the object this one draws from (see NameChoices).
    bool namesObject = false;
    // False for a property the document holds as one number only (the
    // music's offset): it cannot be animated, interpolated or keyed.
    bool keyable = true;
};

// A name property of an object.
struct NameUse {
    ObjectRef obj;
    int prop = -1;
    bool operator==(const NameUse& o) const { return obj == o.obj && prop == o.prop; }
};

// One key of one property.
struct KeyRef {
    ObjectRef obj;
    int prop = -1;
    int64_t ticks = 0; // the key's frame in 96ths of a beat
    bool operator==(const KeyRef& o) const { return obj == o.obj && prop == o.prop && ticks == o.ticks; }
};

// A float key to write: its frame in ticks, its value and its ease.
struct FloatKeyWrite {
    int64_t ticks = 0;
    float value = 0.0f;
    OMZ_KeyEase ease = OMZ_KeyEase::None;
};

struct KeyInfo {
    int64_t ticks = 0;
    double value = 0.0; // float, int, or 0/1 for a boolean
    OMZ_KeyEase ease = OMZ_KeyEase::None; // its own way to the next key (float keys)
    double Frame() const { return OMZ_TicksToFrame(ticks); }
};

// Ticks of a whole number of beats.
inline int64_t BeatTicks(int64_t beats) { return beats * OMZ_TICKS_PER_BEAT; }

// The furthest the editor's cursor goes: 2^24 beats (97 days at 120 BPM),
// where a float still holds every beat exactly. Keys may lie further (to
// INT32_MAX beats), but a cursor there takes the interface's beat
// arithmetic (floats, whole beats as int) out of its range.
constexpr double kMaxCursorBeat = 16777216.0;
// A beat asked for (typed, from a demo) as the cursor can take it: past the
// end, the end; NaN and below 0 are left to the clock, which starts at 0.
inline float CursorBeat(float beat) { return beat > float(kMaxCursorBeat) ? float(kMaxCursorBeat) : beat; }

// A recovery file left by an editor that did not close cleanly.
struct RecoveryInfo {
    std::string documentPath; // the document it belongs to; empty when untitled
    std::string recoveryPath; // the file holding the unsaved text
    int64_t writtenAt = 0;    // seconds since the epoch
};

class EditorDocument {
public:
    EditorDocument();
    ~EditorDocument();
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;

    // ---- Documents -------------------------------------------------------
    // An empty untitled document; clears undo history.
    void New();
    // Loads a document (made absolute; its folder becomes the working
    // directory, since asset names are relative to it). On failure returns
    // false with one line "file: line L, column C: reason" and keeps the
    // document that was open.
    bool Open(const std::string& path, std::string& error);
    // Writes the text beside the file, flushes it to disk, keeps the previous
    // file as "<name>.bak" and renames the new one over it. On failure
    // returns false with one line saying why and leaves the old file as it
    // was. Save of an untitled document fails ("no file name: use Save As").
    bool Save(std::string& error);
    // Saving into another folder rewrites the file names the document holds
    // (pictures, meshes, music) so that the same files are found from there;
    // with copyMedia the files are copied beside it instead, keeping their
    // layout (see DocumentAssets), and the names lead to the copies.
    bool SaveAs(const std::string& path, std::string& error, bool copyMedia = false);
    // Absolute path of the document; empty while untitled.
    const std::string& Path() const;
    // "demo.xml", or "Untitled" for a new document.
    std::string DisplayName() const;
    // True when the text differs from what was last opened or saved.
    bool IsModified() const;
    // The current document text (as COmzDemo::Save gives it).
    const std::string& Text() const;
    // The demo changed without an edit (an effect's code arrived and
    // declared its parameters): takes its text again, adding no undo step;
    // the document is modified when that text is not the one saved. False,
    // changing nothing, when the text is the same, or inside a change (its
    // end takes the text).
    bool TakeTextAgain();
    // What the last load noticed without refusing the document.
    std::vector<std::string> LoadWarnings() const;
    // One line per picture, mesh or music file that is named but missing or
    // unreadable. Meaningful after a frame has been drawn.
    std::vector<std::string> MediaProblems();
    // Everything in the document as it stands that draws nothing: files
    // named but missing or unreadable (the resources and the music follow
    // their file names first, as the next frame would), and layers that
    // cannot draw (OMZ_LayerDrawProblems): a name they draw from that is
    // empty, or that no object of the right kind bears ("demo.xml: layer
    // \"title\": \"Image name\" is \"logo\", but no picture or layer has
    // that name"). Computed again only when the text or what loaded
    // changes: cheap enough for every frame.
    const std::vector<std::string>& Problems();

    // ---- Objects ---------------------------------------------------------
    COmzDemo& Demo();
    // Null when out of range.
    COmzModifiable* Object(ObjectRef ref) const;
    int LayerCount() const;
    int ResourceCount() const;
    std::string ObjectName(ObjectRef ref) const;
    // The class as users read it ("White fade"); "Music" for the music.
    std::string ObjectKindName(ObjectRef ref) const;

    // ---- Current position ------------------------------------------------
    // The beat at which values are set and read. Drawing the preview is the
    // caller's (Demo().DrawFrame(Beat())). After every edit, drags included,
    // the demo holds exactly what its text gives when read back, and draws
    // at the beat what that text gives there.
    void SetBeat(float beat);
    float Beat() const;
    // Rounds a beat to the nearest multiple of step (1, 0.5, 0.25); a step
    // of 0 or less leaves it free.
    static float Snap(float beat, float step);
    // The row of the key grid holding the current beat, in ticks: where
    // values set now are keyed.
    int64_t RowTicks() const;

    // ---- Key grid and markers -----------------------------------------------
    // Rows per beat (1, 2, 3, 4, 6, 8, 12, 16, 24 or 32); setting it is one
    // step and moves no key. False for other values.
    int RowsPerBeat() const;
    bool SetRowsPerBeat(int rows);
    // Ticks of one row of the grid.
    int64_t RowStep() const { return OMZ_TICKS_PER_BEAT / RowsPerBeat(); }
    // Ordered by beat. Each edit is one step; AddMarker returns the new
    // marker's index (-1 for a beat that is not a number) and holds its beat
    // as the saved text gives it back (79/3 as 26.33333).
    const OMZ_MarkerList& Markers() const;
    int AddMarker(float beat, const std::string& name);
    bool RenameMarker(int index, const std::string& name);
    bool RemoveMarker(int index);

    // ---- The demo's end ------------------------------------------------------
    // Where the demo stops when it ends before its music (the document's
    // "end"), in ticks; 0 while it has none and ends with its music. Setting
    // it is one step; false, changing nothing, for 0 or less or beyond the
    // key frames. Clearing it is one step; false when there was none.
    int64_t EndTicks() const;
    bool SetEnd(int64_t ticks);
    bool ClearEnd();
    // Where the player stops this demo, in beats (DemoSession::EndBeat): its
    // own end when before its music's, else its music's end, else its own
    // end or its last key; 0 when nothing tells.
    float PlayedEndBeat();

    // ---- Undo ------------------------------------------------------------
    void BeginChange();
    void EndChange();
    bool Undo();
    bool Redo();
    // The next change (up to its outermost EndChange) joins the last undo
    // step instead of adding one: a run of taps setting one value is one
    // step. The caller makes sure that step was its own (the text is what
    // its last change left).
    void JoinNextChange();
    bool CanUndo() const;
    bool CanRedo() const;

    // ---- Layers and resources --------------------------------------------
    static const std::vector<FactoryInfo>& Factories();
    // Adds an object through its factory (named by factoryName); returns
    // it, or None for an unknown factory. A layer goes just above the layer
    // after (drawn over it: after it in the list, which is in drawing
    // order), or on top of all (at the end) when after is not a layer; a
    // resource likewise after the resource after, else at the end. Its name
    // is made unique; layers drawn around a centre start at the middle of
    // the picture. A resource given its file at once reads that file and is
    // named after it ("beach" for "photos/beach.jpg"), in the same step.
    ObjectRef Add(const std::string& factoryName, ObjectRef after = ObjectRef(),
                  const std::string& file = std::string());
    // The maker chose the file of ref's property prop (with the file dialog
    // or by typing its name): as SetString, and a resource that had no file
    // yet and still bears the name it was added with ("image 1") is named
    // after the file as Add names it, made unique, with the names leading
    // to it, in the same step. A name the maker gave it stays.
    bool ChooseFile(ObjectRef ref, int prop, const std::string& file);
    // Renames the object and, in the same step, every name property that
    // led to it, so that it keeps leading there.
    bool Rename(ObjectRef ref, const std::string& name);
    // "Visible" of a layer (its default value: the property is not keyed).
    bool SetVisible(ObjectRef ref, bool visible);
    // Moves the object to the demo's clipboard of its kind (a layer or a
    // resource), dropping what that clipboard held.
    bool Cut(ObjectRef ref);
    // Puts an identical copy (same name, properties and keys) in the
    // clipboard; the document is unchanged.
    bool Copy(ObjectRef ref);
    // Whether the clipboard of that kind holds an object.
    bool CanPaste(ObjectRef::Kind kind) const;
    // Inserts the clipboard's object of ref's kind before ref; with an index
    // past the end of the list, at its end. Returns where it went (None when
    // the clipboard is empty). The clipboard is emptied, as the demo's paste
    // does. A name another object bears is made unique.
    ObjectRef PasteBefore(ObjectRef ref);
    // An identical copy just after the object, under a unique name; returns
    // the copy.
    ObjectRef Duplicate(ObjectRef ref);
    bool Delete(ObjectRef ref);
    // Moves the object by delta places in its list (clamped to the list);
    // returns where it ended.
    ObjectRef Move(ObjectRef ref, int delta);

    // ---- Sync tracks (EditorSyncTracks.cpp) ---------------------------------
    // Named float tracks no layer draws (demo/OmzSyncTrack.h), for engines
    // of their own. Their keys are those of property kSyncValueProp and are
    // edited like any other property's.
    static const int kSyncValueProp = 1;
    int SyncTrackCount() const;
    // The track of that name; None when there is none.
    ObjectRef FindSyncTrack(const std::string& name) const;
    // The track of that name, added (as one step) when there is none.
    ObjectRef AddSyncTrack(const std::string& name);
    bool DeleteSyncTrack(ObjectRef ref);
    // Takes a sync project's tracks (created, or their keys replaced by the
    // project's, eases included) and its bookmarks as markers named
    // "bookmark" (where no marker stands), as one step. Rows become beats
    // through the document's rows per beat; a row past the key frames
    // refuses the whole project, changing nothing, with error saying which.
    bool ImportSyncProject(const SyncProject& project, std::string& error);

    // ---- Properties ------------------------------------------------------
    int PropertyCount(ObjectRef ref) const;
    // False when ref or prop is out of range.
    bool Property(ObjectRef ref, int prop, PropInfo& info) const;
    // ---- Names -------------------------------------------------------------
    // Layers name the pictures, meshes and layers they draw from in text
    // properties (PropInfo::namesObject), looked up as the layers do it: the
    // first resource of the name when it is of a kind the property takes,
    // else (when it takes layers) the first layer of the name.
    //
    // The names a name property may be given: the objects of the kinds it
    // takes (pictures for a sprite's image, meshes for an object name,
    // layers...) that its name would lead to, never the object itself;
    // resources first, in list order.
    std::vector<std::string> NameChoices(ObjectRef ref, int prop) const;
    // The name properties of other objects (and of the object itself) that
    // lead to ref, in list order.
    std::vector<NameUse> NamedBy(ObjectRef ref) const;
    // A name no layer or resource bears: name itself, else name with its
    // number after a space replaced or added, from 2 ("logo 2", "logo 3").
    std::string UniqueName(const std::string& name) const;

    // Value at the current beat as the demo would draw it (the default value
    // while not animable), read without touching the frame clock or caches.
    double GetNumber(ObjectRef ref, int prop) const;
    std::string GetString(ObjectRef ref, int prop) const;
    // The value as text for display: "12.5", "3", "1"/"0", or the text.
    std::string ValueText(ObjectRef ref, int prop) const;
    // Set the value at the current beat: a key at the beat when the
    // property is animable (even when it equals the value shown), its
    // default value otherwise. False when the kind does not match or the
    // property is shadowed.
    bool SetFloat(ObjectRef ref, int prop, float value);
    bool SetInt(ObjectRef ref, int prop, int value);
    bool SetBool(ObjectRef ref, int prop, bool value);
    bool SetString(ObjectRef ref, int prop, const std::string& value);
    // Sets a number into whatever numeric kind the property is (float, int
    // truncated toward zero, bool non-zero).
    bool SetNumber(ObjectRef ref, int prop, double value);
    // Why the last SetFloat or SetNumber refused a value the property cannot
    // take (a "Music BPM" outside COmzMusic's range), as one line for the
    // status; empty when it took it or failed for another reason.
    const std::string& Refusal() const;
    // Turning animable off deletes the property's keys in the same step
    // (documents store keys only while animated; PropInfo::keyCount says
    // how many go). False, changing nothing, for flags the document cannot
    // hold: any on a property that is not keyable, and another interpolate
    // flag on a boolean or a text (documents store none for them).
    bool SetFlags(ObjectRef ref, int prop, bool animable, bool interpolate);
    // Adds a key at the row holding the value shown there now (false for a
    // property that is not keyable).
    bool AddKeyHere(ObjectRef ref, int prop);

    // ---- Keys --------------------------------------------------------------
    // prop -1 means any property of the object.
    bool HasKeyAt(ObjectRef ref, int prop, int64_t ticks) const;
    // The nearest key after (before) the beat, in ticks; false when there
    // is none. A key whose frame is the beat as a float (4 1/3 as 4.3333335)
    // is at the beat, neither after nor before it.
    bool NextKey(ObjectRef ref, int prop, float beat, int64_t& next) const;
    bool PrevKey(ObjectRef ref, int prop, float beat, int64_t& previous) const;
    std::vector<KeyInfo> Keys(ObjectRef ref, int prop) const;
    // Values of a numeric property at the given beats, as the kernel
    // evaluates its track (linear or Catmull-Rom; default value while not
    // animable), without touching the frame clock.
    bool SampleCurve(ObjectRef ref, int prop, const std::vector<float>& beats, std::vector<double>& values) const;
    // Changes the value of one existing key.
    bool SetKeyValue(const KeyRef& key, double value);
    // Moves the keys by deltaTicks (a number of rows times RowStep()). Keys
    // landing on a frame that holds an unselected key replace it. Returns
    // false (and changes nothing) when no key given exists or one would
    // leave the key frames. Moved keys keep their eases.
    bool MoveKeys(const std::vector<KeyRef>& keys, int64_t deltaTicks);
    bool DeleteKeys(const std::vector<KeyRef>& keys);
    // Copies the keys (with their values and eases) to the key clipboard;
    // the document is unchanged. Returns the number copied.
    int CopyKeys(const std::vector<KeyRef>& keys);
    bool HasCopiedKeys() const;
    // Pastes the copied keys so that the earliest lands at atFrame, onto the
    // properties they came from, or onto the same-numbered properties of
    // target when it is given (kinds must match), each with its ease. A
    // property that was not animated becomes animated in the same step.
    bool PasteKeys(int64_t atTicks, ObjectRef target = ObjectRef());
    // Replaces the keys of a float property in [firstTicks, lastTicks]
    // with keys (each inside the span), animating the property; one step
    // (editor/model/EditorKeyRuns.cpp). False, changing nothing, for a
    // property that is no keyable float, an empty span or a key outside it.
    bool ReplaceFloatKeys(ObjectRef ref, int prop, int64_t firstTicks, int64_t lastTicks,
                          const std::vector<FloatKeyWrite>& keys);
    // The keys' own ease (None: the property's interpolation), for the keys
    // of float properties among them, as one step (EditorKeyEases.cpp).
    // Returns how many keys took it, 0 (changing nothing) when none is a
    // float key; keys already at that ease count too.
    int SetKeyEase(const std::vector<KeyRef>& keys, OMZ_KeyEase ease);
    // The ease of one key; false when there is no such key.
    bool KeyEase(const KeyRef& key, OMZ_KeyEase& ease) const;
    // Keys of every property of the object, frames in ticks: copy
    // [first, last] to start at target; delete the keys of [a, b].
    bool CopyObjectKeys(ObjectRef ref, int64_t first, int64_t last, int64_t target);
    bool DeleteObjectKeys(ObjectRef ref, int64_t a, int64_t b);

    // ---- Drags on the preview ------------------------------------------------
    // Mouse buttons, as the layers read them.
    enum : unsigned { kButtonLeft = 0x1, kButtonRight = 0x2, kButtonMiddle = 0x10 };
    // Starts a drag on a layer at surface coordinates; the whole drag, up to
    // EndDrag, is one undo step. The layer writes its values as keys at the
    // current beat (or default values when not animable).
    bool BeginDrag(ObjectRef layer, float x, float y, unsigned buttons);
    void Drag(float x, float y, unsigned buttons);
    void EndDrag();
    bool IsDragging() const;
    // The layer's edit marks (centre cross and path) over a surface.
    void DrawEditMarks(ObjectRef layer, OMZ_Surface* target);

    // ---- A 3D object's turn ----------------------------------------------------
    // Sets the layer's nine matrix values at the current beat to the turn of
    // the angles as the layer draws it (RotationAngles.h), one step; with
    // keepTurn, KeepTurnBetweenKeys in the same step.
    bool SetTurn(ObjectRef layer, const RotationDegrees& angles, bool keepTurn = true);
    // Where the layer's matrix is keyed at the current row: keys between it
    // and its neighbouring keys on a steady turn from one to the other, so
    // that neighbouring keys are at most kMaxKeyTurnDegrees apart (every row
    // when one row turns further), as one step. Returns the rows keyed.
    // EndDrag does it after a drag with the left button (a turn).
    int KeepTurnBetweenKeys(ObjectRef layer);

    // ---- Changes on disk -----------------------------------------------------
    enum class DiskChange { Unchanged, Reloaded, Conflict, Failed };
    // Reloads when the document or a file it names changed on disk.
    // Conflict: the document changed while this editor holds unsaved edits;
    // nothing is reloaded (ReloadFromDisk takes the disk's version, or keep
    // editing and save over it). Failed: the new file does not load; message
    // says why and the document stays as it was.
    DiskChange CheckDiskChange(std::string& message);
    // Takes the file on disk, dropping unsaved edits as one undoable step.
    bool ReloadFromDisk(std::string& error);

    // ---- Recovery ---------------------------------------------------------------
    // Writes the text to the recovery file when modified and 30 s have passed
    // since the last write (nowSeconds: any steady clock). True when written.
    bool WriteRecoveryIfDue(double nowSeconds);
    // Writes it now (while modified).
    bool WriteRecovery(std::string& error);
    // Recovery files left behind (newest first); the folder is
    // $XDG_STATE_HOME/omzkernel/recovery (else ~/.local/state/...).
    static std::vector<RecoveryInfo> FindRecoveries();
    // Opens the recovery's document (or a new one when untitled or gone)
    // and applies the recovered text as one undoable, unsaved change.
    bool RestoreRecovery(const RecoveryInfo& recovery, std::string& error);
    static void DiscardRecovery(const RecoveryInfo& recovery);
    // The editor closes cleanly: its recovery file is removed.
    void Close();

private:
    struct State;
    std::unique_ptr<State> m;
};
