// Where effects find the kernel's headers. The programs of the project know
// the source tree they were built from; the player a release carries is
// built from this file again without it (it names no folder of the building
// machine) and so has no headers to compile against.
#include "EffectRoom.h"

std::string EffectKernelIncludeDir()
{
#ifdef OMZ_EFFECT_INCLUDE_DIR
    return OMZ_EFFECT_INCLUDE_DIR;
#else
    return std::string();
#endif
}
