#pragma once
// One of the desktop's file choosers (the portal, zenity or kdialog) run in
// the background, so the editor keeps painting frames while it is open:
// Start() returns at once, Poll() each frame says when it has come back,
// and an optional wake function is called (from another thread) at that
// moment so a sleeping interface loop can look.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

#include "ChooserRules.h"

class DesktopChooser {
public:
    DesktopChooser() = default;
    ~DesktopChooser();
    DesktopChooser(const DesktopChooser&) = delete;
    DesktopChooser& operator=(const DesktopChooser&) = delete;

    void SetWake(std::function<void()> wake) { m_wake = std::move(wake); }
    // program: the path of zenity or kdialog (unused for the portal). False
    // with one line when it cannot start (one already running, the editor's
    // own asked for).
    bool Start(ChooserKind kind, const std::string& program, const ChooserRequest& request, std::string& error);
    bool IsRunning() const { return m_running; }
    // True once when the chooser has come back, with what it gave.
    bool Poll(ChooserOutcome& outcome);
    // Abandons a running chooser: its program is ended, the portal's
    // request closed.
    void Stop();

private:
    void Finish(const ChooserOutcome& outcome);
    ChooserOutcome RunProgram(const std::vector<std::string>& args);

    std::function<void()> m_wake;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    bool m_running = false;
    std::mutex m_mutex;
    ChooserOutcome m_outcome;
};

// Asks the desktop portal over the session bus; blocks until it answers or
// stop is set (looked at every tenth of a second). Fails at once when no
// portal runs on the bus or the editor was built without D-Bus.
ChooserOutcome RunPortalChooser(const ChooserRequest& request, const std::atomic<bool>& stop);
