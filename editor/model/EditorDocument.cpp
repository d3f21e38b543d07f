// EditorDocument: documents, undo, the demo's objects, drags, changes on disk
// and recovery. Property and key edits are in EditorProperties.cpp, list
// edits in EditorObjects.cpp.
#include "EditorDocument.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

#include <pugixml.hpp>

#include "DocumentAssets.h"
#include "DocumentFile.h"
#include "EditorDocumentState.h"
#include "RecoveryStore.h"
#include "anim/OmzKey.h"
#include "anim/OmzProp.h"
#include "anim/OmzPropBool.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "demo/OmzSyncTrack.h"
#include "foundation/OmzTrunc.h"
#include "layers/OmzLayer.h"
#include "platform/XmlText.h"
#include "resources/OmzResource.h"

namespace {

// Undo keeps at most this many steps and this many bytes of text.
const size_t kMaxUndoSteps = 1000;
// 512 times 2^20, which is 536,870,912 bytes, counted over the undo texts only and not the redo
// ones.
const size_t kMaxUndoBytes = size_t(512) << 20;
// In seconds, on the clock that the caller of WriteRecoveryIfDue uses.
const double kRecoveryInterval = 30.0;

// Empty when the folder cannot be found; Open then does not try to go back to it.
std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Works on the text alone: "/demo/a/../b.xml" becomes "/demo/b.xml" without a look at the disk, so
// the file need not exist. On an error the path comes back as given.
std::string AbsolutePath(const std::string& path)
{
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.lexically_normal().string();
}

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Documents name a property's element by its identifier, and reading gives
// every element of a name to the first property of that identifier: the
// later element's flags and default value win. A later property of the same
// identifier (the video layer's second "Zoom") therefore mirrors the first
// one's flags and default value before saving, so that reading the document
// gives the first property back exactly its own values. It never has keys
// (the model refuses to edit it).
template <class P> bool MirrorValue(COmzPropBase* from, COmzPropBase* to)
{
    // Fails unless both properties are of type P, which lets the caller try one type after
    // another.
    auto* source = dynamic_cast<P*>(from);
    auto* target = dynamic_cast<P*>(to);
    if (!source || !target)
        return false;
    target->SetDefaultValue(source->GetDefaultValue());
    return true;
}

void MirrorShadowed(COmzModifiable* object)
{
    const OMZ_PropList& list = object->GetProperties();
    for (size_t i = 1; i < list.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            // The search runs from the front, so the first match is the first property of that
            // identifier. With three alike, the second and the third both copy from the first.
            if (list[j]->GetPropId() != list[i]->GetPropId())
                continue;
            if (MirrorValue<COmzProp<float>>(list[j], list[i]) || MirrorValue<COmzProp<int>>(list[j], list[i]) ||
                MirrorValue<COmzPropBool>(list[j], list[i])) {
                list[i]->SetAnimable(list[j]->GetAnimable());
                list[i]->SetInterpolate(list[j]->GetInterpolate());
            } else if (auto* source = dynamic_cast<COmzPropString*>(list[j])) {
                // Strings are handled apart: they are copied through SetValue, and their
                // interpolation flag is left alone.
                if (auto* target = dynamic_cast<COmzPropString*>(list[i])) {
                    target->SetValue(source->GetValue());
                    target->SetAnimable(source->GetAnimable());
                }
            }
            break;
        }
    }
}

} // namespace

// ---- State -------------------------------------------------------------------

COmzModifiable* EditorDocument::State::Object(ObjectRef ref) const
{
    COmzDemo& demo = session->Demo();
    if (ref.kind == ObjectRef::Kind::Music)
        return demo.GetMusic();
    // The music needs no index; for the other kinds a negative or too large one gives null, since
    // stepping past the end of a list is undefined.
    if (ref.index < 0)
        return nullptr;
    if (ref.kind == ObjectRef::Kind::Layer) {
        const OMZ_LayerList& layers = demo.GetLayers();
        if (ref.index >= static_cast<int>(layers.size()))
            return nullptr;
        return *std::next(layers.begin(), ref.index);
    }
    if (ref.kind == ObjectRef::Kind::Resource) {
        const OMZ_ResourceList& resources = demo.GetResources();
        if (ref.index >= static_cast<int>(resources.size()))
            return nullptr;
        return *std::next(resources.begin(), ref.index);
    }
    if (ref.kind == ObjectRef::Kind::SyncTrack) {
        const OMZ_SyncTrackList& tracks = demo.GetSyncTracks();
        if (ref.index >= static_cast<int>(tracks.size()))
            return nullptr;
        return *std::next(tracks.begin(), ref.index);
    }
    return nullptr;
}

