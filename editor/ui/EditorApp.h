#pragma once
// The editor program: one window, one document, the panels, the menus and
// the keys, the questions asked in modals (unsaved changes, recovery after a
// crash, a file changed on disk), and the main loop, which paints only on
// input or change while paused and at 60 frames per second while playing.
#include <memory>
#include <string>
#include <vector>

#include "EditorContext.h"
#include "EditorDocument.h"
#include "EditorOptions.h"
#include "EditorWindow.h"
#include "EffectTools.h"
#include "EventBatch.h"
#include "FileDialog.h"
#include "FrameRate.h"
#include "PropertiesPanel.h"
#include "ObjectsPanel.h"
#include "PanelLayout.h"
#include "PreviewPanel.h"
#include "StatusLine.h"
#include "SyncTools.h"
#include "TimelinePanel.h"
#include "PlaybackClock.h"
#include "PlayerExportJob.h"
#include "RecentDocuments.h"
#include "RecordTools.h"
#include "ReleaseShotDialog.h"
#include "TransportPanel.h"
#include "ViewState.h"

union SDL_Event;

class EditorApp {
public:
    explicit EditorApp(const EditorOptions& options);
    ~EditorApp();
    EditorApp(const EditorApp&) = delete;
    EditorApp& operator=(const EditorApp&) = delete;

    // Opens the window and runs until the user quits. Returns the exit
    // status.
    int Run();

private:
    enum class Pending { None, New, Open, OpenRecent, Quit };
    enum Purpose { kOpenDocument = 10, kSaveDocument = 11, kExportRelease = 12, kExportWebPage = 13 };

    void OpenDocument(const std::string& path);
    // Puts the document first in File > Open recent.
    void NoteRecent();
    void HandleEvent(const SDL_Event& event, bool& quit);
    // True when the key was one of the editor's (taken from the widgets).
    bool HandleKey(const SDL_Event& event, bool& quit);
    void DrawFrame(bool& quit);
    void DrawMenu(bool& quit);
    void DrawPanels();
    void DrawProblems();
    void DrawModals(bool& quit);
    void SaveLayout();
    void Periodic();
    void Request(Pending action);
    void Continue(Pending action, bool& quit);
    bool SaveNow();
    void StartSaveAs();
    bool SavedForExport(const char* what);
    void StartExportRelease();
    void StartExportWebPage();
    void PollExport();
    void Undo();
    void Redo();
    void AfterRebuild();
    void UpdateTitle();
    void PrintStats();
    // The loop range and the timeline's zoom and scroll of the document:
    // kept when changed, restored when it is opened.
    void KeepView();
    void RestoreView();

    EditorOptions m_options;
    EditorDocument m_doc;
    PlaybackClock m_transport;
    FileDialog m_fileDialog;
    PlayerExportJob m_export;
    ReleaseShotDialog m_releaseShot; // after the release's folder is chosen
    EditorContext m_ctx;
    EditorWindow m_window;
    EventBatch m_events; // input a frame at a time
    PreviewPanel* m_pPreview = nullptr; // needs the GL context: made after the window
    ObjectsPanel m_objects;
    PropertiesPanel m_properties;
    TimelinePanel m_timeline;
    TransportPanel m_transportPanel;
    SyncTools m_sync; // demos of other engines
    EffectTools m_effects;
    RecordTools m_record; // record mode and the controllers
    PanelLayout m_layout;
    std::string m_layoutFile; // empty: the layout is not kept

    Pending m_pending = Pending::None;
    std::string m_pendingPath; // the document Pending::OpenRecent opens
    RecentDocuments m_recent{RecentDocuments::DefaultFile()};
    bool m_bAskUnsaved = false;
    bool m_bQuitRequested = false;
    std::string m_openError;      // the last document that did not load
    bool m_bShowOpenError = false;
    std::vector<RecoveryInfo> m_recoveries;
    bool m_bAskRecovery = false;
    bool m_bAskDiskConflict = false;
    bool m_bConflictAsked = false;
    std::vector<std::string> m_problems;
    std::string m_exportError; // the last export's failure, until one succeeds
    StatusLine m_statusLine;   // when the status text goes stale
    FrameRate m_frameRate;     // while playing
    std::string m_title;
    ViewState m_view;       // as last kept or restored
    std::string m_viewPath; // for this document
    long m_framesPainted = 0;

    // Measurements for --stats: seconds spent while playing.
    long m_playFrames = 0;
    double m_demoSeconds = 0.0;
    double m_uiSeconds = 0.0;
    double m_glSeconds = 0.0;
    double m_demoCpu = 0.0;
    double m_uiCpu = 0.0;
    double m_glCpu = 0.0;
    double m_playWall = 0.0;
    double m_pausedWall = 0.0;
    double m_pausedCpu = 0.0;
    // The longest frame painted, and the longest layout of the interface
    // (the panels, before OpenGL draws them).
    double m_longestFrame = 0.0;
    double m_longestUi = 0.0;
    double m_longestUiCpu = 0.0;
    long m_pausedFrames = 0;
    // With --play: the beats played against the seconds they took.
    float m_playedFrom = 0.0f, m_playedTo = 0.0f;
    double m_playedSeconds = -1.0;
};
