// The PNG reader on arbitrary files, through the loader that picks it by the
// signature: a corrupt stream fails cleanly, a header never makes it
// allocate far beyond what the file can encode.
#include "FuzzSupport.h"
#include "surface/OmzSurface.h"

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
    OMZ_Surface surface;
    if (surface.LoadFile(path.c_str()) == 0 && surface.PixelCount() > 0) {
        uint32_t sum = 0;
        for (int i = 0; i < surface.PixelCount(); ++i)
            sum += surface.pixels[i];
        volatile uint32_t sink = sum;
        (void)sink;
    }
    return 0;
}
