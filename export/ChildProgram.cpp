/*
 * Forks, runs the program in the child with both its outputs on one pipe, and reads that pipe to
 * its end before waiting for the exit status. Waiting first could hang, as a child that fills the
 * pipe blocks until someone reads.
 */
#include "ChildProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

ChildResult RunChildProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                            const std::vector<std::string>& unset)
{
    ChildResult result;
    if (argv.empty())
        return result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (child == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        for (const std::string& name : unset)
            unsetenv(name.c_str());
        // putenv keeps the pointer, not a copy; the strings live until execvp replaces the
        // process. Adding comes after removing, so a name in both lists ends up set.
        for (const std::string& entry : extraEnvironment)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; _exit leaves the parent's exit handlers and buffered
        // output alone.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            result.output.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return result;
    result.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127 && result.output.empty());
    // Killed by signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
