// The ".rocket" reader on arbitrary text: it refuses with a reason or reads
// a project that writes and reads back to the same project.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "SyncTrackFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SyncProject project;
    std::string error;
    if (!SyncReadRocket(text, project, error)) {
        if (error.empty() || error.find('\n') != std::string::npos || !project.tracks.empty())
            std::abort();
        return 0;
    }
    std::string written;
    if (!SyncWriteRocket(project, written, error))
        std::abort();  // whatever reads is finite and writable
    SyncProject back;
    if (!SyncReadRocket(written, back, error) || back.rows != project.rows || back.bookmarks != project.bookmarks ||
        back.tracks.size() != project.tracks.size())
        std::abort();
    for (size_t t = 0; t < back.tracks.size(); ++t) {
        const SyncTrack& a = project.tracks[t];
        const SyncTrack& b = back.tracks[t];
        if (a.name != b.name || a.keys.size() != b.keys.size())
            std::abort();
        for (size_t k = 0; k < a.keys.size(); ++k)
            if (a.keys[k].row != b.keys[k].row || a.keys[k].interpolation != b.keys[k].interpolation ||
                std::memcmp(&a.keys[k].value, &b.keys[k].value, sizeof(float)) != 0)
                std::abort();
    }
    (void)SyncTrackFileBytes(project.tracks.empty() ? SyncTrack() : project.tracks[0]);
    return 0;
}
