/*
 * Runs the player as a child process without making the caller wait, and turns its exit status and
 * last line of output into a result. Start finds the program, sends the child's output to a
 * temporary file and keeps its pid; the caller then calls Poll again and again until it gives an
 * outcome. A positive m_child marks a run in progress, and m_log names the file that Poll reads
 * and removes.
 */
#include "PlayerExportJob.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

std::string FindPlayerProgram()
{
    // The link names the running binary, so the search does not depend on the working directory:
    // from /b/editor/prog it tries /b/editor/omzplay, then /b/player/omzplay.
    std::error_code failure;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (!failure)
        for (const std::filesystem::path& candidate :
             {self.parent_path() / "omzplay", self.parent_path().parent_path() / "player" / "omzplay"})
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
    return "omzplay";
}

PlayerExportJob::~PlayerExportJob()
{
    // An export still running when the editor quits finishes on its own
    // (stopping it would leave half a release).
    if (!m_log.empty())
        unlink(m_log.c_str());
}

bool PlayerExportJob::Start(const std::vector<std::string>& playerArguments, std::string& error)
{
    if (m_child > 0) {
        error = "an export is running already: wait for it to finish";
        return false;
    }
    // mkstemp writes the final name over the X's, so this must be a writable array.
    char log[] = "/tmp/omzedit-export-XXXXXX";
    const int fd = mkstemp(log);
    if (fd < 0) {
        error = std::string("cannot export: no temporary file: ") + std::strerror(errno);
        return false;
    }
    m_log = log;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    posix_spawn_file_actions_addclose(&actions, fd);
    const std::string player = FindPlayerProgram();
    std::vector<std::string> args{player};
    args.insert(args.end(), playerArguments.begin(), playerArguments.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of args, which must stay unchanged until the spawn
    // returns.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    // The error number is the return value here, not errno.
    const int failed = posix_spawnp(&child, player.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child writes through its own copies, so the editor's can go.
    close(fd);
    if (failed != 0) {
        error = "cannot start " + player + " to export: " + std::strerror(failed);
        return false;
    }
    m_child = child;
    return true;
}

PlayerExportJob::State PlayerExportJob::Poll(std::string& message)
{
    if (m_child <= 0)
        return State::Idle;
    int status = 0;
    const pid_t done = waitpid(m_child, &status, WNOHANG);
    if (done == 0)
        return State::Running;
    // The pid has been waited for and must not be used again; clearing it also lets the next Start
    // through.
    m_child = -1;
    std::ifstream file(m_log);
    std::string line, last;
    while (std::getline(file, line))
        if (!line.empty())
            last = line;
    unlink(m_log.c_str());
    m_log.clear();
    const std::string prefix = "omzplay: ";
    message = last.compare(0, prefix.size(), prefix) == 0 ? last.substr(prefix.size()) : last;
    // A child ended by a signal has no exit code and counts as failed.
    const bool ok = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok && message.empty())
        message = "the export failed (the player could not be run)";
    return ok ? State::Done : State::Failed;
}