// The property's index is its place in the object's own list. Null comes back for a missing object
// as well as for an index out of range, so callers test only the result.
COmzPropBase* EditorDocument::State::Prop(ObjectRef ref, int prop) const
{
    COmzModifiable* object = Object(ref);
    if (!object || prop < 0)
        return nullptr;
    const OMZ_PropList& list = object->GetProperties();
    return prop < static_cast<int>(list.size()) ? list[static_cast<size_t>(prop)] : nullptr;
}

// True when an earlier property of the same object has the same identifier, which is the case
// MirrorShadowed overwrites on each save. The first property of an identifier is never shadowed.
bool EditorDocument::State::Shadowed(ObjectRef ref, int prop) const
{
    COmzPropBase* property = Prop(ref, prop);
    if (!property)
        return false;
    const OMZ_PropList& list = Object(ref)->GetProperties();
    for (int i = 0; i < prop; ++i)
        if (list[static_cast<size_t>(i)]->GetPropId() == property->GetPropId())
            return true;
    return false;
}

// The rows per beat live in the property class and so are shared by all documents; they must be
// set to this document's value before keys are edited.
void EditorDocument::State::UseOwnGrid() { COmzPropBase::SetRowsPerBeat(session->Demo().GetRowsPerBeat()); }

void EditorDocument::State::BeginChange()
{
    // At every depth: another document may have loaded since the outermost.
    UseOwnGrid();
    // Only the outermost call takes the text to compare with; nested changes become part of its
    // single undo step.
    if (changeDepth++ == 0)
        before = text;
}

void EditorDocument::State::EndChange()
{
    // An EndChange without its BeginChange is ignored, and an inner one only lowers the depth.
    if (changeDepth == 0 || --changeDepth > 0)
        return;
    // Must come before the text is made, so that what it does to the keys belongs to the same undo
    // step.
    EaseSyncKeys();
    std::string now = SaveText();
    // With undo holding A and the text at B, a joined change to C leaves undo as it is, so one
    // Undo leads from C back to A. The request is used up even if this change turns out to alter
    // nothing.
    const bool join = joinNext && !undo.empty();
    joinNext = false;
    // Comparing whole texts decides whether anything happened: an edit that ends where it began
    // makes no undo step and leaves redo alone.
    if (now != before) {
        // Joined: the step's text before stays the one already kept.
        if (!join)
            PushUndo(std::move(before));
        redo.clear();
        text = std::move(now);
        WatchMedia(false);
    }
    before.clear();
}

void EditorDocument::State::PushUndo(std::string previous)
{
    undoBytes += previous.size();
    undo.push_back(std::move(previous));
    // Drops the oldest steps first but keeps the newest, even when that text alone is over the
    // byte limit.
    while (undo.size() > 1 && (undo.size() > kMaxUndoSteps || undoBytes > kMaxUndoBytes)) {
        undoBytes -= undo.front().size();
        undo.erase(undo.begin());
    }
}

namespace {

// Reads the current value, as drawing does (filling the cache).
void ReadValue(COmzPropBase* property)
{
    // The value is thrown away; the call matters for the cache it fills. Other property types are
    // left alone.
    if (auto* f = dynamic_cast<COmzProp<float>*>(property))
        f->GetValue();
    else if (auto* i = dynamic_cast<COmzProp<int>*>(property))
        i->GetValue();
    else if (auto* b = dynamic_cast<COmzPropBool*>(property))
        b->GetValue();
}

// A float as the document's text gives it back.
float FloatAsWritten(float value) { return OMZ_XmlToFloat(OMZ_XmlAtof(OMZ_XmlFormatFloat(value).c_str())); }

// Gives a key's stored 32-bit word the value it would have after saving and loading: floats go
// through their text form, booleans become 0 or 1, other words stay as they are.
uint32_t AsWritten(const COmzPropBase* property, uint32_t word)
{
    if (dynamic_cast<const COmzProp<float>*>(property))
        return OMZ_FloatToWord(FloatAsWritten(OMZ_WordToFloat(word)));
    if (dynamic_cast<const COmzPropBool*>(property))
        return OMZ_WordToBool(word) ? 1u : 0u;
    return word;
}

} // namespace

