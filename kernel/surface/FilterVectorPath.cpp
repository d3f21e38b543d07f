/*
 * A process-wide flag, initially off, overrides the processor check for every later query.
 */
#include "surface/FilterVectorPath.h"

#include "foundation/OmzCpu.h"

namespace {
bool sForcePlain = false;
}

bool OMZ_FilterUseAvx2() { return !sForcePlain && OMZ_CpuHasAvx2(); }

void OMZ_FilterForcePlain(bool plain) { sForcePlain = plain; }
