/*
 * Plays a demo in an SDL window, with the beat taken from a playback clock. Run opens the window,
 * creates the clock and then loops: input, file checks twice a second, the beat, the end decision,
 * drawing, presenting and pacing. m_clock exists only while Run is playing, and HandleKey,
 * CheckReload and Present rely on it. Reloads and effect changes only set m_bCollectProblems; the
 * loop gathers the problems after the next frame is drawn.
 */
#include "WindowPlayer.h"

#include <sys/resource.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "DemoSession.h"
#include "EffectRoom.h"
#include "FramePacer.h"
#include "OfflineRenderer.h"
#include "PlaybackClock.h"
#include "PlayerEffectWatch.h"
#include "StatusLine.h"
#include "StatusText.h"
#include "demo/OmzDemo.h"
#include "foundation/OmzChrono.h"
#include "surface/OmzSurface.h"

namespace {

const double kWatchSeconds = 0.5;
const float kEndTolerance = 0.001f; // beats
const size_t kProblemLinesShown = 6;

} // namespace

// With endBeat 64, beat 63.9995 counts as the end and 63.99 does not. The negated comparison
// treats zero, negative and NaN ends alike as unknown.
EndAction ActionAtBeat(float beat, float endBeat, bool paused, bool loop)
{
    if (paused || !(endBeat > 0.0f) || beat < endBeat - kEndTolerance)
        return EndAction::None;
    return loop ? EndAction::Restart : EndAction::Quit;
}

// Takes the first frame of the one-beat span that starts at beat. At 138 BPM and 60 fps frames are
// 138 / 3600 = 0.038 beats apart, so the picture shifts by less than that. If no frame falls in
// the span, the beat is used as it is.
float PausedFrameBeat(float beat, double fps, float bpm)
{
    const FrameSpan span = FramesForBeats(beat, beat + 1.0f, fps, bpm);
    return span.Count() > 0 ? FrameBeat(span.first, fps, bpm) : beat;
}

double MillisecondsSinceProcessStart()
{
    // Field 22 of /proc/self/stat: the start in clock ticks since boot.
    std::FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return -1.0;
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    const char* field = std::strrchr(text, ')'); // the name may hold spaces
    unsigned long long start = 0;
    // field + 2 skips the parenthesis and the space and lands on field 3. Nineteen suppressed
    // conversions pass over fields 3 to 21; they do not count in the result, so success is exactly
    // 1.
    if (!field ||
        std::sscanf(field + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &start) != 1)
        return -1.0;
    struct timespec now;
    // The start time is counted from boot with suspended time included, so it must be compared
    // with CLOCK_BOOTTIME; CLOCK_MONOTONIC would fall behind on a machine that has slept.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(start) / ticks) * 1000.0;
}

// The session is held by reference and the effect room by plain pointer, so both must outlive the
// player. m_effects stays null when no room is given, and the loop then skips the effect work.
WindowPlayer::WindowPlayer(DemoSession& session, const WindowPlayerOptions& options)
    : m_session(session), m_options(options), m_bStatus(options.showStatus), m_message(options.message)
{
    if (options.effects)
        m_effects = std::make_unique<PlayerEffectWatch>(session, *options.effects, options.trustEffectEdits);
}

WindowPlayer::~WindowPlayer()
{
    if (m_pWindow)
        SDL_DestroyWindow(m_pWindow);
}