void EditorDocument::State::Settle(COmzModifiable* object)
{
    // First, so that the copied values go through the same rounding as the rest below.
    MirrorShadowed(object);
    // A document holds the music's offset only when it is not 0: -0 reads
    // back as 0.
    if (auto* music = dynamic_cast<COmzMusic*>(object))
        if (music->GetOffsetProp()->GetDefaultValue() == 0.0f)
            music->GetOffsetProp()->SetDefaultValue(0.0f);
    for (COmzPropBase* property : object->GetProperties()) {
        // Keys of a property that is not animable are dropped over the whole range of positions;
        // strings are left out of this.
        if (!dynamic_cast<COmzPropString*>(property) && !property->GetAnimable() && !property->GetTrack().empty())
            property->DeleteKeys(INT_MIN, INT_MAX);
        // Rounds keys and default value to what the text can hold, so that live objects and
        // objects loaded from the text agree.
        for (size_t i = 0; i < property->GetTrack().size(); ++i)
            property->SetKeyValueAt(i, AsWritten(property, property->GetTrack()[i].m_ulValue));
        if (auto* f = dynamic_cast<COmzProp<float>*>(property))
            f->SetDefaultValue(OMZ_WordToFloat(AsWritten(property, OMZ_FloatToWord(f->GetDefaultValue()))));
        RefreshCache(property);
    }
    // Read at the beat: a layer's drag compares what it sets with this.
    COmzPropBase::SetFrame(beat);
    // Done after all properties are settled, so that the caches hold values at the current beat
    // and not from the refresh above.
    for (COmzPropBase* property : object->GetProperties())
        ReadValue(property);
}

void EditorDocument::State::SettleAll()
{
    COmzDemo& demo = session->Demo();
    Settle(demo.GetMusic());
    for (COmzResource* resource : demo.GetResources())
        Settle(resource);
    for (COmzLayer* layer : demo.GetLayers())
        Settle(layer);
}

// Not a plain read: it settles every object first, so the live demo may change and then matches
// the text returned. Undo, IsModified and TakeTextAgain depend on that, as they compare or store
// these texts.
std::string EditorDocument::State::SaveText()
{
    SettleAll();
    std::string saved;
    session->Demo().Save(saved);
    return saved;
}

bool EditorDocument::State::ApplyText(const std::string& newText)
{
    // The music object outlives loads: its properties are read in place
    // and its stream only reopened by the next frame when "Filename"
    // actually changed, so that playback goes on.
    return session->Demo().LoadFromText(newText, path.empty() ? "Untitled" : path, true);
}

// Needed after a value or key was changed behind the cache, which otherwise would answer for an
// unchanged frame with the old value.
void EditorDocument::State::RefreshCache(COmzPropBase* property)
{
    // A read at a frame no key can equal makes the next read at the
    // current frame evaluate again.
    const float frame = COmzPropBase::m_siFrame;
    // NaN equals nothing, not even itself, so neither a key nor a cached frame can match it. The
    // frame is shared by all properties and is therefore put back afterwards.
    COmzPropBase::SetFrame(std::numeric_limits<float>::quiet_NaN());
    ReadValue(property);
    COmzPropBase::SetFrame(frame);
}

int64_t EditorDocument::State::RowTicks() const
{
    return OMZ_GridRowTicks(beat, session->Demo().GetRowsPerBeat());
}

// Collects the music's file name and those of the resources, leaving out empty ones. With restamp
// the watch is set anew even for the same names; without it only a changed list does so, so that
// ordinary edits do not swallow a change on disk not yet noticed.
void EditorDocument::State::WatchMedia(bool restamp)
{
    std::vector<std::string> files;
    COmzDemo& demo = session->Demo();
    const std::string& music = demo.GetMusic()->GetFilenameProp()->GetValue();
    if (!music.empty())
        files.push_back(music);
    for (const COmzResource* resource : demo.GetResources())
        for (COmzPropBase* property : resource->GetProperties())
            if (property->GetPropId() == PROP_FILENAME)
                if (auto* name = dynamic_cast<COmzPropString*>(property))
                    if (!name->GetValue().empty())
                        files.push_back(name->GetValue());
    if (restamp || files != mediaFiles) {
        mediaFiles = files;
        mediaWatch.Watch(files);
    }
}

