#pragma once
// Where the bundled demo is: demo/demo.xml beside the program (the build
// copies it there), else the source tree the program was built from.
#include <string>

// argv0 is the program's own path as started; the program's real location
// is taken from /proc first. Empty when no copy is found.
std::string FindBundledDemo(const char* argv0);
