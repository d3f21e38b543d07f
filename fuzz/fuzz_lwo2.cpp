// The LWO2 loader on arbitrary files, filling a mesh: every index it keeps
// must name a point it read.
#include "FuzzSupport.h"
#include "object3d/Lwo2Loader.h"
#include "object3d/OglObject.h"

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
    OGLObject* mesh = new OGLObject();
    mesh->AddRef();
    {
        LWO2_Loader loader;
        if (loader.LoadLWO(path.c_str(), mesh) == 0) {
            const int32_t points = loader.GetPointCount();
            const int32_t* triangles = loader.GetTriangles();
            for (int32_t i = 0; triangles && i < 3 * loader.GetTriangleCount(); ++i)
                if (triangles[i] < 0 || triangles[i] >= points)
                    __builtin_trap();
        }
    }
    mesh->Release();
    return 0;
}
