#pragma once
// The calls of C library math functions in an effect's source whose last
// bits are the platform's own (sinf, powf, exp, ...), so may differ in the
// browser: one line each, "name:line:column: calls sinf, ... use the
// kernel's OMZ_Sinf ...", at most 50. Comments, string and character
// literals and members (a.sin(...)) are not calls. Any text is read safely.
#include <string>
#include <vector>

std::vector<std::string> BrowserMathCalls(const std::string& source, const std::string& displayName);