// Makes the current text the one IsModified compares with and drops the recovery file, which holds
// nothing unsaved any more.
void EditorDocument::State::MarkSaved()
{
    savedText = text;
    if (recoveryWritten)
        RecoveryStore::Remove(recoveryPath);
    recoveryWritten = false;
    recoveryText.clear();
    // Set anew after each save, so that the editor's own write is not taken for a change from
    // outside. An untitled document watches nothing.
    documentWatch.Watch(path.empty() ? std::vector<std::string>() : std::vector<std::string>{path});
}

// The recovery file's name follows from the document's path, so one written under the old path is
// removed before the name is changed.
void EditorDocument::State::SetPath(const std::string& absolute)
{
    if (recoveryWritten && absolute != path) {
        RecoveryStore::Remove(recoveryPath);
        recoveryWritten = false;
    }
    path = absolute;
    recoveryPath = RecoveryStore::FileFor(path);
}

// ---- Documents -----------------------------------------------------------------

EditorDocument::EditorDocument() : m(new State()) { New(); }

EditorDocument::~EditorDocument() = default;

// Drops everything the old state held, its undo steps included. The recovery file must go first,
// because its path is lost with that state.
void EditorDocument::New()
{
    if (m->recoveryWritten)
        RecoveryStore::Remove(m->recoveryPath);
    m.reset(new State());
    m->SetPath(std::string());
    // The frame is shared by all properties and still stands where the last document left it.
    COmzPropBase::SetFrame(0.0f);
    m->text = m->SaveText();
    m->MarkSaved();
    m->WatchMedia(true);
}

bool EditorDocument::Open(const std::string& path, std::string& error)
{
    const std::string folder = CurrentFolder();
    // Loaded into a session of its own, so that a failure leaves the current document, its undo
    // steps and its recovery file as they were.
    std::unique_ptr<DemoSession> session = std::make_unique<DemoSession>();
    if (!session->Open(path, error)) {
        // The document that was open stays, with its folder.
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            error += " (and cannot go back to " + folder + ")";
        return false;
    }
    if (m->recoveryWritten)
        RecoveryStore::Remove(m->recoveryPath);
    m.reset(new State());
    // The new state takes over the loaded session; from here on no step can fail.
    m->session = std::move(session);
    m->SetPath(m->session->Path());
    COmzPropBase::SetFrame(0.0f);
    // The text is made from the loaded objects rather than read from the file, so a file written
    // in another layout does not count as modified.
    m->text = m->SaveText();
    m->MarkSaved();
    m->WatchMedia(true);
    return true;
}

bool EditorDocument::Save(std::string& error)
{
    if (m->path.empty()) {
        error = "Untitled: no file name yet: use Save As";
        return false;
    }
    // Writes the text of the last finished change. The file it replaces is kept as "<path>.bak",
    // and after a failure the document still counts as modified.
    if (!EditorWriteFileAtomically(m->path, m->text, true, error))
        return false;
    m->MarkSaved();
    return true;
}

