/*
 * Picks a base folder from the environment; an empty or relative variable counts as unset.
 */
#include "UserFolder.h"

#include <cstdlib>

std::string UserFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/" + fallback;
}
