#pragma once
// File > Export release...: the editor has the player make the release
// (omzplay --export DIR DOC), in the background so the editor stays live.
// The release carries the player itself, its libraries and its renderers of
// the screenshot and the video, so the player is the one program that
// knows how to make it; the editor only starts it and reports.
#include <string>
#include <sys/types.h>

class ReleaseExportJob {
public:
    ~ReleaseExportJob();

    // The player beside this program (or in the build tree beside it, or on
    // PATH). False with a one-line reason when it cannot start.
    bool Start(const std::string& releaseDir, const std::string& documentPath, std::string& error);
    bool IsRunning() const { return m_child > 0; }
    enum class State { Idle, Running, Done, Failed };
    // Once finished, message holds the player's last line: what it wrote,
    // or why it failed. Done and Failed are reported once.
    State Poll(std::string& message);

private:
    pid_t m_child = -1;
    std::string m_log;
};

// Where the player is: beside this program, in the build tree's player
// folder next to it, else "omzplay" (looked up on PATH).
std::string FindPlayerProgram();