// Copies or renames the media first, writes the file, and only then moves the document, with its
// undo steps and the working folder, to the new place.
bool EditorDocument::SaveAs(const std::string& path, std::string& error, bool copyMedia)
{
    if (path.empty()) {
        error = "no file name given";
        return false;
    }
    const std::string absolute = AbsolutePath(path);
    // File names are relative to the document's folder (an untitled one's
    // are to the working folder, where they were loaded from). In another
    // folder they are rewritten to reach the same files, or the files are
    // copied there.
    const std::string oldFolder = m->path.empty() ? CurrentFolder() : FolderOf(m->path);
    const std::string newFolder = FolderOf(absolute);
    const bool renames = copyMedia || newFolder != oldFolder;
    std::map<std::string, std::string> copiedNames; // old name -> name of its copy
    std::string text = m->text;
    if (renames) {
        // Taken before copying: name then holds the old name, while the property will give the new
        // one afterwards.
        std::vector<DocumentAsset> before = DocumentAssets::List(m->Demo());
        if (copyMedia && !DocumentAssets::CopyBeside(m->Demo(), DisplayName(), oldFolder, newFolder, error))
            return false;
        if (copyMedia)
            for (const DocumentAsset& asset : before)
                copiedNames[asset.name] = asset.property->GetValue();
        else
            DocumentAssets::Rebase(m->Demo(), oldFolder, newFolder);
        text = m->SaveText();
    }
    // The live objects already carry the new names here, so on failure they are rebuilt from the
    // unchanged text.
    if (!EditorWriteFileAtomically(absolute, text, true, error)) {
        if (renames)
            m->ApplyText(m->text);
        return false;
    }
    if (renames) {
        // Undo and redo give back texts whose names follow the new folder too.
        auto follow = [&](std::string& snapshot) {
            // A step whose text cannot be loaded is kept as it was.
            if (!m->ApplyText(snapshot))
                return;
            // Listed before the rebase, to have the old names to look up. A name with a copy then
            // gets the copy's name in place of the rebased one; media used only in older steps
            // just keep reaching their files.
            std::vector<DocumentAsset> assets = DocumentAssets::List(m->Demo());
            DocumentAssets::Rebase(m->Demo(), oldFolder, newFolder);
            for (const DocumentAsset& asset : assets) {
                auto copied = copiedNames.find(asset.name);
                if (copied != copiedNames.end())
                    asset.property->SetValue(copied->second);
            }
            snapshot = m->SaveText();
        };
        // Each step is loaded into the live demo, changed and saved again, so this takes one load
        // per undo and redo step.
        for (std::string& snapshot : m->undo)
            follow(snapshot);
        for (std::string& snapshot : m->redo)
            follow(snapshot);
        // New names have other lengths, so the byte count that PushUndo relies on is made afresh.
        m->undoBytes = 0;
        for (const std::string& snapshot : m->undo)
            m->undoBytes += snapshot.size();
        // The live demo still holds the last step worked on; this brings the document itself back.
        m->ApplyText(text);
        m->text = text;
    }
    // The kernel loads the files through the working folder: it follows the
    // document.
    if (!newFolder.empty() && chdir(newFolder.c_str()) != 0)
        error = newFolder + ": saved, but cannot enter the folder: " + std::strerror(errno);
    // The path comes before MarkSaved, which watches the file at the current path.
    m->SetPath(absolute);
    m->MarkSaved();
    m->WatchMedia(true);
    return true;
}

const std::string& EditorDocument::Path() const { return m->path; }

std::string EditorDocument::DisplayName() const
{
    if (m->path.empty())
        return "Untitled";
    return std::filesystem::path(m->path).filename().string();
}

// Compares texts and not a flag: undoing back to the saved state makes the document unmodified
// again. Edits within a change still open are not seen until it ends.
bool EditorDocument::IsModified() const { return m->text != m->savedText; }

const std::string& EditorDocument::Text() const { return m->text; }

// Takes over what the live objects now give as text, without an undo step. Refused during an open
// change, whose edits would otherwise slip past EndChange's record. True means that the text
// differed.
bool EditorDocument::TakeTextAgain()
{
    if (m->changeDepth > 0)
        return false;
    std::string now = m->SaveText();
    if (now == m->text)
        return false;
    m->text = std::move(now);
    return true;
}

std::vector<std::string> EditorDocument::LoadWarnings() const { return m->session->Demo().GetLoadWarnings(); }

std::vector<std::string> EditorDocument::MediaProblems() { return m->session->MediaProblems(); }

// ---- Objects -------------------------------------------------------------------

COmzDemo& EditorDocument::Demo() { return m->Demo(); }

COmzModifiable* EditorDocument::Object(ObjectRef ref) const { return m->Object(ref); }

int EditorDocument::LayerCount() const { return static_cast<int>(m->session->Demo().GetLayers().size()); }

int EditorDocument::ResourceCount() const { return static_cast<int>(m->session->Demo().GetResources().size()); }

std::string EditorDocument::ObjectName(ObjectRef ref) const
{
    COmzModifiable* object = m->Object(ref);
    return object ? object->GetName() : std::string();
}

// ---- Current position ------------------------------------------------------------

void EditorDocument::SetBeat(float beat)
{
    // A beat that is not a finite number becomes 0, so m->beat is always usable as a position.
    m->beat = std::isfinite(beat) ? beat : 0.0f;
    COmzPropBase::SetFrame(m->beat);
}

float EditorDocument::Beat() const { return m->beat; }

int64_t EditorDocument::RowTicks() const { return m->RowTicks(); }

