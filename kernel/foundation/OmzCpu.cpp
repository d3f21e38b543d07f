/*
 * Combines a processor test, made once, with a switch that can change at run time.
 */
#include "foundation/OmzCpu.h"

#include <cstdlib>

namespace {

bool DetectAvx2()
{
    if (std::getenv("OMZ_NO_AVX2") != nullptr)
        return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool sAvx2Allowed = true;

} // namespace

bool OMZ_CpuHasAvx2()
{
    // Initialised on the first call, so setting OMZ_NO_AVX2 later has no effect.
    static const bool present = DetectAvx2();
    return present && sAvx2Allowed;
}

void OMZ_CpuAllowAvx2(bool allow) { sAvx2Allowed = allow; }
