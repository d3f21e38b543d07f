// Placeholder bodies: to be replaced by the real operations.
#include "surface/OmzSurface.h"

void OMZ_Surface::PutBob(OMZ_Surface* /*src*/, int /*x*/, int /*y*/) {}
void OMZ_Surface::PutBobByCenter(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/) {}
void OMZ_Surface::PutBobAdd(OMZ_Surface* /*src*/, int /*x*/, int /*y*/) {}
void OMZ_Surface::PutBobAddByCenter(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/) {}
void OMZ_Surface::PutBobMix(OMZ_Surface* /*src*/, int /*x*/, int /*y*/, int /*level*/) {}
void OMZ_Surface::PutBobByCenterMix(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, int /*level*/) {}
void OMZ_Surface::PutBobAddMix(OMZ_Surface* /*src*/, int /*x*/, int /*y*/, int /*level*/) {}
void OMZ_Surface::PutBobAddByCenterMix(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, int /*level*/) {}
void OMZ_Surface::PutBobIncMix(OMZ_Surface* /*src*/, int /*x*/, int /*y*/, int /*level*/) {}
void OMZ_Surface::PutBobIncByCenterMix(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, int /*level*/) {}
void OMZ_Surface::PutBobZoom(OMZ_Surface* /*src*/, int /*sx0*/, int /*sy0*/, int /*sx1*/, int /*sy1*/, int /*dx0*/, int /*dy0*/, int /*dx1*/, int /*dy1*/) {}
void OMZ_Surface::PutBobAddZoom(OMZ_Surface* /*src*/, int /*sx0*/, int /*sy0*/, int /*sx1*/, int /*sy1*/, int /*dx0*/, int /*dy0*/, int /*dx1*/, int /*dy1*/) {}
void OMZ_Surface::PutBobZoomMix(OMZ_Surface* /*src*/, int /*sx0*/, int /*sy0*/, int /*sx1*/, int /*sy1*/, int /*dx0*/, int /*dy0*/, int /*dx1*/, int /*dy1*/, unsigned char /*level*/) {}
void OMZ_Surface::PutBobAddZoomMix(OMZ_Surface* /*src*/, int /*sx0*/, int /*sy0*/, int /*sx1*/, int /*sy1*/, int /*dx0*/, int /*dy0*/, int /*dx1*/, int /*dy1*/, unsigned char /*level*/) {}
void OMZ_Surface::PutBobSubZoomMix(OMZ_Surface* /*src*/, int /*sx0*/, int /*sy0*/, int /*sx1*/, int /*sy1*/, int /*dx0*/, int /*dy0*/, int /*dx1*/, int /*dy1*/, unsigned char /*level*/) {}
void OMZ_Surface::PutBobIncZoomMix(OMZ_Surface* /*src*/, int /*sx0*/, int /*sy0*/, int /*sx1*/, int /*sy1*/, int /*dx0*/, int /*dy0*/, int /*dx1*/, int /*dy1*/, unsigned char /*level*/) {}
void OMZ_Surface::PutBobZoomByCenter(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, float /*zoom*/) {}
void OMZ_Surface::PutBobAddZoomByCenter(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, float /*zoom*/) {}
void OMZ_Surface::PutBobZoomByCenterMix(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, float /*zoom*/, int /*level*/) {}
void OMZ_Surface::PutBobAddZoomByCenterMix(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, float /*zoom*/, int /*level*/) {}
void OMZ_Surface::PutBobSubZoomByCenterMix(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, float /*zoom*/, int /*level*/) {}
void OMZ_Surface::PutBobIncZoomByCenterMix(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/, float /*zoom*/, int /*level*/) {}
void OMZ_Surface::PutBobAlpha(OMZ_Surface* /*src*/, int /*x*/, int /*y*/) {}
void OMZ_Surface::PutBobByCenterAlpha(OMZ_Surface* /*src*/, int /*cx*/, int /*cy*/) {}
