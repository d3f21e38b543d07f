// Where --export-web finds the browser build. The player of the project
// knows the folder it was built with; the player a release carries is built
// from this file again without it (it names no folder of the building
// machine), and takes the folder from the environment only.
#include <cstdlib>

#include "WebExport.h"

std::string WebRuntimeDir()
{
    if (const char* dir = std::getenv("OMZ_WEB_RUNTIME_DIR"))
        return dir;
#ifdef OMZ_WEB_RUNTIME_DIR
    return OMZ_WEB_RUNTIME_DIR;
#else
    return std::string();
#endif
}
