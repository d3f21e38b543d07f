/*
 * Keeps a connected demo and the editor's document, cursor and play state together, and moves sync
 * tracks to and from files. BeforeFrame polls the link and applies what came; AfterFrame sends
 * keys, row and pause state once the frame's edits are done. m_wasPlaying and m_pauseSent decide
 * between them when play or pause has to be sent. The File menu's items only open a dialog with a
 * purpose number, and FileChosen does the work when that number comes back with a path.
 */
#include "SyncTools.h"

#include <cmath>
#include <filesystem>

#include <imgui.h>

#include "EditorContext.h"
#include "EditorOptions.h"
#include "FileDialog.h"
#include "OmzKernel.h"
#include "SyncFiles.h"
#include "SyncTrackKeys.h"
#include "UiProbe.h"

namespace {

// The row of the document's grid holding a beat (rows are whole, from 0).
uint32_t RowOfBeat(float beat, int rowsPerBeat)
{
    // The small addition keeps a beat stored just under a row from falling into the row before:
    // 5/6 as a float times 6 rows is about 4.9999999, which must give row 5.
    const double row = std::floor(double(beat) * rowsPerBeat + 1e-6);
    // Written as a negated comparison so that NaN gives row 0 as well as negative beats do.
    if (!(row > 0.0))
        return 0;
    // Limited before the cast, since converting a double too large for the integer type is
    // undefined.
    return row >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(row);
}

} // namespace

void SyncTools::Start(const EditorOptions& options, EditorContext& ctx)
{
    SyncServerOptions server;
    server.address = options.syncAddress;
    server.port = static_cast<uint16_t>(options.syncPort);
    std::string error;
    if (!m_link.Start(server, error)) {
        ctx.status = "sync server not started: " + error;
        return;
    }
    if (!m_link.Warning().empty())
        ctx.status = "warning: " + m_link.Warning();
}

void SyncTools::Stop()
{
    m_link.Stop();
    // The mute outlives the link unless it is lifted here, and the editor's music would stay
    // silent.
    OMZ_Audio::SetMuted(false);
}

void SyncTools::ApplyMute()
{
    // Compared with the audio's present state, so this can be called each frame and again at once
    // when the checkbox changes.
    const bool mute = m_link.Connected() && !m_playMusic;
    if (OMZ_Audio::IsMuted() != mute)
        OMZ_Audio::SetMuted(mute);
}

bool SyncTools::BeforeFrame(EditorContext& ctx)
{
    if (!m_link.Listening())
        return false;
    // Set before Poll, so that a demo connecting during the poll is placed at the present cursor.
    m_link.SetCursorRow(RowOfBeat(ctx.Beat(), ctx.doc.RowsPerBeat()));
    m_link.Poll(ctx.doc, m_events);
    for (const SyncLinkEvent& event : m_events) {
        switch (event.kind) {
        case SyncLinkEvent::Kind::SetRow:
            // The demo's row: the cursor follows, the editor playing or not.
            ctx.Seek(static_cast<float>(SyncCursorBeatOfRow(event.row, ctx.doc.RowsPerBeat())));
            break;
        case SyncLinkEvent::Kind::Connected:
            // The handshake paused the demo at the cursor.
            m_pauseSent = false;
            ctx.status = event.text;
            break;
        default:
            ctx.status = event.text;
            break;
        }
    }
    ApplyMute();
    return !m_events.empty();
}

void SyncTools::AfterFrame(EditorContext& ctx)
{
    // The play state is followed without a demo too, so a later connection compares against the
    // latest frame.
    if (!m_link.Connected()) {
        m_wasPlaying = ctx.transport.IsPlaying();
        return;
    }
    // The second argument is true while a change is open or a drag goes on.
    m_link.SendChangesIfEdited(ctx.doc, ctx.openChanges > 0 || ctx.doc.IsDragging());
    const bool playing = ctx.transport.IsPlaying();
    // Paused, the editor's cursor leads; playing, the demo's rows do.
    if (!playing)
        m_link.SendRow(RowOfBeat(ctx.Beat(), ctx.doc.RowsPerBeat()));
    // Entered on a change between playing and paused, and once after a connection. Connecting
    // while paused sends no pause and just sets the flag; connecting while playing sends the row
    // first, then the play, so the demo starts from the right place.
    if (playing != m_wasPlaying || !m_pauseSent) {
        if (playing)
            m_link.SendRow(RowOfBeat(ctx.Beat(), ctx.doc.RowsPerBeat()));
        // The handshake left the demo paused: only a play needs saying.
        if (m_pauseSent || playing)
            m_link.SendPause(!playing);
        m_pauseSent = true;
    }
    m_wasPlaying = playing;
}

