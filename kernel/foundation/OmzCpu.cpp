#include "foundation/OmzCpu.h"

#include <cstdlib>

bool OMZ_CpuHasAvx2()
{
    static const bool hasAvx2 = [] {
        if (std::getenv("OMZ_NO_AVX2") != nullptr)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
#else
        return false;
#endif
    }();
    return hasAvx2;
}
