// The registry of the plain page runtime: no effects of a demo's own.
#include "WebEffectRegistry.h"

const OmzWebEffect kOmzWebEffects[1] = {{nullptr, nullptr}};
const int kOmzWebEffectCount = 0;
