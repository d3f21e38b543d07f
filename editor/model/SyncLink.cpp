/*
 * Keeps one connected demo and the document in step. Poll drains the server's events into document
 * edits and events for the caller, and builds m_asked, whose index is the demo's track number.
 * SendChanges compares each asked track's keys with the copy last sent and queues the commands in
 * m_out, which Send hands to the server as one block; row, pause and save commands leave the same
 * way. A demo counts as connected while m_client is not 0, and the list of asked tracks starts
 * empty for each connection.
 */
#include "SyncLink.h"

#include <cstring>
#include <unordered_map>

#include "EditorDocument.h"
#include "OmzKernel.h"
#include "SyncMessages.h"
#include "SyncTrackKeys.h"

bool SyncLink::Start(const SyncServerOptions& options, std::string& error)
{
    // What is known of an earlier demo goes before listening starts, so a failed start does not
    // leave one shown as connected.
    m_options = options;
    m_client = 0;
    m_address.clear();
    m_asked.clear();
    return m_server.Start(options, error);
}

void SyncLink::Stop()
{
    m_server.Stop();
    m_client = 0;
    m_address.clear();
    m_asked.clear();
}

std::string SyncLink::StatusText() const
{
    if (!m_server.Running())
        return "sync: off";
    if (m_client)
        return "sync: demo " + m_address + (m_webSocket ? " (WebSocket)" : "") + " connected, " +
               std::to_string(m_asked.size()) + (m_asked.size() == 1 ? " track" : " tracks");
    std::string text = "sync: waiting on " + m_options.address + ":" + std::to_string(m_server.Port());
    if (m_server.WebSocketPort())
        text += " (WebSocket " + std::to_string(m_server.WebSocketPort()) + ")";
    return text;
}

void SyncLink::Poll(EditorDocument& doc, std::vector<SyncLinkEvent>& events)
{
    events.clear();
    if (!m_server.Running())
        return;
    SyncEvent event;
    int added = 0;
    bool asked = false;
    bool changeOpen = false;
    while (m_server.Poll(event)) {
        switch (event.kind) {
        case SyncEvent::Kind::Connected:
            m_client = event.client;
            m_address = event.address;
            m_webSocket = event.webSocket;
            m_asked.clear();
            m_lastRow = m_cursorRow; // sent by the handshake

            events.push_back({SyncLinkEvent::Kind::Connected, "sync: demo connected from " + m_address, 0});
            break;
        case SyncEvent::Kind::Disconnected:
            // The end of any client but the current one leaves the link's state alone and is
            // reported as a refusal.
            if (event.client == m_client) {
                m_client = 0;
                m_asked.clear();
                events.push_back({SyncLinkEvent::Kind::Disconnected,
                                   "sync: demo " + m_address + " disconnected" +
                                       (event.text.empty() ? std::string() : ": " + event.text),
                                   0});
                // Cleared only now, since the message above still needs it.
                m_address.clear();
            } else {
                events.push_back({SyncLinkEvent::Kind::Refused,
                                  "sync: refused " + event.address + (event.text.empty() ? "" : ": " + event.text), 0});
            }
            break;
        case SyncEvent::Kind::GetTrack: {
            if (event.client != m_client)
                break;
            if (doc.FindSyncTrack(event.text).IsNone()) {
                // The tracks a demo asks for at once are one step.
                if (!changeOpen) {
                    // Opened at the first missing track, so a poll that finds only existing tracks
                    // makes no undo step.
                    doc.BeginChange();
                    changeOpen = true;
                }
                doc.AddSyncTrack(event.text);
                ++added;
            }
            // The server numbers tracks in the order asked: the next index.
            if (event.track != m_asked.size())
                break;
            // The empty sent list makes the next comparison send the track's keys in full.
            m_asked.push_back(Asked{event.text, {}});
            asked = true;
            break;
        }
        case SyncEvent::Kind::SetRow:
            if (event.client != m_client)
                break;
            m_lastRow = event.row;
            events.push_back({SyncLinkEvent::Kind::SetRow, std::string(), event.row});
            break;
        }
    }
    // Closed before the comparison below, so the text noted there is the one the finished edit
    // leaves.
    if (changeOpen)
        doc.EndChange();
    if (added > 0)
        events.push_back({SyncLinkEvent::Kind::TracksAdded,
                          "sync: the demo added " + std::to_string(added) + (added == 1 ? " track" : " tracks"), 0});
    // The keys of newly asked tracks go out with every other change.
    if (asked)
        SendChanges(doc);
}