// ---- Key grid and markers ------------------------------------------------------------

int EditorDocument::RowsPerBeat() const { return m->session->Demo().GetRowsPerBeat(); }

bool EditorDocument::SetRowsPerBeat(int rows)
{
    // Refused before a change is begun, so a bad value leaves neither undo nor redo touched.
    if (!OMZ_IsRowsPerBeat(rows))
        return false;
    m->BeginChange();
    m->session->Demo().SetRowsPerBeat(rows);
    m->EndChange();
    return true;
}

const OMZ_MarkerList& EditorDocument::Markers() const { return m->session->Demo().GetMarkers(); }

int EditorDocument::AddMarker(float beat, const std::string& name)
{
    m->BeginChange();
    // Held as the text gives it back, as keys are; a beat that is not a
    // number goes to the demo, which refuses it.
    const int index = m->session->Demo().AddMarker(std::isfinite(beat) ? FloatAsWritten(beat) : beat, name);
    m->EndChange();
    return index;
}

bool EditorDocument::RenameMarker(int index, const std::string& name)
{
    // Checked before the cast to size_t, which would turn -1 into a huge index. A rename the demo
    // refuses leaves the text as it was, so EndChange makes no undo step for it.
    if (index < 0)
        return false;
    m->BeginChange();
    const bool renamed = m->session->Demo().RenameMarker(static_cast<size_t>(index), name);
    m->EndChange();
    return renamed;
}

bool EditorDocument::RemoveMarker(int index)
{
    if (index < 0)
        return false;
    m->BeginChange();
    const bool removed = m->session->Demo().RemoveMarker(static_cast<size_t>(index));
    m->EndChange();
    return removed;
}

float EditorDocument::Snap(float beat, float step)
{
    // Written as a negation so that a step that is not a number is caught too; the beat then comes
    // back unchanged.
    if (!(step > 0.0f) || !std::isfinite(beat))
        return beat;
    // To the nearest multiple: beat 1.3 with step 0.25 is 5.2 steps, rounds to 5 and gives 1.25. A
    // beat halfway between two goes away from zero.
    return std::round(beat / step) * step;
}

// ---- Undo --------------------------------------------------------------------------

void EditorDocument::BeginChange() { m->BeginChange(); }

void EditorDocument::EndChange() { m->EndChange(); }

bool EditorDocument::Undo()
{
    // Ending the drag first records it as a step of its own, so this Undo takes back the drag
    // itself.
    if (m->dragging)
        EndDrag();
    if (m->changeDepth > 0 || m->undo.empty())
        return false;
    std::string target = std::move(m->undo.back());
    m->undo.pop_back();
    m->undoBytes -= target.size();
    // If the step cannot be loaded it goes back on the undo list, and the document's text and the
    // redo list stay untouched.
    if (!m->ApplyText(target)) {
        m->PushUndo(std::move(target));
        return false;
    }
    // The old text is moved out here, so the new one must be set right after it.
    m->redo.push_back(std::move(m->text));
    m->text = m->SaveText();
    m->WatchMedia(false);
    return true;
}

bool EditorDocument::Redo()
{
    if (m->dragging)
        EndDrag();
    if (m->changeDepth > 0 || m->redo.empty())
        return false;
    std::string target = std::move(m->redo.back());
    m->redo.pop_back();
    if (!m->ApplyText(target)) {
        m->redo.push_back(std::move(target));
        return false;
    }
    // PushUndo leaves the redo list alone, so further Redo calls still work; only a new change
    // that alters the text clears it.
    m->PushUndo(std::move(m->text));
    m->text = m->SaveText();
    m->WatchMedia(false);
    return true;
}

// Marks the next finished change to share the undo step before it, as for edits that the user sees
// as one.
void EditorDocument::JoinNextChange() { m->joinNext = true; }

bool EditorDocument::CanUndo() const { return m->changeDepth == 0 && !m->undo.empty(); }

bool EditorDocument::CanRedo() const { return m->changeDepth == 0 && !m->redo.empty(); }

// ---- Drags ---------------------------------------------------------------------------

