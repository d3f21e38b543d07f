/*
 * Runs the editor's window: a loop gathers events, lets the parts update and paints while
 * something moves or has just changed, and otherwise sleeps. Keys, menus and modals share their
 * actions; those that replace the document or quit go through Request, which parks them in
 * m_pending while the user is asked about unsaved changes, and Continue carries them out. About
 * once a second Periodic looks after the export, the file on disk, recovery and the view. The
 * transport works on a pointer to the document's demo, so it is handed over again after a
 * replacement and at the start of a frame.
 */
#include "EditorApp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <ctime>
#include <sys/stat.h>

#include <SDL.h>
#include <imgui.h>

#include "Clipboard.h"
#include "DemoEndTools.h"
#include "KeyEaseTools.h"
#include "MarkerTools.h"
#include "RecentMenu.h"
#include "FramePacer.h"
#include "OmzKernel.h"
#include "ProblemsPanel.h"
#include "StatusText.h"
#include "TimeFormat.h"
#include "UiProbe.h"

namespace {
// A steady clock does not jump when the system time is set; the readings mean something only as
// differences.
double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// By default the time of all the process's threads together, which can grow faster than the wall
// clock; CLOCK_THREAD_CPUTIME_ID gives the calling thread's alone.
double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Waits up to timeoutMs for an event. SDL_WaitEventTimeout falls back to
// pumping every millisecond once the audio output is running (a thousand
// wake-ups a second: several per cent of a core for an idle editor); ten
// milliseconds between looks keeps input prompt at a tenth of the cost.
bool WaitForEvent(SDL_Event& event, Uint32 timeoutMs)
{
    Uint32 start = SDL_GetTicks();
    while (!SDL_PollEvent(&event)) {
        // The unsigned difference stays right when the tick counter wraps round to 0. The queue is
        // looked at before the time, so a timeout of 0 still polls once.
        if (SDL_GetTicks() - start >= timeoutMs)
            return false;
        SDL_Delay(10);
    }
    return true;
}

// Prefers XDG_STATE_HOME, then .local/state under HOME. With neither set it returns an empty
// string, and Run then names no layout file.
std::string StateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && *state)
        base = state;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/state";
    else
        return std::string();
    std::string folder = base + "/omzkernel";
    // mkdir makes one level at a time, so the base comes before the folder in it. The result is
    // not looked at, since the folders usually exist already.
    mkdir(base.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    return folder;
}
} // namespace

// The window and the preview panel are left to Run, which can report that the window did not open.
EditorApp::EditorApp(const EditorOptions& options)
    : m_options(options), m_ctx(m_doc, m_transport, m_fileDialog)
{
    UiProbe::SetFile(options.probeFile);
    m_ctx.record = &m_record;
}

EditorApp::~EditorApp()
{
    delete m_pPreview;
}

// Replaces the document and drops what pointed into the old one. On failure it returns early, so
// selection, transport and view stay as they were and the error shows both in the status and in a
// modal.
void EditorApp::OpenDocument(const std::string& path)
{
    std::string error;
    // Must come before Open, as the view is filed under the path the document has now.
    KeepView();
    if (!m_doc.Open(path, error)) {
        m_openError = error;
        m_bShowOpenError = true;
        m_ctx.status = error;
        return;
    }
    m_openError.clear();
    // The selection, the property and the keys refer to objects of the old document and would
    // point at unrelated ones in the new.
    m_ctx.selection = ObjectRef();
    m_ctx.property = -1;
    m_ctx.keys.clear();
    m_transport.SetDemo(&m_doc.Demo());
    RestoreView();
    m_record.DocumentReplaced();
    m_ctx.status = "opened " + m_doc.DisplayName();
    NoteRecent();
}

// Called after the "opened" or "saved" status is set, so that a failure here replaces it and is
// seen.
void EditorApp::NoteRecent()
{
    std::string error;
    if (!m_recent.Note(m_doc.Path(), error))
        m_ctx.status = error;
}

// Stores the loop, zoom and scroll position under the document's path. Callers run it before the
// path changes.
void EditorApp::KeepView()
{
    ViewState view;
    view.loopOn = m_transport.LoopOn();
    view.loopIn = m_transport.LoopIn();
    view.loopOut = m_transport.LoopOut();
    view.pixelsPerBeat = m_timeline.Zoom();
    view.firstBeat = m_timeline.FirstBeat();
    // An untitled document has no path to file the view under. The comparison keeps the call from
    // Periodic, about once a second, from writing the same view again.
    if (m_doc.Path().empty() || (view == m_view && m_doc.Path() == m_viewPath))
        return;
    std::string error;
    if (!ViewStateStore::Save(m_doc.Path(), view, error))
        m_ctx.status = error;
    // Remembered even if saving failed, so the same view is not tried again, with the same error,
    // until it changes.
    m_view = view;
    m_viewPath = m_doc.Path();
}

// Expects the new document to be in place, since it looks the view up by its path.
void EditorApp::RestoreView()
{
    ViewState view;
    const bool kept = ViewStateStore::Load(m_doc.Path(), view);
    // Set even when nothing was kept, so that the loop and zoom of the document before do not
    // carry over.
    m_transport.SetLoop(view.loopOn, view.loopIn, view.loopOut);
    m_timeline.SetZoom(view.pixelsPerBeat);
    // Else the timeline shows the current beat, as it does when it moves.
    if (kept)
        m_timeline.SetFirstBeat(view.firstBeat);
    // What was just restored counts as kept, so the next KeepView writes only if the view has
    // moved since.
    m_view = view;
    m_viewPath = m_doc.Path();
}

void EditorApp::UpdateTitle()
{
    std::string title = "omzedit - " + m_doc.DisplayName() + (m_doc.IsModified() ? " *" : "");
    // This runs after each painted frame; the comparison spares the window system a call when the
    // title is the same.
    if (title != m_title) {
        m_title = title;
        m_window.SetTitle(title);
    }
}

