#pragma once
// Exported interface of the OmzKernel library.
#include "foundation/Mat3f.h"
#include "foundation/OmzChrono.h"
#include "foundation/OmzObject.h"
#include "foundation/OmzSniffer.h"
#include "surface/OmzSurface.h"