bool EditorDocument::BeginDrag(ObjectRef layer, float x, float y, unsigned /*buttons*/)
{
    // A drag still open is closed as its own step before another begins.
    if (m->dragging)
        EndDrag();
    auto* target = layer.kind == ObjectRef::Kind::Layer ? dynamic_cast<COmzLayer*>(m->Object(layer)) : nullptr;
    if (!target)
        return false;
    // Left open until EndDrag, so all the moves in between become one undo step. Until then
    // CanUndo and CanRedo answer false.
    m->BeginChange();
    // Layers drag from what they last drew (the 3D layer's turn and
    // position): draw the frame at the current beat first.
    m->Demo().DrawFrame(m->beat);
    target->BeginDrag(x, y);
    m->dragging = true;
    m->dragRef = layer;
    m->dragTurned = false;
    return true;
}

void EditorDocument::Drag(float x, float y, unsigned buttons)
{
    if (!m->dragging)
        return;
    // The layer is looked up again on each move by its kind and index, not held as a pointer.
    if (auto* target = dynamic_cast<COmzLayer*>(m->Object(m->dragRef))) {
        COmzPropBase::SetFrame(m->beat);
        m->UseOwnGrid();
        target->Drag(x, y, buttons);
        // Stays set once the left button was down in any move, as EndDrag needs to know about the
        // whole drag.
        m->dragTurned = m->dragTurned || (buttons & kButtonLeft) != 0;
        // The layer keys the whole beat below a fractional one and keeps
        // what it set as the value drawn: draw what the keys give instead.
        m->Settle(target);
    }
}

void EditorDocument::EndDrag()
{
    if (!m->dragging)
        return;
    // Cleared first; the change itself stays open, so the turn keys set below fall into the drag's
    // undo step.
    m->dragging = false;
    // A 3D object turned by the drag keeps turning between its keys (a
    // move leaves the turns between keys as they were).
    if (m->dragTurned)
        KeepTurnBetweenKeys(m->dragRef);
    m->EndChange();
}

bool EditorDocument::IsDragging() const { return m->dragging; }

void EditorDocument::DrawEditMarks(ObjectRef layer, OMZ_Surface* target)
{
    auto* object = layer.kind == ObjectRef::Kind::Layer ? dynamic_cast<COmzLayer*>(m->Object(layer)) : nullptr;
    if (!object || !target)
        return;
    // The shared frame may have been moved since the last drawing, and the marks must match this
    // document's beat.
    COmzPropBase::SetFrame(m->beat);
    object->DrawEditMarks(target);
}

// ---- Changes on disk -------------------------------------------------------------------

EditorDocument::DiskChange EditorDocument::CheckDiskChange(std::string& message)
{
    // Nothing is looked at during a change or a drag, since reloading would replace the objects
    // being edited; a change on disk waits for a later call.
    if (m->path.empty() || m->changeDepth > 0)
        return DiskChange::Unchanged;
    if (m->documentWatch.Changed()) {
        // Unsaved edits are never overwritten here: the user is asked, and only an unmodified
        // document reloads by itself.
        if (IsModified()) {
            message = DisplayName() +
                      " changed on disk while you have unsaved edits: reload it (dropping your edits) or keep "
                      "yours (saving replaces it)";
            return DiskChange::Conflict;
        }
        if (!ReloadFromDisk(message))
            return DiskChange::Failed;
        message = DisplayName() + " changed on disk and was reloaded";
        return DiskChange::Reloaded;
    }
    if (m->mediaWatch.Changed()) {
        // Rebuilding the objects makes the resources read their files again.
        m->ApplyText(m->text);
        // Taken over without an undo step, as only the media changed and not what the user wrote.
        m->text = m->SaveText();
        message = "media files of " + DisplayName() + " changed on disk and were reloaded";
        return DiskChange::Reloaded;
    }
    return DiskChange::Unchanged;
}

bool EditorDocument::ReloadFromDisk(std::string& error)
{
    if (m->path.empty()) {
        error = "Untitled: not saved yet, nothing to reload";
        return false;
    }
    std::string text, reason;
    // Reads and checks the text before anything is touched, so a missing or broken file leaves the
    // document and its undo steps alone.
    if (!EditorReadFile(m->path, text, reason) || !EditorCheckDocumentText(text, reason)) {
        error = m->path + ": " + reason;
        return false;
    }
    // The drag becomes a step of its own, apart from the reload that follows.
    if (m->dragging)
        EndDrag();
    // One step, so that the edits it drops can be brought back by Undo.
    m->BeginChange();
    const bool loaded = m->ApplyText(text);
    m->EndChange();
    if (!loaded) {
        error = m->path + ": rejected by the demo reader";
        return false;
    }
    // What the demo makes of the file counts as saved now, so the document is unmodified even
    // where its own text would differ from the file's.
    m->MarkSaved();
    m->WatchMedia(true);
    return true;
}

