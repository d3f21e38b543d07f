#pragma once
// OGLObject: a triangle mesh stored as a flat list of corners. Every corner
// carries its normal, texture coordinates and position, so drawing is a single
// pass over one array; a point shared by several triangles is repeated in each.
#include <cstdint>
#include <vector>

#include "foundation/OmzObject.h"

// One triangle corner: eight floats in this order.
struct OGLVertex {
    float nx, ny, nz; // normal of the corner's point
    float u, v;       // texture coordinates (v already flipped to 1 - v)
    float x, y, z;    // position as stored in the file
};
static_assert(sizeof(OGLVertex) == 8 * sizeof(float), "a vertex is eight packed floats");

// Indices into the bounding box array.
enum OGLBoxIndex { OGL_MIN_X, OGL_MAX_X, OGL_MIN_Y, OGL_MAX_Y, OGL_MIN_Z, OGL_MAX_Z };

class OGLObject : public COmzObject {
public:
    OGLObject();
    ~OGLObject() override;

    OGLObject(const OGLObject&) = delete;
    OGLObject& operator=(const OGLObject&) = delete;

    // Replaces the whole mesh with the given triangles. positions and normals
    // hold pointCount entries of three floats; texCoords holds pointCount
    // entries of (u, v) or is null, in which case every corner gets u = v = 0.
    // triangles holds triangleCount entries of three point indices.
    // Returns false and leaves the mesh untouched when the arguments are
    // inconsistent (negative counts, missing arrays, an index outside
    // 0 .. pointCount - 1).
    bool Fill(int32_t pointCount, const float* positions, const float* normals, const float* texCoords,
              int32_t triangleCount, const int32_t* triangles);

    // Always three times the number of triangles.
    int32_t GetVertexCount() const { return m_iNbVertices; }
    // Corner 3t + c is corner c of triangle t; null when the mesh is empty.
    const OGLVertex* GetVertices() const { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    // min x, max x, min y, max y, min z, max z (see OGLBoxIndex). An empty
    // mesh has the largest float as minimum and its negation as maximum.
    const float* GetBoundingBox() const { return m_fBBox; }

private:
    void ResetBoundingBox();

    int32_t m_iNbVertices;
    std::vector<OGLVertex> m_vertices;
    float m_fBBox[6];
};
