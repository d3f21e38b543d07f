// The JPEG reader on arbitrary files: a corrupt stream fails cleanly, a
// header never makes it allocate far beyond what the file can encode.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return omzfuzz::LoadPicture(data, size, [](OMZ_Surface& s, const char* path) { return s.LoadJPEG(path); });
}
