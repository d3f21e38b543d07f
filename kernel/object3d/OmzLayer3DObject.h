#pragma once
// COmzLayer3DObject: draws the mesh of a 3D object resource into the frame
// through the demo's z-buffer. The mesh is centred on its bounding box,
// turned by an animated 3 x 3 matrix, moved by an animated translation,
// projected with a fixed perspective onto the 512 x 256 frame and painted
// with an environment map: each corner samples the picture named by
// "Texture Name" at the point its turned normal gives, so the picture
// reflects off the object as it turns.
//
// In an editing host the left button turns the object, the right moves it
// sideways and the middle button moves it in depth; the result goes back
// into the twelve transform properties.
#include "foundation/Mat3f.h"
#include "layers/OmzLayer.h"

class OGLObject;
struct OGLVertex;

// How camera depths become z-buffer depths for one frame of one object:
// depth = source * scale + offset, where source is the camera-space depth z'
// when fromCameraDepth is set, else the depth relative to the object's
// centre (z' - tz), which keeps full precision for small objects far away.
struct OMZ_DepthMapping {
    bool fromCameraDepth;
    float scale;
    float offset;
};

// One mesh corner on its way to the triangle filler.
struct OMZ_CameraCorner {
    float x, y, z;   // camera space
    float depthRel;  // z - tz: depth relative to the object's centre
    float sx, sy;    // position on the output surface
    float u, v;      // environment map coordinates
    float depth;     // z-buffer depth
};

class COmzLayer3DObject : public COmzLayer {
public:
    explicit COmzLayer3DObject(COmzDemo* demo);

    // Draws into out with the demo's z-buffer; never uses back; returns false.
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;
    void BeginDrag(float x, float y) override;
    void Drag(float x, float y, unsigned buttons) override;

    // The transform the last Draw or Drag built.
    const MAT3f& GetMatrix() const { return m_mat; }
    float GetTx() const { return m_fTx; }
    float GetTy() const { return m_fTy; }
    float GetTz() const { return m_fTz; }

    // ---- The per-corner arithmetic, exposed for the tests ----

    // Perspective of the output surface: (x * 512 / z + 256, y * 512 / z + 128);
    // a point at depth exactly 0 lands on the centre (256, 128).
    static void Project(float x, float y, float z, float& sx, float& sy);
    // Environment map coordinates of a normal turned by m (no translation):
    // u = n'.x * 127 + 127, v = n'.y * 127 + 127.
    static void EnvironmentCoords(const MAT3f& m, float nx, float ny, float nz, float& u, float& v);
    // True when the camera-space triangle P1 P2 P3 faces away (its signed
    // area in x and y, with y growing downwards, is positive).
    static bool IsBackFacing(const OMZ_CameraCorner& p1, const OMZ_CameraCorner& p2, const OMZ_CameraCorner& p3);
    // Chooses the depth mapping for a mesh with bounding box box (min x,
    // max x, min y, max y, min z, max z) turned by m and moved to depth tz.
    // Keeps depth = z' * 32767 / A (A the largest extent) whenever every
    // depth the box can reach fits the z-buffer; otherwise spreads the box's
    // depth range in front of the eye over 2 .. 32766. Returns false when
    // no part of the box can lie in front of the eye or the values are not
    // finite, in which case nothing is to be drawn.
    static bool ChooseDepthMapping(const float* box, const MAT3f& m, float tz, OMZ_DepthMapping& mapping);

private:
    // Rebuilds the current transform from the property values: each matrix
    // row normalised when longer than 0.1, then the whole matrix made an
    // exact rotation; the translation as it stands.
    void BuildTransform();
    // Writes the current transform back into the twelve properties.
    void StoreTransform();
    // The mesh named by "Object Name", or null.
    OGLObject* FindMesh() const;
    // Camera-space position of one corner: M (p - centre) + (tx, ty, tz).
    void CornerToCamera(const OGLVertex& vertex, const float* centre, OMZ_CameraCorner& corner) const;

    COmzProp<int>* m_pAlpha;
    COmzProp<float>* m_pZoom;
    COmzPropBool* m_pBilinear;
    COmzPropString* m_pObjectName;
    COmzPropString* m_pTextureName;
    COmzProp<float>* m_pMatrix[3][3];
    COmzProp<float>* m_pTx;
    COmzProp<float>* m_pTy;
    COmzProp<float>* m_pTz;

    float m_fLastX;
    float m_fLastY;
    MAT3f m_mat;
    float m_fTx;
    float m_fTy;
    float m_fTz;
};
