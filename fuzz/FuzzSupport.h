#pragma once
// Shared by the fuzz targets: a quiet, isolated process and a scratch file
// holding the current input for the readers that take a path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/OmzSniffer.h"
#include "surface/OmzSurface.h"

namespace omzfuzz {

inline void IgnoreReport(const char*, const char*) {}

// No trace file, no error lines on stderr, no audio or video device, and a
// working directory of its own where no media exists: every relative name a
// document gives is missing.
inline void SetUpProcess()
{
    setenv("OMZ_SNIFFER", "", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    OMZ_Sniffer::Open("");
    OMZ_SetErrorReporter(&IgnoreReport);
    // The demo reader prints one line per rejected file on stdout.
    if (!std::freopen("/dev/null", "w", stdout))
        std::perror("stdout");
    char dir[] = "/tmp/omz-fuzz-XXXXXX";
    if (mkdtemp(dir) && chdir(dir) == 0)
        std::atexit([] {
            char here[4096];
            if (getcwd(here, sizeof here) && std::string(here).rfind("/tmp/omz-fuzz-", 0) == 0) {
                std::remove((std::string(here) + "/input").c_str());
                rmdir(here);
            }
        });
}

// Writes the input to the process's scratch file and returns its path, or
// an empty string when it cannot be written.
inline std::string WriteInput(const uint8_t* data, size_t size)
{
    const std::string path = "input";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    const bool ok = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok)
        return std::string();
    return path;
}

// The picture readers' target: writes the input to the scratch file, has
// load(surface, path) read it, and reads every pixel of what loaded so that
// a short allocation shows up here.
template <class Load>
int LoadPicture(const uint8_t* data, size_t size, Load load)
{
    const std::string path = WriteInput(data, size);
    if (path.empty())
        return 0;
    OMZ_Surface surface;
    if (load(surface, path.c_str()) == 0 && surface.PixelCount() > 0) {
        uint32_t sum = 0;
        for (int i = 0; i < surface.PixelCount(); ++i)
            sum += surface.pixels[i];
        volatile uint32_t sink = sum;
        (void)sink;
    }
    return 0;
}

} // namespace omzfuzz
