#pragma once
// Rotozoom TV layer: the frame seen rotated and zoomed through a television
// tube. Every source pixel becomes red, green and blue phosphor stripes,
// odd source rows are shifted by half a pixel like a shadow mask, and the
// lower third of each source row fades into the next like a scan line. The
// source is mirrored about 0 and tiled over the whole target, which is built
// in the back surface.
#include <cstdint>
#include <vector>

#include "layers/OmzLayer.h"

class COmzLayerRotozoomTV : public COmzLayer {
public:
    explicit COmzLayerRotozoomTV(COmzDemo* demo);
    // Renders out into back and returns true; false and nothing drawn
    // without a back surface, with back being out, or with an empty out.
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;
    void DrawEditMarks(OMZ_Surface* target) override;
    void BeginDrag(float x, float y) override;
    void Drag(float x, float y, unsigned buttons) override;

    // Fills every pixel of target with the TV view of source through the
    // affine frame (p0, p1, p2): 256 target pixels cover p0 -> p1 along a
    // row and p0 -> p2 down a column. Nothing happens when either surface is
    // empty or they are the same surface.
    static void Render(const OMZ_Surface* source, OMZ_Surface* target, float p0x, float p0y, float p1x, float p1y,
                       float p2x, float p2y);

    // Mirror-and-tile tables of a source size: for every whole source
    // coordinate c a 16.16 position can hold (-32769 .. 32768), |c| modulo
    // the width (column) and the height (row). Rebuilt when the size changes.
    struct TileTables {
        int width = 0, height = 0;
        std::vector<uint16_t> column, row;
        void Prepare(int sourceWidth, int sourceHeight);
    };
    // The same, reusing tables kept by the caller.
    static void Render(const OMZ_Surface* source, OMZ_Surface* target, float p0x, float p0y, float p1x, float p1y,
                       float p2x, float p2y, TileTables& tables);

private:
    TileTables m_Tables;
    COmzProp<float>* m_pCenterX;
    COmzProp<float>* m_pCenterY;
    COmzProp<float>* m_pAngle;
    COmzProp<float>* m_pRadius;
};