// On failure a window that was already created is left to the destructor.
bool WindowPlayer::Open()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "omzplay: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // The window's framebuffer in plain memory, not through a GL renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const OMZ_Surface* out = m_session.Demo().GetSurfaceOut();
    const std::string title = "omzplay - " + m_session.Path();
    // Full screen takes the desktop as it is (no mode change) and hides the
    // cursor, as a party's machine shows a demo. The window is made the
    // desktop's size from the start: without a window manager to act on the
    // full-screen request it would keep its own.
    int w = out->width * 2, h = out->height * 2;
    SDL_DisplayMode desktop;
    // If the desktop's size cannot be read, the window keeps twice the frame's size, e.g. 640 x
    // 360 for a 320 x 180 frame.
    if (m_options.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        w = desktop.w;
        h = desktop.h;
    }
    // The full-screen request itself follows the first frame (Run): without
    // a window manager SDL waits a tenth of a second for an answer.
    m_pWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                 m_options.fullscreen ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE);
    if (m_options.fullscreen)
        SDL_ShowCursor(SDL_DISABLE);
    // Asking for the window's surface now makes a missing framebuffer an error at opening instead
    // of a window that stays blank.
    if (!m_pWindow || !SDL_GetWindowSurface(m_pWindow)) {
        std::fprintf(stderr, "omzplay: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

int WindowPlayer::Run()
{
    if (!Open())
        return 1;
    const double openAtMs = m_options.stats ? MillisecondsSinceProcessStart() : 0.0;
    m_clock = std::make_unique<PlaybackClock>(m_session);
    PlaybackClock& clock = *m_clock;
    if (m_options.fromBeat > 0.0f)
        clock.Seek(m_options.fromBeat);
    clock.Play();
    const float startBeat = clock.Beat();
    struct rusage start;
    getrusage(RUSAGE_SELF, &start);
    // User plus system time used so far. It is subtracted at the end, so loading the demo and
    // opening the window do not count as the cost of playing.
    m_dCpuAtStart = double(start.ru_utime.tv_sec + start.ru_stime.tv_sec) +
                    double(start.ru_utime.tv_usec + start.ru_stime.tv_usec) / 1e6;

    OMZ_Chrono running, watch, fpsWindow;
    long fpsFrames = 0;
    FramePacer pacer(m_options.fps);
    bool quit = false;
    while (!quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                quit = true;
            else if (event.type == SDL_KEYDOWN)
                HandleKey(event.key, quit);
        }
        // Looking at the files on every frame would be wasted work; a saved change shows up after
        // about half a second.
        if (watch.GetTime() >= kWatchSeconds) {
            watch.Reset();
            CheckReload();
            CheckEffects();
        }
        // New code of an effect swaps in between two frames.
        if (m_effects)
            m_effects->Poll();
        m_beat = clock.Update();
        switch (ActionAtBeat(m_beat, EndBeat(), clock.IsPaused(), m_options.loop)) {
        case EndAction::None:
            break;
        case EndAction::Quit:
            std::fprintf(stderr, "omzplay: the end (beat %.2f)\n", EndBeat());
            // quit is only tested at the top of the loop, so this last frame is still drawn and
            // presented, and a screenshot can show it.
            quit = true;
            break;
        case EndAction::Restart:
            std::fprintf(stderr, "omzplay: the end (beat %.2f): starting again at beat %.2f\n", EndBeat(),
                         m_options.fromBeat);
            clock.Seek(m_options.fromBeat);
            // The beat is read again after the seek; otherwise this pass would still draw the end
            // of the demo.
            m_beat = clock.Beat();
            break;
        }
        // m_beat itself is moved to the frame's beat, so the status line shows the beat that was
        // really drawn. The clock's own position is not touched.
        if (clock.IsPaused())
            m_beat = PausedFrameBeat(m_beat, m_options.fps, m_session.Bpm());
        m_session.Demo().DrawFrame(m_beat);
        // This follows DrawFrame because the resources have loaded by then. Until the first
        // collection m_endBeat is 0, so on the first pass only toBeat can end playing.
        if (m_bCollectProblems) {
            CollectProblems();
            m_bCollectProblems = false;
        }
        Present(*m_session.Demo().GetSurfaceOut());
        // Both first-frame steps test the counter before it is increased below.
        if (m_framesShown == 0 && m_options.stats)
            std::fprintf(stderr,
                         "omzplay: first frame shown %.0f ms after the start (demo loaded at %.0f ms, window open "
                         "at %.0f ms)\n",
                         MillisecondsSinceProcessStart(), m_options.loadedAtMs, openAtMs);
        if (m_framesShown == 0 && m_options.fullscreen) {
            SDL_SetWindowFullscreen(m_pWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
            // The music starts with the demo, whatever that took.
            clock.Seek(m_options.fromBeat);
        }
        ++m_framesShown;
        ++fpsFrames;
        // The rate is averaged over at least a second and divided by the time that really passed:
        // 61 frames in 1.02 s give 59.8.
        if (fpsWindow.GetTime() >= 1.0) {
            m_fps = fpsFrames / fpsWindow.GetTime();
            fpsFrames = 0;
            fpsWindow.Reset();
        }
        // running is never reset, so time spent paused counts too.
        if (m_options.quitAfter >= 0.0 && running.GetTime() >= m_options.quitAfter)
            quit = true;
        // At most 60 frames a second.
        pacer.Wait();
    }
    // The beat where playing stopped, which is not necessarily the demo's end: the user may have
    // quit earlier.
    const float endBeat = clock.Update();
    std::fprintf(stderr, "omzplay: played from beat %.3f to beat %.3f in %.3f s at %.1f BPM\n", startBeat, endBeat,
                 running.GetTime(), m_session.Bpm());
    clock.Pause();
    // What playing cost: frames, rate and the share of one core used.
    const double seconds = running.GetTime();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // 2.5 s of processor time over 10 s of playing prints as 25%. The sum covers all threads, so
    // it can exceed 100%.
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6 - m_dCpuAtStart;
    std::fprintf(stderr, "omzplay: %ld frames shown in %.1f s (%.1f per second), %.0f%% of one core\n",
                 m_framesShown, seconds, seconds > 0 ? m_framesShown / seconds : 0.0,
                 seconds > 0 ? 100.0 * cpu / seconds : 0.0);
    // The picture comes from the window's surface, so it is saved while the window still exists. A
    // failed save turns the exit status into 1.
    const bool shotOk = m_options.screenshot.empty() || SaveScreenshot();
    m_clock.reset();
    return shotOk ? 0 : 1;
}

// Acts on the clock, the window or the status flag only; the loop picks up the new beat at its
// next Update in the same pass.
void WindowPlayer::HandleKey(const SDL_KeyboardEvent& key, bool& quit)
{
    PlaybackClock& clock = *m_clock;
    const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    const float step = shift ? 16.0f : 1.0f;
    switch (key.keysym.sym) {
    case SDLK_ESCAPE:
        quit = true;
        break;
    case SDLK_SPACE:
        if (clock.IsPaused())
            clock.Play();
        else
            clock.Pause();
        break;
    case SDLK_LEFT:
        clock.Seek(clock.Beat() - step);
        break;
    case SDLK_RIGHT: {
        // Not past the end, where playing would stop at once.
        const float end = EndBeat();
        const float target = clock.Beat() + step;
        clock.Seek(end > 0.0f && target > end ? end : target);
        break;
    }
    case SDLK_HOME:
        clock.Seek(m_options.fromBeat);
        break;
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN: {
        // The previous or next marker: the sections of the demo.
        const OMZ_MarkerList& markers = m_session.Demo().GetMarkers();
        const int to = OMZ_MarkerStep(markers, clock.Beat(), key.keysym.sym == SDLK_PAGEUP ? -1 : 1);
        // A negative index means there is no marker to go to, and playing goes on where it is.
        if (to >= 0)
            clock.Seek(markers[static_cast<size_t>(to)].beat);
        break;
    }
    case SDLK_f: {
        // The state is read from the window rather than kept in a member, because Run also
        // switches to full screen after the first frame.
        const bool full = (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(m_pWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
    }
    case SDLK_s:
        m_bStatus = !m_bStatus;
        break;
    default:
        break;
    }
}

void WindowPlayer::CheckReload()
{
    std::string error;
    // Read before the reload, which may reopen the music and lose the position. Restore is needed
    // only in that case; otherwise the clock simply runs on.
    const float beat = m_clock->Beat();
    switch (m_session.ReloadIfChanged(error)) {
    case DemoSession::Reload::Unchanged:
        break;
    case DemoSession::Reload::Reloaded:
        std::fprintf(stderr, "omzplay: reloaded %s at beat %.2f\n", m_session.Path().c_str(), beat);
        m_message.clear();
        if (m_session.MusicReopened())
            m_clock->Restore(beat);
        m_bCollectProblems = true;
        break;
    case DemoSession::Reload::Failed:
        std::fprintf(stderr, "omzplay: %s (still playing the last good version)\n", error.c_str());
        // The problem list is left alone, as it still describes the demo that is playing.
        m_message = error;
        break;
    }
}

// This is the slower half of the effect work, done with the file checks; Poll runs on every frame.
// m_options.effects can be used without a test below because m_effects exists only when it was
// given.
void WindowPlayer::CheckEffects()
{
    if (!m_effects)
        return;
    std::vector<std::string> notes;
    m_effects->Check(notes);
    for (const std::string& note : notes)
        std::fprintf(stderr, "omzplay: %s\n", note.c_str());
    // A build that failed or came through, or code that threw: the list is
    // shown and printed again, once.
    if (!m_options.effects->Busy() && m_effects->ProblemsChanged())
        m_bCollectProblems = true;
}

// The earlier of the demo's end and toBeat. With a demo ending at 60, toBeat 40 gives 40, toBeat
// 80 gives 60 and a negative toBeat gives 60. If the demo's end is unknown, toBeat 40 still gives
// 40.
float WindowPlayer::EndBeat()
{
    const float end = m_endBeat;
    if (m_options.toBeat >= 0.0f && (end <= 0.0f || m_options.toBeat < end))
        return m_options.toBeat;
    return end;
}

// Replaces the list instead of adding to it, so problems that were solved disappear. Those of the
// session come first, then those of the effects.
void WindowPlayer::CollectProblems()
{
    m_endBeat = m_session.EndBeat();
    m_problems = m_session.Problems();
    if (m_options.effects)
        for (const std::string& problem : m_options.effects->Problems(m_session.Demo()))
            m_problems.push_back(problem);
    for (const std::string& problem : m_problems)
        std::fprintf(stderr, "omzplay: %s\n", problem.c_str());
}

void WindowPlayer::DrawProblems(SDL_Surface* target)
{
    // Why the document on disk is not the one playing, until it loads; then
    // what the demo playing lacks.
    int y = 4;
    if (!m_message.empty()) {
        DrawStatusText(target, 4, y, m_message, 2, 0xFF6060);
        // At scale 2 a text band is (5 + 2) * 2 = 14 pixels high, so consecutive lines join into
        // one dark block.
        y += 14;
    }
    for (size_t i = 0; i < m_problems.size() && i < kProblemLinesShown; ++i, y += 14)
        DrawStatusText(target, 4, y, m_problems[i], 2, 0xFFC040);
    // y already stands below the last line drawn. With nine problems, six are listed and this line
    // says "and 3 more problems".
    if (m_problems.size() > kProblemLinesShown)
        DrawStatusText(target, 4, y,
                       "and " + std::to_string(m_problems.size() - kProblemLinesShown) +
                           " more problems (see the terminal)",
                       2, 0xFFC040);
}

void WindowPlayer::Present(const OMZ_Surface& frame)
{
    // Fetched anew for each frame, since SDL invalidates the surface when the window is resized.
    SDL_Surface* target = SDL_GetWindowSurface(m_pWindow);
    if (!target || !frame.pixels)
        return;
    // The alpha byte of a finished frame is not opacity: read as 0x00RRGGBB.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels, frame.width, frame.height, 32,
                                                             frame.width * 4, SDL_PIXELFORMAT_RGB888);
    // source only wraps the frame's pixels without copying them, so freeing it further down leaves
    // the frame intact.
    if (!source)
        return;
    // The bars lie left and right when the view is narrower than the window, otherwise above and
    // below. A view 800 wide at x = 100 in a window 1000 wide leaves bars of 100 pixels at 0 and
    // at 900. If the view fills the window, both bars are empty.
    SDL_Rect view = FitFrame(frame.width, frame.height, target->w, target->h);
    // Only the bars are cleared: a full screen is megabytes a frame.
    const SDL_Rect bars[2] = {view.w < target->w ? SDL_Rect{0, 0, view.x, target->h}
                                                 : SDL_Rect{0, 0, target->w, view.y},
                              view.w < target->w ? SDL_Rect{view.x + view.w, 0, target->w - view.x - view.w, target->h}
                                                 : SDL_Rect{0, view.y + view.h, target->w, target->h - view.y - view.h}};
    // The bars need clearing on each frame because the status line and the problem list can be
    // drawn over them.
    SDL_FillRects(target, bars, 2, SDL_MapRGB(target->format, 0, 0, 0));
    if (view.w > 0 && view.h > 0)
        SDL_BlitScaled(source, nullptr, target, &view);
    SDL_FreeSurface(source);
    // The texts are drawn after the stretched frame, so they lie on top of it and keep the
    // window's own resolution.
    if (m_bStatus) {
        PlayerStatus status;
        status.beat = m_beat;
        status.bpm = m_session.Bpm();
        status.endBeat = EndBeat();
        status.fps = m_fps;
        status.paused = m_clock->IsPaused();
        status.loop = m_options.loop;
        status.section = SectionAt(m_session.Demo().GetMarkers(), m_beat);
        const std::string text = StatusLine(status);
        // A line of 70 characters needs 70 * 4 * 3 + 12 = 852 pixels for scale 3; a narrower
        // window gets scale 2.
        const int scale = target->w >= StatusTextWidth(text, 3) + 12 ? 3 : 2;
        // Seven scaled pixels up from the bottom leave room for the five text rows, the band's
        // lower margin and one scaled pixel of picture below it.
        DrawStatusText(target, 2 * scale, target->h - 7 * scale, text, scale, 0xFFFFFF);
    }
    DrawProblems(target);
    SDL_UpdateWindowSurface(m_pWindow);
}

// Saves the window's surface as Present left it, with bars, status line and problem list, not the
// bare frame.
bool WindowPlayer::SaveScreenshot()
{
    SDL_Surface* target = SDL_GetWindowSurface(m_pWindow);
    if (!target || SDL_SaveBMP(target, m_options.screenshot.c_str()) != 0) {
        std::fprintf(stderr, "omzplay: cannot save %s: %s\n", m_options.screenshot.c_str(), SDL_GetError());
        return false;
    }
    return true;
}
