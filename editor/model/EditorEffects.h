#pragma once
// The editor's effects of a demo's own: one EffectRoom per open document
// (its folder is the document's), installed as the demo's effect loader,
// kept in step with the document as it is edited, undone and reopened.
//
// Trust: effect files whose content this user has not allowed are listed
// by ToAsk() for the editor to ask about; Answer() runs them or leaves them
// refused (their layers draw nothing, and Problems says why). Files that
// ran in this editor (allowed before, allowed now, or made here by New
// effect) stay allowed as the maker edits them: each new content is added
// to the user's store when it is saved.
//
// Live: the effect files are watched as pictures are; a saved file is built
// again in the background while its last good code keeps drawing, and the
// new code is swapped in at the next frame, at the same beat. Before code
// is loaded the document's recovery file is written, so a crashing effect
// loses no edit.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EditorDocument.h"
#include "EffectRoom.h"
#include "FileWatch.h"

class COmzDemo;

// The document given to Update must outlive this object.
class EditorEffects {
public:
    explicit EditorEffects(EffectRoomOptions options = EffectRoomOptions());
    ~EditorEffects();
    EditorEffects(const EditorEffects&) = delete;
    EditorEffects& operator=(const EditorEffects&) = delete;

    // What Update saw, for the window to repaint and to tell the maker.
    struct News {
        bool repaint = false;           // new code, a finished build, new problems
        std::vector<std::string> built; // files whose new code now runs
        std::vector<std::string> failed; // files whose build failed (last good code kept)
        std::vector<std::string> started; // files being built again
        // With built or failed: seconds from the save to now (the frame
        // drawn next shows the new code); -1 when unknown.
        double secondsSinceSave = -1.0;
    };
    // Once per frame, before the demo draws: follows the document (a new
    // room for a new document or folder), its effect files (new names,
    // saved files) and the builds; every effect layer gets its code, so the
    // inspector lists the new parameters in this same frame, and the
    // document's text holds them (GiveEffectLayersTheirCode).
    News Update(EditorDocument& doc);
    // Effect files waiting for the maker's answer: run them or not.
    const std::vector<std::string>& ToAsk() const { return m_toAsk; }
    // run: allows their present content for good; else their layers draw
    // nothing until asked again (AskAgain). False with one line when the
    // trust store cannot be written (allowed in this editor all the same).
    bool Answer(EditorDocument& doc, bool run, std::string& error);
    // Files refused in this editor.
    const std::set<std::string>& Refused() const { return m_refused; }
    // Asks about the refused files again.
    void AskAgain();
    // A file made in this editor: allowed at once. Call after writing it.
    bool Made(EditorDocument& doc, const std::string& name, std::string& error);
    // A build is running.
    bool Busy() const;
    // Some effect file is watched.
    bool Watching() const { return !m_names.empty(); }
    // What stops effects from running (missing compiler, compiler's
    // messages "effects/a.cpp:3:7: error: ...", refused files, exceptions,
    // unused parameters), one line each.
    std::vector<std::string> Problems(EditorDocument& doc) const;
    // The room of the open document (null before the first Update).
    EffectRoom* Room() const { return m_room.get(); }

private:
    void Follow(EditorDocument& doc);
    void NoteNames(EditorDocument& doc);
    void BeforeNewCode(EditorDocument& doc);
    // Trusts files that run here (a failure to keep it is noted for Problems).
    void Allow(const std::vector<std::string>& names);

    EffectRoomOptions m_options;
    EditorDocument* m_doc = nullptr;   // the document followed (it outlives this)
    std::unique_ptr<EffectRoom> m_room;
    std::string m_folder;              // the room's folder
    COmzDemo* m_demo = nullptr;        // the demo the room was installed on
    std::vector<std::string> m_names;  // the effect files the layers name
    std::set<std::string> m_seen;      // every one they named since the room was made
    FileWatch m_watch;                 // those files on disk
    std::set<std::string> m_allowed;   // ran in this editor: edits stay allowed
    std::set<std::string> m_refused;   // the maker said not to run them
    std::vector<std::string> m_toAsk;
    std::set<std::string> m_building;  // saved files being built again
    std::string m_trustError;          // the trust store could not be written
    std::string m_recoveryText;        // the text last written for recovery here
    double m_savedAt = 0.0;            // when the first file of those being built was saved
};
