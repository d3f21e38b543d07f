// Placeholder bodies: to be replaced by the real operations.
#include "surface/OmzSurface.h"

int OMZ_Surface::GetPixelRGB_BiLinear256(int /*x*/, int /*y*/) { return 0; }
void OMZ_Surface::GetPixelRGB_BiLinear256alpha(PIXEL32& /*out*/, const int& /*x*/, const int& /*y*/, const bool& /*withAlpha*/) const {}
void OMZ_Surface::Mapping(OMZ_Surface* /*texture*/, float /*xA*/, float /*yA*/, float /*xB*/, float /*yB*/, float /*xC*/, float /*yC*/, float /*uA*/, float /*vA*/, float /*uB*/, float /*vB*/, float /*uC*/, float /*vC*/, int /*bilinear*/, bool /*useTextureAlpha*/, int /*level*/) {}
void OMZ_Surface::Mapping(OMZ_Surface* /*texture*/, float /*xA*/, float /*yA*/, float /*xB*/, float /*yB*/, float /*xC*/, float /*yC*/, float /*uA*/, float /*vA*/, float /*uB*/, float /*vB*/, float /*uC*/, float /*vC*/, int /*bilinear*/) {}
void OMZ_Surface::MappingZB(unsigned short* /*zbuffer*/, OMZ_Surface* /*texture*/, float /*xA*/, float /*yA*/, float /*xB*/, float /*yB*/, float /*xC*/, float /*yC*/, float /*uA*/, float /*vA*/, float /*zA*/, float /*uB*/, float /*vB*/, float /*zB*/, float /*uC*/, float /*vC*/, float /*zC*/, int /*bilinear*/) {}
void OMZ_Surface::DrawSprite(OMZ_Surface* /*sprite*/, bool /*useSpriteAlpha*/, float /*x*/, float /*y*/, float /*zoom*/, float /*angle*/, int /*level*/, bool /*bilinear*/) {}
