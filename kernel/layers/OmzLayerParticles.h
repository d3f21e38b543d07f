#pragma once
// Particles layer: twenty soft yellow dots on fixed 3D Lissajous curves,
// projected with perspective. Their positions are a pure function of the
// animated "Angle", so any frame of the timeline can be drawn on its own.
#include <cstdint>

#include "layers/OmzLayer.h"

class COmzLayerParticles : public COmzLayer {
public:
    static const int kParticleCount = 20;

    explicit COmzLayerParticles(COmzDemo* demo);
    // Blends the dots into out; back is not used. Returns false.
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

    // Where particle i is at a given angle: its screen centre and its size
    // (0..1; 0 draws nothing).
    struct Placement {
        int x, y;
        float size;
    };
    static Placement PlaceParticle(int index, float angle);
    // Blends one dot of the given size centred on (x, y) into target; the
    // parts off the surface are skipped.
    static void DrawDot(OMZ_Surface* target, int x, int y, float size);

private:
    COmzProp<float>* m_pAngle;
};