// ---- Recovery ------------------------------------------------------------------------------

bool EditorDocument::WriteRecoveryIfDue(double nowSeconds)
{
    // Edits that were saved or undone leave nothing to recover, so the file is taken away.
    if (!IsModified()) {
        if (m->recoveryWritten) {
            RecoveryStore::Remove(m->recoveryPath);
            m->recoveryWritten = false;
        }
        return false;
    }
    // The first write does not wait; the 30 seconds hold only between later ones. After a write at
    // 100, a call at 120 does nothing and one at 130 may write.
    if (m->recoveryWritten && nowSeconds - m->recoveryWrittenAt < kRecoveryInterval)
        return false;
    // Also moved on when the text turns out unchanged below, so that the two texts are compared
    // once per interval and not on each call.
    m->recoveryWrittenAt = nowSeconds;
    if (m->recoveryWritten && m->recoveryText == m->text)
        return false;
    std::string error;
    return WriteRecovery(error);
}

bool EditorDocument::WriteRecovery(std::string& error)
{
    if (!IsModified()) {
        error = "no unsaved edits to keep";
        return false;
    }
    if (!RecoveryStore::Write(m->path, m->text, error))
        return false;
    // Remembered, together with the text, so that later calls can tell whether a file exists,
    // where it is and whether it is out of date.
    m->recoveryPath = RecoveryStore::FileFor(m->path);
    m->recoveryWritten = true;
    m->recoveryText = m->text;
    return true;
}

std::vector<RecoveryInfo> EditorDocument::FindRecoveries() { return RecoveryStore::List(); }

// Opens the saved document first and lays the recovered text over it as one change. The document
// then counts as modified if the two differ, and Undo leads back to the saved version.
bool EditorDocument::RestoreRecovery(const RecoveryInfo& recovery, std::string& error)
{
    std::string text, reason;
    // Checked first, so a damaged recovery file does not cost the document that is open now.
    if (!EditorReadFile(recovery.recoveryPath, text, reason) || !EditorCheckDocumentText(text, reason)) {
        error = recovery.recoveryPath + ": " + reason;
        return false;
    }
    std::error_code failure;
    const bool documentExists =
        !recovery.documentPath.empty() && std::filesystem::is_regular_file(recovery.documentPath, failure);
    std::string openError;
    if (!documentExists || !Open(recovery.documentPath, openError)) {
        // The saved document is gone or unreadable: the recovered text
        // becomes a new document that saves where the old one was.
        New();
        if (!recovery.documentPath.empty()) {
            const std::string folder = FolderOf(recovery.documentPath);
            if (std::filesystem::is_directory(folder, failure) && chdir(folder.c_str()) != 0)
                error = folder + ": " + std::strerror(errno);
            // After New has set an empty document as the saved one: recovered text that differs
            // from it counts as unsaved, and Save writes to the old place.
            m->SetPath(recovery.documentPath);
            m->documentWatch.Watch({m->path});
        }
    }
    m->BeginChange();
    const bool loaded = m->ApplyText(text);
    m->EndChange();
    m->WatchMedia(true);
    if (!loaded) {
        error = recovery.recoveryPath + ": rejected by the demo reader";
        return false;
    }
    // Removed only if it lies elsewhere than this document's own recovery file, which the write
    // below replaces.
    if (recovery.recoveryPath != RecoveryStore::FileFor(m->path))
        RecoveryStore::Remove(recovery.recoveryPath);
    std::string writeError;
    // Writes the recovery file again at once, so the restored edits are still kept if the editor
    // ends before they are saved.
    if (IsModified())
        WriteRecovery(writeError);
    return true;
}

void EditorDocument::DiscardRecovery(const RecoveryInfo& recovery) { RecoveryStore::Remove(recovery.recoveryPath); }

// Ends the session's need for recovery: unsaved edits are given up with the file, so the user must
// have been asked before. The document itself stays loaded.
void EditorDocument::Close()
{
    if (m->dragging)
        EndDrag();
    if (m->recoveryWritten)
        RecoveryStore::Remove(m->recoveryPath);
    m->recoveryWritten = false;
}