// Carries the action out at once when the document has no unsaved changes. Otherwise it waits in
// m_pending: the question's Save and Discard pass it to Continue, and Cancel drops it.
void EditorApp::Request(Pending action)
{
    m_record.Finish(m_ctx); // the take is kept (or asked about) with the document
    if (m_doc.IsModified()) {
        m_pending = action;
        m_bAskUnsaved = true;
        return;
    }
    // Request has no quit flag to pass on, so the outcome goes into m_bQuitRequested, which its
    // callers and the main loop read.
    bool quit = false;
    Continue(action, quit);
    if (quit)
        m_bQuitRequested = true;
}

// Does the action without asking, so unsaved changes must have been dealt with before. It sets
// quit for Quit and otherwise leaves it as it was.
void EditorApp::Continue(Pending action, bool& quit)
{
    switch (action) {
    case Pending::New:
        m_transport.Pause();
        // Before New, while the document still has the path the view belongs to.
        KeepView();
        m_doc.New();
        m_transport.SetDemo(&m_doc.Demo());
        m_transport.Seek(0.0f);
        m_doc.SetBeat(0.0f);
        RestoreView();
        m_ctx.selection = ObjectRef();
        m_ctx.property = -1;
        m_ctx.keys.clear();
        m_record.DocumentReplaced();
        m_ctx.status = "new document";
        break;
    case Pending::Open: {
        std::string folder = m_doc.Path().empty() ? AbsolutePath(".") : FolderOf(m_doc.Path());
        m_fileDialog.Open("Open a document", FileDialog::Mode::Open, "", folder, {".xml"});
        // The dialog answers in a later frame; the purpose tells DrawModals what the chosen path
        // is for.
        m_fileDialog.purpose = kOpenDocument;
        break;
    }
    case Pending::OpenRecent:
        OpenDocument(m_pendingPath);
        break;
    case Pending::Quit:
        quit = true;
        break;
    case Pending::None:
        break;
    }
}

// True only when the document has been written on return. False covers a failed save and also an
// untitled document, for which the Save As dialog has merely been opened, so a caller with a
// pending action must not go on.
bool EditorApp::SaveNow()
{
    // Before the save, so that a take still being recorded gets into the file.
    m_record.Finish(m_ctx);
    if (m_doc.Path().empty()) {
        StartSaveAs();
        return false;
    }
    std::string error;
    if (!m_doc.Save(error)) {
        m_ctx.status = error;
        m_openError = error;
        m_bShowOpenError = true;
        return false;
    }
    m_ctx.status = "saved " + m_doc.Path();
    NoteRecent();
    m_sync.Saved(m_ctx);
    return true;
}

// Only opens the dialog. DrawModals does the saving once a path is chosen, and then goes on with a
// pending action.
void EditorApp::StartSaveAs()
{
    std::string folder = m_doc.Path().empty() ? AbsolutePath(".") : FolderOf(m_doc.Path());
    std::string name = m_doc.Path().empty() ? "demo.xml" : m_doc.DisplayName();
    m_fileDialog.Open("Save the document as", FileDialog::Mode::Save, "", folder, {".xml"}, name);
    m_fileDialog.purpose = kSaveDocument;
    // Otherwise the names are rewritten to reach the same files from there.
    m_fileDialog.option = "Copy media beside the document";
}

// True when the file on disk matches the document. Otherwise it raises the error modal, with what
// filling in the end of the sentence.
bool EditorApp::SavedForExport(const char* what)
{
    // The player reads the document from disk.
    if (!m_doc.Path().empty() && !m_doc.IsModified())
        return true;
    m_openError = m_doc.DisplayName() + ": save the document before exporting " + what;
    m_bShowOpenError = true;
    return false;
}

void EditorApp::StartExportRelease()
{
    if (!SavedForExport("a release of it"))
        return;
    // For a document named intro.xml the dialog suggests intro-release, in the folder of the
    // document.
    const std::string name = std::filesystem::path(m_doc.Path()).stem().string() + "-release";
    m_fileDialog.Open("Export a release into the folder", FileDialog::Mode::Save, "", FolderOf(m_doc.Path()), {},
                      name);
    m_fileDialog.purpose = kExportRelease;
}

void EditorApp::StartExportWebPage()
{
    if (!SavedForExport("it for the browser"))
        return;
    const std::string name = std::filesystem::path(m_doc.Path()).stem().string() + ".html";
    m_fileDialog.Open("Export for the browser as", FileDialog::Mode::Save, "", FolderOf(m_doc.Path()), {".html"},
                      name);
    m_fileDialog.purpose = kExportWebPage;
}

// Takes up the outcome of the export running beside the editor; while there is none yet, nothing
// changes.
void EditorApp::PollExport()
{
    std::string message;
    switch (m_export.Poll(message)) {
    case PlayerExportJob::State::Done:
        m_ctx.status = message;
        // An earlier export's failure is mended by this one.
        if (!m_exportError.empty() && m_openError == m_exportError)
            m_openError.clear();
        m_exportError.clear();
        break;
    case PlayerExportJob::State::Failed:
        m_ctx.status = "export failed";
        m_openError = message;
        // The copy lets a later success tell whether m_openError still holds this failure, so that
        // it does not wipe out some other problem.
        m_exportError = message;
        m_bShowOpenError = true;
        break;
    default:
        break;
    }
}

// Run after an undo, a redo or a reload from disk. The objects may have become fewer, so the
// selection is clamped, and the selected keys may no longer exist, so they are dropped.
void EditorApp::AfterRebuild()
{
    m_transport.SetDemo(&m_doc.Demo());
    m_ctx.ClampSelection();
    m_ctx.keys.clear();
}

