// The BMP reader on arbitrary files: it must refuse or load, never read or
// allocate beyond what the file holds.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return omzfuzz::LoadPicture(data, size, [](OMZ_Surface& s, const char* path) { return s.LoadBMP(path); });
}
