#pragma once
// The editor's side of a connected demo of another engine: the sync server
// (SyncServer.h) and what it says, turned into edits and cursor moves, and
// the document's sync tracks kept up to date in the demo.
//
// The owner (the editor's frame loop) calls, once per frame and never
// blocking:
//   link.Poll(doc, events);   // the demo's requests; events say what to show
//   link.SendChanges(doc);    // after the frame's edits: the keys that changed
//   link.SendRow(row) / SendPause(paused) / SendSaveTracks();
//
// Tracks: the demo's GET_TRACK finds the document's sync track of that name
// or adds one; the tracks one Poll adds are one undo step together (a demo
// asks for all its tracks as it starts). The demo then gets the track's keys
// as SET_KEY. SendChanges compares every asked track's keys (by name, so a
// renamed, deleted or undone track counts) with what was last sent to the
// demo and sends SET_KEY and DELETE_KEY for the difference: every edit
// reaches the demo the frame it is made, whichever way it was made.
//
// Rows are rows of the document's key grid (SyncTrackKeys.h).
#include <cstdint>
#include <string>
#include <vector>

#include "SyncServer.h"
#include "SyncTrackFiles.h"

class EditorDocument;

struct SyncLinkEvent {
    enum class Kind { Connected, Disconnected, Refused, SetRow, TracksAdded };
    Kind kind = Kind::Connected;
    std::string text;  // a line for the status: who connected, why it ended
    uint32_t row = 0;  // SetRow: the demo's row
};

class SyncLink {
public:
    // Starts listening (port 0: no server; true). False with one line in error.
    bool Start(const SyncServerOptions& options, std::string& error);
    void Stop();
    bool Listening() const { return m_server.Running(); }
    bool Connected() const { return m_client != 0; }
    // The connected demo's "address:port"; empty without one.
    const std::string& ClientAddress() const { return m_address; }
    // The server's warning about an address other than loopback; empty else.
    const std::string& Warning() const { return m_server.Warning(); }
    // What the status line shows: "sync: demo 127.0.0.1:40112 connected
    // (3 tracks)", "sync: waiting on 127.0.0.1:1338 (WebSocket 1339)", "sync: off".
    std::string StatusText() const;

    // The row a demo is sent to when it connects.
    void SetCursorRow(uint32_t row)
    {
        m_cursorRow = row;
        m_server.SetCursorRow(row);
    }

    void Poll(EditorDocument& doc, std::vector<SyncLinkEvent>& events);
    // Compares every asked track with what the demo has.
    void SendChanges(EditorDocument& doc);
    // The same, only when the document's text was replaced since the last
    // comparison (every finished edit, undo or load replaces it) or while
    // a change is open (a drag, a slider held), whose keys move before the
    // text does: a frame with nothing changed costs nothing.
    void SendChangesIfEdited(EditorDocument& doc, bool changeOpen);
    // Editor -> demo commands; nothing without a demo. SendRow skips a row
    // the demo already has (the last sent or received).
    void SendRow(uint32_t row);
    void SendPause(bool paused);
    void SendSaveTracks();

    // The tracks the demo asked for, in its numbering.
    size_t AskedTrackCount() const { return m_asked.size(); }

private:
    struct Asked {
        std::string name;
        std::vector<SyncKey> sent; // ascending rows
    };
    void Send();
    // Appends the commands taking the demo's copy of a track from sent to now.
    void Difference(uint32_t track, const std::vector<SyncKey>& sent, const std::vector<SyncKey>& now);

    SyncServer m_server;
    SyncServerOptions m_options;
    uint64_t m_client = 0;
    std::string m_address;
    bool m_webSocket = false;
    std::vector<Asked> m_asked;
    uint32_t m_lastRow = UINT32_MAX;  // the row the demo was last sent or sent
    uint32_t m_cursorRow = 0;         // the row a handshake sends
    std::vector<uint8_t> m_out;         // commands waiting for Send
    std::vector<SyncKey> m_scratch;     // a track's keys now
    // The document as last compared: its text is replaced, never edited in
    // place, so a new buffer or size means a new text.
    const void* m_seenText = nullptr;
    size_t m_seenSize = 0;
    const void* m_seenDemo = nullptr;
};