// Walks both lists together, which needs each in ascending rows with no row twice. Sent rows 0 and
// 8 against 0 and 4 now: row 0 is compared, 4 is set, then 8 is deleted.
void SyncLink::Difference(uint32_t track, const std::vector<SyncKey>& sent, const std::vector<SyncKey>& now)
{
    size_t a = 0, b = 0;
    while (a < sent.size() || b < now.size()) {
        if (b == now.size() || (a < sent.size() && sent[a].row < now[b].row)) {
            SyncWriteDeleteKey(m_out, track, sent[a].row);
            ++a;
        } else if (a == sent.size() || now[b].row < sent[a].row) {
            SyncWriteSetKey(m_out, track, now[b].row, now[b].value, now[b].interpolation);
            ++b;
        } else {
            // The same row: sent again only when its value (bits) or ease changed.
            if (std::memcmp(&sent[a].value, &now[b].value, sizeof(float)) != 0 ||
                sent[a].interpolation != now[b].interpolation)
                SyncWriteSetKey(m_out, track, now[b].row, now[b].value, now[b].interpolation);
            ++a;
            ++b;
        }
    }
}

void SyncLink::SendChangesIfEdited(EditorDocument& doc, bool changeOpen)
{
    const std::string& text = doc.Text();
    if (!changeOpen && text.data() == m_seenText && text.size() == m_seenSize && &doc.Demo() == m_seenDemo)
        return;
    SendChanges(doc);
}

void SyncLink::SendChanges(EditorDocument& doc)
{
    // Noted even when there is no demo to tell. Newly asked tracks are not missed by this, because
    // Poll calls SendChanges directly for them.
    m_seenText = doc.Text().data();
    m_seenSize = doc.Text().size();
    m_seenDemo = &doc.Demo();
    if (!m_client || m_asked.empty())
        return;
    COmzDemo& demo = doc.Demo();
    const int rowsPerBeat = demo.GetRowsPerBeat();
    std::unordered_map<std::string, const COmzSyncTrack*> byName;
    byName.reserve(demo.GetSyncTracks().size());
    for (const COmzSyncTrack* track : demo.GetSyncTracks())
        byName.emplace(track->GetName(), track); // the first of a name, as FindSyncTrack
    for (size_t i = 0; i < m_asked.size(); ++i) {
        // i is the number the demo knows the track by, so entries must not be removed or reordered
        // while it is connected.
        Asked& asked = m_asked[i];
        auto it = byName.find(asked.name);
        // A name no longer in the document leaves m_scratch empty, so the keys sent earlier are
        // deleted in the demo. The entry itself stays, and a track that comes back under that name
        // is sent again in full.
        if (it != byName.end())
            SyncKeysOf(*it->second->GetValueProp(), rowsPerBeat, m_scratch);
        else
            m_scratch.clear();
        Difference(static_cast<uint32_t>(i), asked.sent, m_scratch);
        // The current keys become the sent copy, and the old buffer is reused for the next track.
        asked.sent.swap(m_scratch);
    }
    Send();
}

void SyncLink::SendRow(uint32_t row)
{
    // Poll also stores the demo's own rows in m_lastRow, so a cursor that follows the demo is not
    // echoed back: after the demo reports row 40, SendRow(40) does nothing and SendRow(41) sends.
    if (!m_client || row == m_lastRow)
        return;
    m_lastRow = row;
    SyncWriteSetRow(m_out, row);
    Send();
}

void SyncLink::SendPause(bool paused)
{
    if (!m_client)
        return;
    SyncWritePause(m_out, paused);
    Send();
}

void SyncLink::SendSaveTracks()
{
    if (!m_client)
        return;
    SyncWriteSaveTracks(m_out);
    Send();
}

void SyncLink::Send()
{
    // A comparison that found no difference ends here.
    if (m_out.empty())
        return;
    std::vector<uint8_t> bytes;
    // The swap empties m_out as the bytes are handed over, so no command goes out twice.
    bytes.swap(m_out);
    m_server.Send(m_client, std::move(bytes));
}
