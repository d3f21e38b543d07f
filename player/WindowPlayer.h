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
//
// Playing ends as a demo does: at the end of the music (or, without music,
// at the demo's last key) the player quits, or with loop starts again.
// Problems of the document (load warnings, missing pictures, meshes or
// music) are listed at the top of the window and once on standard error.
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "FrameFit.h"

class DemoSession;
class EffectRoom;
class PlaybackClock;
class PlayerEffectWatch;
class OMZ_Surface;

struct WindowPlayerOptions {
    double quitAfter = -1.0; // seconds, negative: run until closed
    std::string screenshot;  // BMP of the window saved when quitting
    bool showStatus = true;
    std::string message;    // shown from the start (a document that failed to load)
    double fps = 60.0;      // frames shown a second, at most
    bool loop = false;      // start again at the end instead of quitting
    float fromBeat = 0.0f;  // where playing starts (and starts again)
    float toBeat = -1.0f;   // where it ends; negative: the end of the demo
    bool fullscreen = false; // the whole desktop at its resolution, no cursor
    bool stats = false;      // say how long after the process started the first frame showed
    double loadedAtMs = -1.0; // when the demo had loaded, for stats
    EffectRoom* effects = nullptr; // the demo's effects, watched as its pictures are (null: none)
    bool trustEffectEdits = false; // edited effect files may run as they are saved
};

// Milliseconds since this process started (to a hundredth of a second: the
// system counts in clock ticks), or a negative value when unknown.
double MillisecondsSinceProcessStart();

// What the player does at a beat: go on, quit, or start again. Playing
// reaches the end at endBeat (within a thousandth of a beat: the music
// reports its end through a conversion from bytes); endBeat 0 means the end
// is unknown, and a paused player stays where it is.
enum class EndAction { None, Quit, Restart };
EndAction ActionAtBeat(float beat, float endBeat, bool paused, bool loop);

// The beat a paused window draws for beat: that of the frame a render at
// fps writes for it (the first frame at or after it), so that both show the
// same picture. It matters on keys: at exactly a key's beat a held value is
// still the previous key's, from just after it the key's own.
float PausedFrameBeat(float beat, double fps, float bpm);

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
    void CheckEffects();
    // After a load: the demo's end, and its problems (shown and printed).
    void CollectProblems();
    void DrawProblems(SDL_Surface* target);
    float EndBeat();
    bool SaveScreenshot();

    DemoSession& m_session;
    std::unique_ptr<PlaybackClock> m_clock;
    WindowPlayerOptions m_options;
    SDL_Window* m_pWindow = nullptr;
    bool m_bStatus;
    long m_framesShown = 0;
    double m_fps = 0.0;
    std::string m_message; // the last reload failure, shown until the next good load
    std::vector<std::string> m_problems; // of the demo playing: warnings, missing media
    float m_beat = 0.0f;
    float m_endBeat = 0.0f; // of the demo playing, 0: unknown
    bool m_bCollectProblems = true; // after a load, once its resources have loaded
    double m_dCpuAtStart = 0.0; // processor seconds used before playing
    std::unique_ptr<PlayerEffectWatch> m_effects;
};
