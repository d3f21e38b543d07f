// The browser export's reader of effect sources, on any text: at most 50
// notes, each naming a place in the source and a known function.
#include <cstdlib>
#include <string>

#include "BrowserMathCalls.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> notes = BrowserMathCalls(source, "effects/a.cpp");
    if (notes.size() > 50)
        std::abort();
    for (const std::string& note : notes)
        if (note.rfind("effects/a.cpp:", 0) != 0 || note.find(": calls ") == std::string::npos)
            std::abort();
    return 0;
}
