/*
 * Expands an indexed triangle list into a flat array with one vertex per triangle corner, so a
 * point shared by several triangles is copied for each. Fill checks its input, builds the new
 * array aside, swaps it in and then recomputes the bounding box from it. Points that no triangle
 * names enter neither the array nor the box.
 */
#include "object3d/OglObject.h"

#include <cfloat>
#include <cstdint>

OGLObject::OGLObject() : m_iNbVertices(0) { ResetBoundingBox(); }

OGLObject::~OGLObject() { m_iNbVertices = 0; }

void OGLObject::ResetBoundingBox()
{
    // Inverted limits let the first vertex set both ends of each axis; a mesh without triangles
    // keeps minimum above maximum.
    m_fBBox[OGL_MIN_X] = m_fBBox[OGL_MIN_Y] = m_fBBox[OGL_MIN_Z] = FLT_MAX;
    m_fBBox[OGL_MAX_X] = m_fBBox[OGL_MAX_Y] = m_fBBox[OGL_MAX_Z] = -FLT_MAX;
}

bool OGLObject::Fill(int32_t pointCount, const float* positions, const float* normals, const float* texCoords,
                     int32_t triangleCount, const int32_t* triangles)
{
    // The upper limit keeps three corners per triangle within the int32_t vertex count.
    if (pointCount < 0 || triangleCount < 0 || triangleCount > INT32_MAX / 3)
        return false;
    // Zero triangles pass even with null arrays, and the fill then empties the mesh.
    if (triangleCount > 0 && (!positions || !normals || !triangles))
        return false;
    // Validate every index before touching the mesh, so a refused fill
    // leaves the previous content intact.
    const size_t cornerCount = size_t(triangleCount) * 3;
    for (size_t i = 0; i < cornerCount; ++i)
        if (triangles[i] < 0 || triangles[i] >= pointCount)
            return false;

    std::vector<OGLVertex> vertices(cornerCount);
    for (size_t i = 0; i < cornerCount; ++i) {
        const size_t p = size_t(triangles[i]);
        OGLVertex& out = vertices[i];
        out.nx = normals[3 * p];
        out.ny = normals[3 * p + 1];
        out.nz = normals[3 * p + 2];
        if (texCoords) {
            out.u = texCoords[2 * p];
            // V is flipped: 0.25 becomes 0.75.
            out.v = 1.0f - texCoords[2 * p + 1];
        } else {
            out.u = 0.0f;
            out.v = 0.0f;
        }
        out.x = positions[3 * p];
        out.y = positions[3 * p + 1];
        out.z = positions[3 * p + 2];
    }

    m_vertices.swap(vertices);
    m_iNbVertices = int32_t(cornerCount);
    ResetBoundingBox();
    for (const OGLVertex& v : m_vertices) {
        if (v.x < m_fBBox[OGL_MIN_X]) m_fBBox[OGL_MIN_X] = v.x;
        if (v.x > m_fBBox[OGL_MAX_X]) m_fBBox[OGL_MAX_X] = v.x;
        if (v.y < m_fBBox[OGL_MIN_Y]) m_fBBox[OGL_MIN_Y] = v.y;
        if (v.y > m_fBBox[OGL_MAX_Y]) m_fBBox[OGL_MAX_Y] = v.y;
        if (v.z < m_fBBox[OGL_MIN_Z]) m_fBBox[OGL_MIN_Z] = v.z;
        if (v.z > m_fBBox[OGL_MAX_Z]) m_fBBox[OGL_MAX_Z] = v.z;
    }
    return true;
}
