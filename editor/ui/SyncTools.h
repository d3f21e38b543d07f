#pragma once
// The sync server in the editor's window: demos of other engines connect to
// it (SyncLink.h), get the document's sync tracks and follow the editor's
// cursor; the File menu's imports and exports of ".rocket" and ".track"
// files; the connection on the menu bar.
//
// The clock: while the editor plays, the demo is the clock (it plays its
// own music and sends its rows; the editor's cursor follows them and the
// editor's music is muted unless "Play the editor's music too" is ticked).
// Paused, the editor's scrubs and steps move the demo (SET_ROW), and play
// and pause play and pause it (PAUSE).
#include <cstdint>
#include <string>
#include <vector>

#include "SyncLink.h"

struct EditorContext;
struct EditorOptions;

class SyncTools {
public:
    enum Purpose { kImportRocket = 40, kExportRocket = 41, kExportTracks = 42 };

    // Starts the server as the options say; failures and warnings go to the
    // status line (the editor runs on without a server).
    void Start(const EditorOptions& options, EditorContext& ctx);
    void Stop();
    bool Connected() const { return m_link.Connected(); }
    // How long the idle frame loop may wait for input before looking at the
    // sockets again: a demo's messages are seen soon, and a frame is drawn
    // only when BeforeFrame says something came.
    unsigned WaitMilliseconds() const { return m_link.Connected() ? 15 : m_link.Listening() ? 50 : 500; }
    bool Listening() const { return m_link.Listening(); }

    // Before a frame, before the clock advances: the demo's requests and
    // rows. True when anything came (a frame should show it).
    bool BeforeFrame(EditorContext& ctx);
    // At the end of a frame, after every edit: changed keys, the cursor,
    // play and pause, to the demo.
    void AfterFrame(EditorContext& ctx);
    // After the document was saved (Ctrl+S, Save As): the demo saves its tracks.
    void Saved(EditorContext& ctx);

    // Items of the File menu, and the files they ask for once chosen
    // (false: the purpose is not one of these).
    void FileMenuItems(EditorContext& ctx);
    bool FileChosen(EditorContext& ctx, int purpose, const std::string& path);
    // The connection on the menu bar, with the music toggle.
    void DrawStatus(EditorContext& ctx);

    // For the scripted checks and --stats.
    const SyncLink& Link() const { return m_link; }

private:
    void ApplyMute();

    SyncLink m_link;
    std::vector<SyncLinkEvent> m_events;
    bool m_playMusic = false;   // the editor's music plays while a demo is connected
    bool m_wasPlaying = false;
    bool m_pauseSent = false;   // the demo has been told the current state
};
