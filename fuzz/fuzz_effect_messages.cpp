// The reader of a compiler's messages about an effect file, on any output:
// at most 20 lines of at most 300 characters, each naming a place.
#include <cstdlib>
#include <string>

#include "EffectCompile.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string output(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = ParseCompilerMessages(output, "/tmp/demo/effects/a.cpp", "effects/a.cpp");
    if (lines.size() > 20)
        std::abort();
    for (const std::string& line : lines)
        if (line.size() > 300 + 64 || line.find(':') == std::string::npos)
            std::abort();
    return 0;
}
