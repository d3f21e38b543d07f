/*
 * Derives the state folder's path from the environment and a fixed-length key from a document's
 * path; neither function creates a folder or touches the disk.
 */
#include "StateFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

std::string EditorStateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/omzkernel";
    // An unset or empty HOME gives /tmp/.local/state/omzkernel.
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.local/state/omzkernel";
}

// FNV-1a.
std::string EditorPathKey(const std::string& path)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits, padded with leading zeros, and the terminator.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}
