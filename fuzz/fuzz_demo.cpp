// The demo document reader on arbitrary files, then one frame of whatever it
// loaded, with every picture, object and music it names missing.
#include "FuzzSupport.h"
#include "demo/OmzDemo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = omzfuzz::WriteInput(data, size);
    if (path.empty())
        return 0;
    COmzDemo* demo = new COmzDemo();
    demo->AddRef();
    if (demo->Load(path))
        demo->DrawFrame(float(size % 97) * 0.75f);
    demo->Release();
    return 0;
}
