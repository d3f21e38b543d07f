/*
 * Runs one desktop file chooser at a time on a worker thread: either the portal's D-Bus
 * conversation or a chooser program read through pipes. Start sets the flags and launches the
 * thread, which ends in Finish; that stores the outcome, raises m_done and calls the wake
 * function. The interface thread collects the result with Poll, which also joins the thread and so
 * frees the object for the next Start. m_mutex guards the outcome, m_stop carries the request to
 * end into the worker, and the worker does not touch m_running.
 */
#include "DesktopChooser.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

DesktopChooser::~DesktopChooser() { Stop(); }

bool DesktopChooser::Start(ChooserKind kind, const std::string& program, const ChooserRequest& request,
                           std::string& error)
{
    if (m_running) {
        error = "a file chooser is open already";
        return false;
    }
    if (kind == ChooserKind::Own) {
        error = "the editor's own dialog does not run in the background";
        return false;
    }
    if (m_thread.joinable())
        m_thread.join();
    // Both flags are reset before the thread exists, so a stop or a result left from the last
    // chooser cannot end or answer this one.
    m_stop = false;
    m_done = false;
    m_running = true;
    if (kind == ChooserKind::Portal) {
        m_thread = std::thread([this, request]() { Finish(RunPortalChooser(request, m_stop)); });
    } else {
        const std::vector<std::string> args = ChooserCommand(kind, program, request);
        m_thread = std::thread([this, args]() { Finish(RunProgram(args)); });
    }
    return true;
}

void DesktopChooser::Finish(const ChooserOutcome& outcome)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outcome = outcome;
    }
    // Raised only once the outcome is stored, so a Poll that sees it finds the result complete.
    m_done = true;
    if (m_wake)
        m_wake();
}

bool DesktopChooser::Poll(ChooserOutcome& outcome)
{
    if (!m_running || !m_done)
        return false;
    // m_done is raised before the wake function is called, so this join may wait for that call to
    // return; a wake function that itself waits for Poll would hang here.
    m_thread.join();
    m_running = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    outcome = m_outcome;
    return true;
}

void DesktopChooser::Stop()
{
    // The worker notices the flag by itself, so the join below blocks until it has wound up; the
    // outcome it leaves is not reported by Poll, as m_running is then false.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

// Runs the program with its output and errors read through pipes until it
// ends; ends it when asked to stop.
ChooserOutcome DesktopChooser::RunProgram(const std::vector<std::string>& args)
{
    ChooserOutcome outcome;
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        outcome.reason = std::string("cannot make a pipe: ") + std::strerror(errno);
        for (int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0)
                close(fd);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes are close-on-exec, but the copies made by dup2 are not: the child keeps just its
    // standard output and error.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or the reads below would never see the end of the
    // output.
    close(out[1]);
    close(err[1]);
    // posix_spawn returns its error number, so the reason is made from that and not from errno.
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        outcome.reason = "cannot run " + args[0] + ": " + std::strerror(spawned);
        return outcome;
    }
    std::string output, errors;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int openPipes = 2;
    bool stopped = false;
    while (openPipes > 0) {
        if (m_stop && !stopped) {
            kill(child, SIGTERM);
            stopped = true;
        }
        // The timeout of 100 ms brings the loop round to look at m_stop even while the program
        // prints nothing.
        if (poll(fds, 2, 100) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                std::string& text = i == 0 ? output : errors;
                // A path is short; a chatty program is cut, not followed.
                if (text.size() < 65536)
                    text.append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips an entry with a negative descriptor, so the other pipe can go on
                // alone.
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    // Collects the exit status, without which the ended child would stay behind as a zombie.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped) {
        outcome.state = ChooserOutcome::State::Cancelled;
        return outcome;
    }
    return ChooserProgramOutcome(status, output, errors);
}
