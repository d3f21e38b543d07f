#pragma once
// File > Export release... and Export for the browser...: the editor has
// the player make them (omzplay --export DIR DOC, omzplay --export-web
// FILE.html DOC), in the background so the editor stays live. The release
// carries the player itself, its libraries and its renderers of the
// screenshot and the video, and the page carries the kernel built for the
// browser, which the player knows where to find; so the player is the one
// program that makes them, and the editor only starts it and reports.
#include <string>
#include <sys/types.h>
#include <vector>

class PlayerExportJob {
public:
    ~PlayerExportJob();

    // Runs the player beside this program (or in the build tree beside it,
    // or on PATH) with these arguments. False with a one-line reason when it
    // cannot start.
    bool Start(const std::vector<std::string>& playerArguments, std::string& error);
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