void EditorApp::Undo()
{
    m_record.Finish(m_ctx);
    // Closes a change still open, as in the middle of a drag, so that Undo does not step back from
    // inside it.
    m_ctx.End();
    if (m_doc.Undo())
        m_ctx.status = "undone";
    AfterRebuild();
}

void EditorApp::Redo()
{
    m_record.Finish(m_ctx);
    if (m_doc.Redo())
        m_ctx.status = "redone";
    AfterRebuild();
}

// Returns true when the key was used, and HandleEvent then keeps it from the widgets. The keys
// come in three groups: Ctrl keys that work even while typing, other Ctrl keys, and plain keys.
bool EditorApp::HandleKey(const SDL_Event& event, bool& quit)
{
    const SDL_Keysym& key = event.key.keysym;
    bool ctrl = (key.mod & KMOD_CTRL) != 0;
    bool shift = (key.mod & KMOD_SHIFT) != 0;
    // Keys of the document work everywhere; the others not while typing.
    if (ctrl) {
        switch (key.sym) {
        case SDLK_s:
            if (shift)
                StartSaveAs();
            else
                SaveNow();
            return true;
        case SDLK_o:
            Request(Pending::Open);
            return true;
        case SDLK_n:
            Request(Pending::New);
            return true;
        case SDLK_q:
            Request(Pending::Quit);
            // Stays false when Request has only raised the question about unsaved changes.
            quit = m_bQuitRequested;
            return true;
        default:
            break;
        }
    }
    // From here on a text field being edited has first claim, so Ctrl+Z, Ctrl+C or a letter
    // reaches the field and not the document.
    if (ImGui::GetIO().WantTextInput)
        return false;
    if (ctrl) {
        switch (key.sym) {
        case SDLK_z:
            shift ? Redo() : Undo();
            break;
        case SDLK_y:
            Redo();
            break;
        case SDLK_x:
            Clipboard::Cut(m_ctx);
            break;
        case SDLK_c:
            Clipboard::Copy(m_ctx);
            break;
        case SDLK_v:
            Clipboard::Paste(m_ctx);
            break;
        case SDLK_d:
            ObjectsPanel::DuplicateSelection(m_ctx);
            break;
        case SDLK_UP:
            ObjectsPanel::MoveSelection(m_ctx, -1);
            break;
        case SDLK_LEFT:
        case SDLK_RIGHT:
            TransportPanel::Step(m_ctx, OMZ_TICKS_PER_BEAT, key.sym == SDLK_LEFT ? -1 : 1);
            break;
        case SDLK_COMMA:
        case SDLK_PERIOD:
            MarkerTools::Jump(m_ctx, key.sym == SDLK_COMMA ? -1 : 1);
            break;
        case SDLK_DOWN:
            ObjectsPanel::MoveSelection(m_ctx, 1);
            break;
        default:
            // An unknown Ctrl combination stops here instead of falling through to the plain keys,
            // so Ctrl+M does not place a marker.
            return false;
        }
        return true;
    }
    switch (key.sym) {
    case SDLK_SPACE:
        m_transport.Toggle();
        // The document follows at once, without waiting for the next frame's update.
        m_doc.SetBeat(m_transport.Beat());
        break;
    case SDLK_HOME:
        m_ctx.Seek(0.0f);
        break;
    case SDLK_LEFT:
    case SDLK_RIGHT:
        TransportPanel::Step(m_ctx, shift ? TransportPanel::BarTicks() : m_doc.RowStep(),
                             key.sym == SDLK_LEFT ? -1 : 1);
        break;
    case SDLK_m:
        MarkerTools::AddHere(m_ctx);
        break;
    case SDLK_r:
        m_record.ToggleArmed(m_ctx);
        break;
    case SDLK_t:
        // The event's own time stamp, from milliseconds to seconds, is used and not the time of
        // handling, so a slow frame does not distort the tapped tempo.
        m_transportPanel.Tap(m_ctx, event.key.timestamp / 1000.0);
        break;
    case SDLK_k:
        PropertiesPanel::SetKeyHere(m_ctx);
        break;
    case SDLK_e:
        shift ? DemoEndTools::Clear(m_ctx) : DemoEndTools::SetHere(m_ctx);
        break;
    case SDLK_F2:
        m_objects.RenameSelection(m_ctx);
        break;
    case SDLK_DELETE:
        Clipboard::Delete(m_ctx);
        break;
    case SDLK_COMMA:
        PropertiesPanel::JumpKey(m_ctx, -1);
        break;
    case SDLK_PERIOD:
        PropertiesPanel::JumpKey(m_ctx, 1);
        break;
    case SDLK_i:
        if (shift) {
            KeyEaseTools::Cycle(m_ctx);
            break;
        }
        m_transport.SetLoop(m_transport.LoopOn(), std::floor(m_ctx.Beat()), m_transport.LoopOut());
        break;
    case SDLK_o:
        m_transport.SetLoop(m_transport.LoopOn(), m_transport.LoopIn(), std::ceil(m_ctx.Beat()));
        break;
    case SDLK_l:
        m_transport.SetLoop(!m_transport.LoopOn(), m_transport.LoopIn(), m_transport.LoopOut());
        break;
    case SDLK_UP:
    case SDLK_DOWN: {
        int delta = key.sym == SDLK_UP ? -1 : 1;
        ObjectRef& s = m_ctx.selection;
        // With nothing or the music selected there is no list to move in, so either arrow picks
        // the first layer, if there is one.
        if (s.IsNone() || s.kind == ObjectRef::Kind::Music) {
            if (m_doc.LayerCount() > 0)
                s = ObjectRef::Layer(0);
        } else {
            int count = s.kind == ObjectRef::Kind::Layer       ? m_doc.LayerCount()
                        : s.kind == ObjectRef::Kind::SyncTrack ? m_doc.SyncTrackCount()
                                                               : m_doc.ResourceCount();
            // At either end of the list the selection stays put; it does not wrap round. The
            // property is reset on a move, as it belongs to the object left behind.
            int next = s.index + delta;
            if (next >= 0 && next < count) {
                s.index = next;
                m_ctx.property = -1;
            }
        }
        // Makes a following cut, copy or delete act on the object, even if keys are still selected
        // in the timeline.
        m_ctx.picked = EditorContext::Picked::Object;
        break;
    }
    case SDLK_ESCAPE:
        // With no keys selected, cut, copy and delete go to the selected object again.
        m_ctx.keys.clear();
        m_ctx.property = -1;
        break;
    default:
        return false;
    }
    return true;
}

