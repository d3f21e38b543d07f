#pragma once
// Sprite layer: one picture drawn into the frame, centred on an animated
// point, turned, zoomed and blended with an animated opacity, optionally cut
// out by a mask and rippled by a travelling wave (a 9 x 9 grid of triangle
// pairs). The picture and the mask are image resources or other layers of
// the demo rendered on the fly.
#include <string>

#include "anim/OmzPropString.h"
#include "layers/OmzLayer.h"

class COmzLayerSprite : public COmzLayer {
public:
    explicit COmzLayerSprite(COmzDemo* demo);
    ~COmzLayerSprite() override;

    // Draws in place into out; back is never used. Always returns false.
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;
    void DrawEditMarks(OMZ_Surface* target) override;
    void BeginDrag(float x, float y) override;
    void Drag(float x, float y, unsigned buttons) override;

    // Cells per side of the waved grid.
    static const int kWaveCells = 9;

protected:
    COmzProp<int>* m_pAlpha;
    COmzProp<float>* m_pCenterX;
    COmzProp<float>* m_pCenterY;
    COmzProp<float>* m_pAngle;
    COmzProp<float>* m_pZoom;
    COmzPropBool* m_pBilinear;
    COmzPropBool* m_pWave;
    COmzProp<float>* m_pWaveAmplitude;
    COmzProp<float>* m_pWaveOffset;
    COmzPropString* m_pImageName;
    COmzPropString* m_pMaskName;

private:
    // The picture to draw this frame with one reference for the caller, or
    // null when there is none (or its layer was refused as a cycle).
    OMZ_Surface* AcquireSource();
    // Puts the mask into the source's alpha channel as this frame requires
    // and tells whether the alpha channel is to be used. False when the
    // mask layer was refused as a cycle.
    bool ApplyMask(OMZ_Surface* source, bool& useMask);
    // Renders a layer into picture (w x h, cleared first), giving it back
    // of the same size in case it computes a new image. Returns the surface
    // holding the result, or null when the layer was refused.
    static OMZ_Surface* RenderLayer(COmzLayer* layer, OMZ_Surface*& picture, OMZ_Surface*& back, int w, int h);

    void DrawQuad(OMZ_Surface* out, OMZ_Surface* source, bool useMask, int level);
    void DrawWavedGrid(OMZ_Surface* out, OMZ_Surface* source, bool useMask, int level);

    // "Filename" of the mask image last copied into a source's alpha.
    std::string m_strAppliedMask;
    // Surfaces into which layers named as picture or mask are rendered,
    // kept between frames (null until first needed).
    OMZ_Surface* m_pLayerPicture;
    OMZ_Surface* m_pLayerPictureBack;
    OMZ_Surface* m_pLayerMask;
    OMZ_Surface* m_pLayerMaskBack;
};
