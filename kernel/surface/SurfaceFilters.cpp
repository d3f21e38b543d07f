// Placeholder bodies: to be replaced by the real operations.
#include "surface/OmzSurface.h"

void OMZ_Surface::RadialBlur(int /*cx*/, int /*cy*/, float /*level*/) {}
void OMZ_Surface::Max(OMZ_Surface* /*src*/, int /*rx*/, int /*ry*/) {}
void OMZ_Surface::Min(OMZ_Surface* /*src*/, int /*rx*/, int /*ry*/) {}
void OMZ_Surface::Dispersion(OMZ_Surface* /*src*/, OMZ_Surface* /*map*/, float /*level*/) {}
void OMZ_Surface::Dispersion2(OMZ_Surface* /*src*/, OMZ_Surface* /*map*/, float /*unused*/) {}
void OMZ_Surface::Parasitize(float /*level*/) {}
void OMZ_Surface::PutBobBlur(OMZ_Surface* /*src*/, int /*unused1*/, int /*unused2*/, float /*angle*/, float /*frequency*/) {}
void OMZ_Surface::Fade(OMZ_Surface* /*a*/, OMZ_Surface* /*b*/, float /*t*/) {}
void OMZ_Surface::LineSub(float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, uint32_t /*colour*/) {}
void OMZ_Surface::LineAntialias(float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, int /*intensity*/) {}
