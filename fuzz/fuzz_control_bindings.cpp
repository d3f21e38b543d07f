// The controls file reader on arbitrary text: what it accepts, written and
// read again, gives the same bindings and the same text.
#include <cmath>
#include <cstdlib>
#include <string>

#include "ControlBindings.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ControlBinding> bindings;
    std::string error;
    if (!ReadControlBindings(text, "f", bindings, error)) {
        if (!bindings.empty() || error.empty())
            std::abort();
        return 0;
    }
    if (bindings.size() > kMaxBindings)
        std::abort();
    for (const ControlBinding& b : bindings)
        if (b.control.empty() || b.propId < 0 || !std::isfinite(b.minimum) || !std::isfinite(b.maximum))
            std::abort();
    const std::string written = WriteControlBindings(bindings);
    std::vector<ControlBinding> again;
    if (!ReadControlBindings(written, "f", again, error) || !(again == bindings) ||
        WriteControlBindings(again) != written)
        std::abort();
    return 0;
}
