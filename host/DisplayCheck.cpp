/*
 * Reports a missing display only when all three environment variables are unset or empty; one
 * non-empty value is enough.
 */
#include "DisplayCheck.h"

#include <cstdlib>

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::string MissingDisplayReason()
{
    if (IsSet("SDL_VIDEODRIVER") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"))
        return std::string();
    return "no display: DISPLAY and WAYLAND_DISPLAY are not set";
}