void SyncTools::Saved(EditorContext& ctx)
{
    if (!m_link.Connected())
        return;
    // The keys as saved first: the demo saves what the document holds.
    m_link.SendChangesIfEdited(ctx.doc, false);
    m_link.SendSaveTracks();
    ctx.status += " (the demo saves its tracks)";
}

void SyncTools::FileMenuItems(EditorContext& ctx)
{
    // An unsaved document has no folder of its own, so the dialog starts in the current one.
    const std::string folder = ctx.doc.Path().empty() ? AbsolutePath(".") : FolderOf(ctx.doc.Path());
    if (ImGui::MenuItem("Import .rocket...")) {
        ctx.fileDialog.Open("Import the tracks of a .rocket file", FileDialog::Mode::Open, "", folder, {".rocket"});
        ctx.fileDialog.purpose = kImportRocket;
    }
    UiProbe::Item("menu:Import .rocket");
    const bool any = ctx.doc.SyncTrackCount() > 0;
    if (ImGui::MenuItem("Export .rocket...", nullptr, false, any)) {
        ctx.fileDialog.Open("Export the sync tracks as", FileDialog::Mode::Save, "", folder, {".rocket"},
                            "sync.rocket");
        ctx.fileDialog.purpose = kExportRocket;
    }
    UiProbe::Item("menu:Export .rocket");
    if (ImGui::MenuItem("Export .track files...", nullptr, false, any)) {
        // The name typed is the prefix of every file: "sync_" gives
        // "sync_camera:x.track".
        ctx.fileDialog.Open("Export .track files: folder and prefix", FileDialog::Mode::Save, "", folder, {},
                            "sync_");
        ctx.fileDialog.purpose = kExportTracks;
    }
    UiProbe::Item("menu:Export .track files");
}

bool SyncTools::FileChosen(EditorContext& ctx, int purpose, const std::string& path)
{
    std::string error;
    switch (purpose) {
    case kImportRocket: {
        int tracks = 0;
        if (ImportRocketFile(ctx.doc, path, tracks, error))
            ctx.status = "imported " + std::to_string(tracks) + (tracks == 1 ? " track" : " tracks") + " from " + path;
        else
            ctx.status = error;
        return true;
    }
    case kExportRocket: {
        std::string file = path;
        // Only a missing or different extension is added to: "a.txt" becomes "a.txt.rocket".
        if (std::filesystem::path(file).extension() != ".rocket")
            file += ".rocket";
        ctx.status = ExportRocketFile(ctx.doc, file, error) ? "exported the sync tracks to " + file : error;
        return true;
    }
    case kExportTracks: {
        // The dialog's single path is split into folder and prefix: "out/sync_" writes into "out"
        // with the prefix "sync_".
        const std::filesystem::path p(path);
        int written = 0;
        if (ExportTrackFiles(ctx.doc, p.parent_path().string(), p.filename().string(), written, error))
            ctx.status = "wrote " + std::to_string(written) + " .track files to " + p.parent_path().string();
        else
            ctx.status = error;
        return true;
    }
    default:
        return false;
    }
}

void SyncTools::DrawStatus(EditorContext& ctx)
{
    (void)ctx;
    if (!m_link.Listening())
        return;
    const std::string text = m_link.StatusText();
    if (m_link.Connected()) {
        ImGui::TextColored(ImVec4(0.5f, 0.9f, 0.5f, 1.0f), "%s", text.c_str());
        UiProbe::Item("sync:connected");
        ImGui::SameLine();
        if (ImGui::Checkbox("editor music", &m_playMusic))
            ApplyMute();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("The demo plays the music; tick to hear the editor's too");
    } else {
        ImGui::TextDisabled("%s", text.c_str());
    }
}