// Passes one event first to the editor's keys and then to the window, and turns a request to close
// into Pending::Quit.
void EditorApp::HandleEvent(const SDL_Event& event, bool& quit)
{
    // The editor's keys go first, and a key taken here never reaches the
    // widgets: Space plays whichever button was clicked last (it would
    // press that button again). Typing into a field and the questions asked
    // in a modal get every key.
    if (event.type == SDL_KEYDOWN && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) && HandleKey(event, quit))
        return;
    m_window.ProcessEvent(event);
    switch (event.type) {
    case SDL_QUIT:
        Request(Pending::Quit);
        // False while the question about unsaved changes is still to be answered; the loop then
        // goes on and shows it.
        quit = m_bQuitRequested;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            Request(Pending::Quit);
            quit = m_bQuitRequested;
        }
        break;
    default:
        break;
    }
}

// The items call the same actions as HandleKey. Dear ImGui only displays the shortcut texts and
// does not act on them, so a new shortcut also needs its case there.
void EditorApp::DrawMenu(bool& quit)
{
    if (!ImGui::BeginMainMenuBar())
        return;
    const bool file = ImGui::BeginMenu("File");
    UiProbe::Item("menu:File");
    if (file) {
        // Other editors may have noted documents meanwhile.
        if (ImGui::IsWindowAppearing())
            m_recent.Load();
        if (ImGui::MenuItem("New", "Ctrl+N"))
            Request(Pending::New);
        if (ImGui::MenuItem("Open...", "Ctrl+O"))
            Request(Pending::Open);
        const std::string recent = DrawOpenRecentMenu(m_recent, m_ctx.status);
        if (!recent.empty()) {
            // Set before Request, which opens this path at once when nothing is unsaved.
            m_pendingPath = recent;
            Request(Pending::OpenRecent);
        }
        if (ImGui::MenuItem("Save", "Ctrl+S"))
            SaveNow();
        if (ImGui::MenuItem("Save As...", "Ctrl+Shift+S"))
            StartSaveAs();
        // Both export items are greyed while an export runs, as there is one job for the two.
        if (ImGui::MenuItem("Export release...", nullptr, false, !m_export.IsRunning()))
            StartExportRelease();
        UiProbe::Item("menu:Export release");
        if (ImGui::MenuItem("Export for the browser...", nullptr, false, !m_export.IsRunning()))
            StartExportWebPage();
        UiProbe::Item("menu:Export for the browser");
        ImGui::Separator();
        m_effects.FileMenuItems(m_ctx);
        ImGui::Separator();
        m_sync.FileMenuItems(m_ctx);
        ImGui::Separator();
        if (ImGui::MenuItem("Quit", "Ctrl+Q")) {
            Request(Pending::Quit);
            quit = m_bQuitRequested;
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        if (ImGui::MenuItem("Undo", "Ctrl+Z", false, m_doc.CanUndo()))
            Undo();
        if (ImGui::MenuItem("Redo", "Ctrl+Shift+Z", false, m_doc.CanRedo()))
            Redo();
        ImGui::Separator();
        if (ImGui::MenuItem("Cut", "Ctrl+X"))
            Clipboard::Cut(m_ctx);
        if (ImGui::MenuItem("Copy", "Ctrl+C"))
            Clipboard::Copy(m_ctx);
        if (ImGui::MenuItem("Paste", "Ctrl+V"))
            Clipboard::Paste(m_ctx);
        if (ImGui::MenuItem("Duplicate", "Ctrl+D"))
            ObjectsPanel::DuplicateSelection(m_ctx);
        if (ImGui::MenuItem("Rename", "F2"))
            m_objects.RenameSelection(m_ctx);
        if (ImGui::MenuItem("Delete", "Delete"))
            Clipboard::Delete(m_ctx);
        ImGui::Separator();
        if (ImGui::MenuItem("Set key here", "K"))
            PropertiesPanel::SetKeyHere(m_ctx);
        ImGui::Separator();
        DemoEndTools::MenuItems(m_ctx);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Add")) {
        ImGui::TextDisabled("Layers");
        // The menu shows whatever Factories lists, split by isLayer, so a new kind of object needs
        // no line here.
        for (const FactoryInfo& f : EditorDocument::Factories())
            if (f.isLayer && ImGui::MenuItem(f.displayName))
                ObjectsPanel::AddObject(m_ctx, f);
        ImGui::Separator();
        ImGui::TextDisabled("Resources");
        for (const FactoryInfo& f : EditorDocument::Factories())
            if (!f.isLayer && ImGui::MenuItem(f.displayName))
                ObjectsPanel::AddObject(m_ctx, f);
        ImGui::EndMenu();
    }
    bool view = ImGui::BeginMenu("View");
    UiProbe::Item("menu:View");
    if (view) {
        if (ImGui::MenuItem("Reset layout")) {
            m_layout.Reset();
            SaveLayout();
        }
        UiProbe::Item("menu:Reset layout");
        // The item is given the window's open flag itself and flips it when clicked.
        ImGui::MenuItem("Controllers", nullptr, &m_record.WindowOpen());
        UiProbe::Item("menu:Controllers");
        ImGui::EndMenu();
    }
    m_sync.DrawStatus(m_ctx);
    if (m_transport.IsPlaying()) {
        // Placed from the right edge, left of the status text. Shown only during playback, since
        // DrawFrame resets the rate while paused.
        ImGui::SameLine(ImGui::GetWindowWidth() - 490.0f);
        ImGui::TextDisabled("%.0f fps", m_frameRate.PerSecond());
        UiProbe::Item("fps");
    }
    // Gives the status line the current text and time, by which Periodic later judges whether the
    // text is stale and can go.
    m_statusLine.Shown(m_ctx.status, Seconds());
    DrawStatusText(m_ctx.status, ImGui::GetWindowWidth() - 420.0f);
    ImGui::EndMainMenuBar();
}

void EditorApp::DrawProblems()
{
    std::vector<std::string> problems = m_doc.Problems();
    m_effects.AddProblems(m_ctx, problems);
    ProblemsPanel::Draw(m_openError, problems, m_doc.LoadWarnings());
}

// Lays the panels out as tiles below the menu bar and draws them, then the splitters between them.
// The preview must exist by now; Run makes it before the loop.
void EditorApp::DrawPanels()
{
    ImGuiIO& io = ImGui::GetIO();
    float menu = ImGui::GetFrameHeight();
    m_layout.Tile(0.0f, menu, io.DisplaySize.x, io.DisplaySize.y - menu);
    // Fixed tiles: neither a drag inside a panel nor a click on it moves the
    // panel or raises it over the splitters.
    const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    for (int i = 0; i < PanelLayout::kPanelCount; ++i) {
        PanelLayout::Panel panel = static_cast<PanelLayout::Panel>(i);
        const PanelRect& r = m_layout.Rect(panel);
        // Set each frame, so the panels follow the splitters and the size of the window.
        ImGui::SetNextWindowPos(ImVec2(r.x, r.y), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(r.w, r.h), ImGuiCond_Always);
        const char* name = PanelLayout::Name(panel);
        ImGuiWindowFlags flags = fixed | (panel == PanelLayout::kPreview ? ImGuiWindowFlags_NoScrollbar : 0);
        if (ImGui::Begin(name, nullptr, flags)) {
            switch (panel) {
            case PanelLayout::kLayers:
                m_objects.DrawLayers(m_ctx);
                break;
            case PanelLayout::kResources:
                m_objects.DrawResources(m_ctx);
                break;
            case PanelLayout::kPreview:
                m_pPreview->Draw(m_ctx);
                break;
            case PanelLayout::kTransport:
                m_transportPanel.Draw(m_ctx);
                break;
            case PanelLayout::kInspector:
                m_properties.Draw(m_ctx);
                break;
            case PanelLayout::kProblems:
                DrawProblems();
                break;
            // A panel without a case of its own is drawn as the timeline, so a new panel needs one
            // here.
            default:
                m_timeline.Draw(m_ctx);
                break;
            }
        }
        // Where the panel really is, for the scripted checks.
        ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        UiProbe::Rect(std::string("panel:") + name, pos.x, pos.y, size.x, size.y);
        // Dear ImGui wants End even when Begin returned false, which is why it stands outside the
        // condition.
        ImGui::End();
    }
    if (m_layout.DrawSplitters())
        SaveLayout();
}

void EditorApp::SaveLayout()
{
    // The file name is empty with the layout option or without a state folder; then nothing is
    // kept and nothing is reported.
    if (!m_layoutFile.empty() && !m_layout.Save(m_layoutFile))
        m_ctx.status = "the panel layout could not be kept in " + m_layoutFile;
}

// Draws the dialogs and the questions. Flags raised elsewhere, as by a key or in Periodic, become
// popups here, because Dear ImGui finds a popup by its ID only where OpenPopup and BeginPopupModal
// are called at the same level. A flag is cleared as its popup opens, or the popup would come back
// after being closed.
void EditorApp::DrawModals(bool& quit)
{
    MarkerTools::DrawNameEditor(m_ctx);
    m_effects.DrawModals(m_ctx);
    // True in the frame in which a path was chosen; purpose says who asked for it.
    if (m_fileDialog.Draw()) {
        std::string path = m_fileDialog.Result();
        std::string error;
        switch (m_fileDialog.purpose) {
        case kOpenDocument:
            OpenDocument(path);
            break;
        case kExportRelease:
            // A release is not exported yet: m_releaseShot asks first, and its answer starts the
            // job further down.
            m_releaseShot.Open(path, m_ctx.Beat(), m_ctx.doc.PlayedEndBeat());
            break;
        case kExportWebPage: {
            const bool web = m_fileDialog.purpose == kExportWebPage;
            const std::string ending = std::filesystem::path(path).extension().string();
            // "intro" becomes "intro.html" and "intro.v2" becomes "intro.v2.html", since ".v2"
            // counts as its ending; "intro.htm" stays.
            if (web && ending != ".html" && ending != ".htm")
                path += ".html";
            if (m_export.Start({web ? "--export-web" : "--export", path, m_doc.Path()}, error)) {
                m_ctx.status = (web ? "exporting the page " : "exporting a release into ") + path + "...";
            } else {
                m_openError = error;
                m_bShowOpenError = true;
            }
            break;
        }
        case kSaveDocument:
            if (m_doc.SaveAs(path, error, m_fileDialog.optionChecked)) {
                m_ctx.status = "saved " + m_doc.Path();
                NoteRecent();
                m_sync.Saved(m_ctx);
                // This Save As came from the question about unsaved changes, so the action that
                // had to wait goes on now. It is taken out of m_pending first, so that a later
                // save does not repeat it.
                if (m_pending != Pending::None) {
                    Pending action = m_pending;
                    m_pending = Pending::None;
                    Continue(action, quit);
                }
            } else {
                m_openError = error;
                m_bShowOpenError = true;
            }
            break;
        default:
            // The sync part claims the purposes that are its own; what it does not take is a file
            // for a resource.
            if (m_sync.FileChosen(m_ctx, m_fileDialog.purpose, path))
                break;
            // A resource's file name, relative to the document's folder
            // (a new picture or mesh takes the file's name too).
            m_doc.ChooseFile(m_fileDialog.target, m_fileDialog.targetProperty, path);
            break;
        }
    }
    std::vector<std::string> release;
    if (m_releaseShot.Draw(release)) {
        std::string error;
        // The second argument is the target, as in the browser export above. The document's path
        // is added behind what the dialog filled in.
        const std::string folder = release[1];
        release.push_back(m_doc.Path());
        if (m_export.Start(release, error)) {
            m_ctx.status = "exporting a release into " + folder + "...";
        } else {
            m_openError = error;
            m_bShowOpenError = true;
        }
    }
    if (m_bAskUnsaved) {
        ImGui::OpenPopup("Unsaved changes");
        m_bAskUnsaved = false;
    }
    if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("%s has changes that are not saved.", m_doc.DisplayName().c_str());
        if (ImGui::Button("Save")) {
            ImGui::CloseCurrentPopup();
            if (m_doc.Path().empty()) {
                StartSaveAs(); // continues once saved
            } else if (SaveNow()) {
                // Reached only when the save succeeded; after a failure the action stays pending
                // and the error is shown.
                Pending action = m_pending;
                m_pending = Pending::None;
                Continue(action, quit);
            }
        }
        ImGui::SameLine();
        if (ImGui::Button("Discard changes")) {
            ImGui::CloseCurrentPopup();
            Pending action = m_pending;
            m_pending = Pending::None;
            // Only quitting closes the document here. Open has yet to show its dialog, and if that
            // is cancelled the edits are still there.
            if (action == Pending::Quit)
                m_doc.Close();
            Continue(action, quit);
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) {
            m_pending = Pending::None;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    if (m_bAskRecovery) {
        ImGui::OpenPopup("Recover unsaved work");
        m_bAskRecovery = false;
    }
    if (ImGui::BeginPopupModal("Recover unsaved work", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        // Run adds an entry in the same step in which it raises the flag for this question, so
        // there is a front entry whenever the popup is open.
        const RecoveryInfo& r = m_recoveries.front();
        char when[64] = "";
        time_t t = static_cast<time_t>(r.writtenAt);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
        ImGui::Text("The editor did not close cleanly. Unsaved changes of %s", r.documentPath.empty() ? "an untitled document" : r.documentPath.c_str());
        ImGui::Text("were kept at %s.", when);
        if (ImGui::Button("Restore them")) {
            std::string error;
            if (m_doc.RestoreRecovery(r, error)) {
                // The restored document replaces the one open, so the transport and the view have
                // to follow it.
                m_transport.SetDemo(&m_doc.Demo());
                RestoreView();
                m_ctx.status = "restored unsaved changes: save to keep them";
            } else {
                m_openError = error;
            }
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Discard them")) {
            EditorDocument::DiscardRecovery(r);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        // Closes the question without restoring or discarding what was kept.
        if (ImGui::Button("Not now"))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (m_bAskDiskConflict) {
        ImGui::OpenPopup("Changed on disk");
        m_bAskDiskConflict = false;
    }
    if (ImGui::BeginPopupModal("Changed on disk", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("%s changed on disk while it has unsaved edits here.", m_doc.DisplayName().c_str());
        if (ImGui::Button("Load the file from disk")) {
            std::string error;
            if (m_doc.ReloadFromDisk(error))
                m_ctx.status = "reloaded from disk (Ctrl+Z brings the edits back)";
            else
                m_openError = error;
            AfterRebuild();
            // Allows the question again for a later conflict. Keeping the edits leaves the flag
            // set, so that Periodic does not ask again about once a second.
            m_bConflictAsked = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Keep my edits")) {
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    // Stands last because the blocks above can raise this flag, and their error then shows in the
    // same frame.
    if (m_bShowOpenError) {
        ImGui::OpenPopup("Problem");
        m_bShowOpenError = false;
    }
    if (ImGui::BeginPopupModal("Problem", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        // Printed through "%s", so a percent sign in a path or message is not taken for a format.
        ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s", m_openError.c_str());
        if (ImGui::Button("OK") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

// Paints one frame: the beat first, then the demo, the interface laid out over it, and last the
// drawing by OpenGL. The time of each stage is taken on the way for PrintStats.
void EditorApp::DrawFrame(bool& quit)
{
    const double frameStart = Seconds();
    m_transport.SetDemo(&m_doc.Demo());
    // Update moves the transport on and returns its beat. Setting it before the rendering makes
    // the preview and the panels show the same moment.
    m_doc.SetBeat(m_transport.Update());
    m_record.BeforeRender(m_ctx);
    // The demo and the interface's layout run on this thread alone; the
    // software OpenGL driver draws with threads of its own, so its share is
    // taken from the whole process.
    double demoCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double demoSeconds = m_pPreview->Render(m_ctx);
    double uiStart = Seconds();
    double uiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    // demoCpu held the reading before the rendering and now becomes the difference: readings of
    // 2.000 and 2.004 s give 4 ms.
    demoCpu = uiCpu - demoCpu;
    m_window.BeginFrame();
    DrawMenu(quit);
    DrawPanels();
    m_record.DrawWindow(m_ctx);
    m_record.AfterPanels(m_ctx);
    DrawModals(quit);
    // A change left open by a control that went away ends here.
    if (m_ctx.openChanges > 0 && !ImGui::IsAnyItemActive() && !ImGui::IsMouseDown(0) && !m_doc.IsDragging())
        while (m_ctx.openChanges > 0)
            m_ctx.End();
    m_sync.AfterFrame(m_ctx);
    UiProbe::Rect("window", 0, 0, ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
    // Frames painted so far: a script waits for them after each input.
    UiProbe::Rect("frame", static_cast<float>(++m_framesPainted), 0, 0, 0);
    UiProbe::EndFrame();
    uiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - uiCpu;
    double glStart = Seconds(), glCpu = CpuSeconds();
    m_window.EndFrame();
    double glSeconds = Seconds() - glStart;
    glCpu = CpuSeconds() - glCpu;
    // Adds the process-wide OpenGL share to this thread's layout time. With 3 ms of layout and 5
    // ms of OpenGL, uiCpu is 8 ms, and the subtraction for m_longestUiCpu below brings back the 3.
    uiCpu += glCpu;
    UpdateTitle();
    double end = Seconds();
    m_record.FrameShown(end, end - frameStart);
    // The first frames set up the window and the fonts.
    if (m_framesPainted > 2) {
        m_longestFrame = std::max(m_longestFrame, end - frameStart);
        m_longestUi = std::max(m_longestUi, glStart - uiStart);
        m_longestUiCpu = std::max(m_longestUiCpu, uiCpu - glCpu);
    }
    if (m_transport.IsPlaying())
        m_frameRate.Frame(end);
    else
        m_frameRate.Reset();
    // The sums cover frames painted during playback only; PrintStats divides them by m_playFrames.
    if (m_transport.IsPlaying()) {
        ++m_playFrames;
        m_demoSeconds += demoSeconds;
        m_uiSeconds += end - uiStart;
        m_glSeconds += glSeconds;
        m_demoCpu += demoCpu;
        m_uiCpu += uiCpu;
        m_glCpu += glCpu;
    }
}

// Jobs that need no look at each frame. Run calls it once before the loop and then about once a
// second, and compares the status, the error and the problems before and after to decide on a
// repaint.
void EditorApp::Periodic()
{
    PollExport();
    std::string message;
    switch (m_doc.CheckDiskChange(message)) {
    case EditorDocument::DiskChange::Reloaded:
        m_ctx.status = message.empty() ? "reloaded: the file changed on disk" : message;
        AfterRebuild();
        break;
    case EditorDocument::DiskChange::Conflict:
        // Asked once: the flag stays set until the file is loaded from disk.
        if (!m_bConflictAsked) {
            m_bAskDiskConflict = true;
            m_bConflictAsked = true;
        }
        break;
    case EditorDocument::DiskChange::Failed:
        // Shows in the problems panel without raising the modal, which would interrupt the user's
        // work.
        m_openError = message;
        break;
    case EditorDocument::DiskChange::Unchanged:
        break;
    }
    m_doc.WriteRecoveryIfDue(Seconds());
    if (m_statusLine.Stale(m_ctx.status, Seconds()))
        m_ctx.status.clear(); // the loop paints the line again
    // Kept as the user goes along, so a crash costs about a second of scrolling or zooming.
    KeepView();
    m_problems = m_doc.Problems(); // a change on disk repaints
}

// Prints averages per frame of playback, the longest stages, and what the editor cost while
// paused. The parts that had nothing to measure are left out.
void EditorApp::PrintStats()
{
    if (m_playFrames > 0) {
        double n = static_cast<double>(m_playFrames);
        std::printf("omzedit: playing: %ld frames, %.1f fps\n", m_playFrames, m_playWall > 0 ? n / m_playWall : 0.0);
        std::printf("omzedit: per frame, wall clock: demo %.2f ms, interface %.2f ms (OpenGL drawing and "
                    "presenting %.2f ms of it)\n",
                    1e3 * m_demoSeconds / n, 1e3 * m_uiSeconds / n, 1e3 * m_glSeconds / n);
        // The share of a core is the time per frame times 60 frames: 4 ms of processor time give
        // 100 * 60 * 0.004 = 24%.
        std::printf("omzedit: per frame, processor time: demo %.2f ms, interface %.2f ms "
                    "(OpenGL, all its threads, %.2f ms of it); at 60 fps: demo %.1f%%, interface %.1f%% of one core\n",
                    1e3 * m_demoCpu / n, 1e3 * m_uiCpu / n, 1e3 * m_glCpu / n, 100.0 * 60.0 * m_demoCpu / n,
                    100.0 * 60.0 * m_uiCpu / n);
    }
    // Run fills these in only if it started playback itself and it was still playing at the end.
    if (m_playedSeconds >= 0.0)
        std::printf("omzedit: played from beat %.3f to beat %.3f in %.3f s at %.1f BPM\n", m_playedFrom,
                    m_playedTo, m_playedSeconds, m_transport.Bpm());
    std::printf("omzedit: longest frame %.2f ms; the interface's layout (before OpenGL draws it) at most %.2f ms, "
                "%.2f ms of processor time\n",
                1e3 * m_longestFrame, 1e3 * m_longestUi, 1e3 * m_longestUiCpu);
    std::printf("omzedit: %s\n", m_timeline.MusicStats().c_str());
    std::printf("omzedit: %s\n", m_record.Stats().c_str());
    // Half a second of processor time in 100 paused seconds prints as 0.50%.
    if (m_pausedWall > 0.0)
        std::printf("omzedit: paused: %.1f s, %ld frames painted, %.2f%% of one core\n", m_pausedWall,
                    m_pausedFrames, 100.0 * m_pausedCpu / m_pausedWall);
}

// Sets up the window and the document, runs the loop until something asks to quit, then shuts
// down. Returns 1 if the window cannot be opened, else 0.
int EditorApp::Run()
{
    std::string error;
    // --layout: the default tiling, and nothing kept.
    if (!m_options.resetLayout) {
        std::string folder = StateFolder();
        if (!folder.empty())
            m_layoutFile = folder + "/omzedit-layout.txt";
        m_layout.Load(m_layoutFile);
    }
    if (!m_window.Open(m_options.width, m_options.height, error)) {
        std::fprintf(stderr, "omzedit: %s\n", error.c_str());
        return 1;
    }
    m_pPreview = new PreviewPanel();

    // An empty document comes first, so there is one to work with when no path was given or
    // opening it fails.
    m_doc.New();
    if (!m_options.demoPath.empty())
        OpenDocument(m_options.demoPath);
    m_transport.SetDemo(&m_doc.Demo());
    m_ctx.Seek(m_options.beat);
    // The absolute path finds the recovery of the document asked for even when it could not be
    // opened and the editor holds an untitled one.
    std::string wanted = m_options.demoPath.empty() ? std::string() : AbsolutePath(m_options.demoPath);
    // Takes the first match and stops. Without a document on the command line, the recovery of any
    // document matches.
    for (const RecoveryInfo& r : EditorDocument::FindRecoveries())
        if (r.documentPath == m_doc.Path() || wanted.empty() || r.documentPath == wanted) {
            m_recoveries.push_back(r);
            m_bAskRecovery = true;
            break;
        }
    const std::string controllers = m_record.Start(m_options.oscPort);
    // Appended, so that an error from opening the document is not overwritten by the news of the
    // controllers.
    m_ctx.status = m_ctx.status.empty() ? controllers : m_ctx.status + "; " + controllers;
    if (m_options.play)
        m_transport.Play();
    m_playedFrom = m_transport.Beat();
    const double playStarted = Seconds();
    m_sync.Start(m_options, m_ctx);
    Periodic();

    FramePacer pacer(60.0);
    double started = Seconds();
    double lastPeriodic = started;
    int settle = 3; // frames still to paint after an input: Dear ImGui settles
    bool quit = false;
    while (!quit) {
        bool playing = m_transport.IsPlaying();
        // Busy means a frame or an event is due, so the round must not sleep. Otherwise it waits,
        // and an idle editor paints nothing.
        bool busy = playing || m_doc.IsDragging() || m_ctx.openChanges > 0 || settle > 0 || m_events.HasWaiting();
        double waitStart = Seconds(), cpuStart = CpuSeconds();
        SDL_Event event;
        bool any = false;
        if (busy) {
            // Playback and drags run at the pace of 60 frames a second; the few frames that merely
            // settle are not held back.
            if (playing || m_doc.IsDragging())
                pacer.Wait();
            else
                pacer.Restart();
        } else if (WaitForEvent(event, std::min<unsigned>(m_sync.WaitMilliseconds(), m_effects.WaitMilliseconds()))) {
            // The waiting took the event out of SDL's queue; put back, it goes through the same
            // loop as the others.
            m_events.PutBack(event);
        }
        m_events.Begin();
        while (m_events.Next(event)) {
            HandleEvent(event, quit);
            any = true;
        }
        if (any)
            settle = 3;
        // Effects follow the document and their files each time round.
        bool changed = m_effects.Tick(m_ctx);
        // BeforeFrame stands first because || skips its right side once the left is true; the
        // other way round, a change in the effects would keep sync from its turn.
        if (m_sync.BeforeFrame(m_ctx) || changed)
            settle = std::max(settle, 2);
        double now = Seconds();
        bool periodicDue = now - lastPeriodic >= 1.0;
        if (periodicDue) {
            lastPeriodic = now;
            // Status and error are joined to find a change in either with one comparison. The
            // problems are compared by number only.
            std::string before = m_ctx.status + m_openError;
            size_t problemsBefore = m_problems.size();
            Periodic();
            // (A summary of the music wakes the loop when done; this is in case
            // that wake is missed.)
            if (before != m_ctx.status + m_openError || problemsBefore != m_problems.size() || m_bAskDiskConflict ||
                m_timeline.MusicPending())
                settle = std::max(settle, 2);
        }
        // A negative quitAfter sets no limit; 0 leaves the loop in the first round, before a frame
        // is painted.
        if (m_options.quitAfter >= 0.0 && now - started >= m_options.quitAfter) {
            break;
        }
        if (!quit && (settle > 0 || playing || m_doc.IsDragging() || m_ctx.openChanges > 0)) {
            DrawFrame(quit);
            // Counted down per painted frame, so one input while paused gives three frames and
            // then rest.
            if (settle > 0)
                --settle;
            if (!playing)
                ++m_pausedFrames;
        }
        // Picks up a quit that Request noted where no flag was at hand, as from a menu action.
        if (m_bQuitRequested)
            quit = true;
        // Includes the time spent waiting, so the paused processor time is set against all the
        // time that passed. A round counts by whether it began playing.
        double wall = Seconds() - waitStart;
        if (playing)
            m_playWall += wall;
        else {
            m_pausedWall += wall;
            m_pausedCpu += CpuSeconds() - cpuStart;
        }
    }
    // Paints one more frame into the file, without the modals. The loop is over, so a quit from
    // the menu has no effect.
    if (!m_options.screenshot.empty()) {
        bool ignored = false;
        m_window.BeginFrame();
        DrawMenu(ignored);
        DrawPanels();
        m_record.DrawWindow(m_ctx);
        m_window.EndFrame(m_options.screenshot);
    }
    // Only if it is still playing, because after a pause the seconds passed would not match the
    // beats played.
    if (m_options.play && m_transport.IsPlaying()) {
        m_playedTo = m_transport.Update();
        m_playedSeconds = Seconds() - playStarted;
    }
    m_transport.Pause();
    m_sync.Stop();
    // Before Close, while the document still has its path.
    KeepView();
    m_doc.Close();
    if (m_options.stats)
        PrintStats();
    return 0;
}
