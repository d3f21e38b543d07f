#pragma once
// Plays a demo in a resizable SDL window in time with its music: every
// displayed frame reads the beat from the music, draws the demo at that beat
// and stretches the frame (nearest pixel, aspect kept) straight into the
// window's own framebuffer; no GPU path is involved.
//
// Keys: Space pause/resume, Left/Right one beat back/forward (with Shift
// sixteen), Home restart, F full screen, S status line, Escape quit. The
// document and the files it names are watched and reloaded at the same beat
// when they change.
#include <memory>
#include <string>

#include <SDL.h>

class DemoSession;
class PlaybackClock;
class OMZ_Surface;

struct WindowPlayerOptions {
    double quitAfter = -1.0; // seconds, negative: run until closed
    std::string screenshot;  // BMP of the window saved when quitting
    bool showStatus = true;
    std::string message;    // shown from the start (a document that failed to load)
};

// Where a frame of frameW x frameH goes in a window of windowW x windowH:
// as large as fits with the frame's aspect, centred.
SDL_Rect FitFrame(int frameW, int frameH, int windowW, int windowH);

class WindowPlayer {
public:
    WindowPlayer(DemoSession& session, const WindowPlayerOptions& options);
    ~WindowPlayer();
    WindowPlayer(const WindowPlayer&) = delete;
    WindowPlayer& operator=(const WindowPlayer&) = delete;

    // Opens the window and plays until Escape, closing the window or
    // quitAfter. Returns the process exit status (0, or 1 when the window
    // cannot be opened).
    int Run();
    // Frames shown so far.
    long FramesShown() const { return m_framesShown; }

private:
    bool Open();
    void HandleKey(const SDL_KeyboardEvent& key, bool& quit);
    void Present(const OMZ_Surface& frame);
    void CheckReload();
    void ReportMedia();
    bool SaveScreenshot();

    DemoSession& m_session;
    std::unique_ptr<PlaybackClock> m_clock;
    WindowPlayerOptions m_options;
    SDL_Window* m_pWindow = nullptr;
    bool m_bStatus;
    long m_framesShown = 0;
    double m_fps = 0.0;
    std::string m_message; // the last reload failure, shown until the next good load
    float m_beat = 0.0f;
    bool m_bReportMedia = true;
    double m_dCpuAtStart = 0.0; // processor seconds used before playing
};
