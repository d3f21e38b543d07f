/*
 * Builds an argument list from the environment and spawns it as a separate process.
 * OpenInSourceEditor hands the words from SourceEditorCommand straight to the spawn call, with no
 * shell between, and leaves a detached thread to collect the exit status. True therefore means
 * that the program started, not that it opened the file.
 */
#include "SourceEditorLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

std::vector<std::string> SourceEditorCommand(const std::string& path)
{
    std::vector<std::string> command;
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(variable);
        if (!value)
            continue;
        std::istringstream words(value);
        std::string word;
        while (words >> word)
            command.push_back(word);
        // A variable holding only spaces yields no words, so the next one is tried; "code -w"
        // gives code, -w and then path.
        if (!command.empty())
            break;
    }
    if (command.empty())
        command.push_back("xdg-open");
    command.push_back(path);
    return command;
}

bool OpenInSourceEditor(const std::string& path, std::string& error)
{
    // argv points into these strings, so command must stay alive and unchanged until the spawn
    // returns.
    const std::vector<std::string> command = SourceEditorCommand(path);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: it outlives the editor and gets none of its
    // terminal's signals.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // The error number comes back as the result, not in errno, so strerror is given failed.
    const int failed = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        error = "cannot start the text editor \"" + command[0] + "\" for " + path + ": " + std::strerror(failed) +
                "; set $VISUAL or $EDITOR";
        return false;
    }
    // Reaped whenever it ends, without waiting for it here.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
