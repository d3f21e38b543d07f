#pragma once
// A folder of the user's own, after the XDG rules: $variable when it holds
// an absolute path, else $HOME/fallback (/tmp/fallback without a home).
#include <string>

std::string UserFolder(const char* variable, const char* fallback);
