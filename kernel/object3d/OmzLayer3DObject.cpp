#include "object3d/OmzLayer3DObject.h"

#include <cmath>

#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "object3d/OglObject.h"
#include "object3d/OmzResObject3D.h"
#include "resources/OmzResPicture.h"
#include "surface/OmzSurface.h"

namespace {

// Camera depth of the object's centre before any edit, in mesh units.
const float kDefaultDistance = 3.0f;
// Depths the z-buffer filler can draw are 1 .. 32767.
const float kDepthMax = 32767.0f;
// Spread used when the camera depth itself does not fit: one unit of
// margin at each end absorbs float rounding of the corners.
const float kSpreadLow = 2.0f;
const float kSpreadHigh = 32766.0f;
// A matrix row shorter than this is left as it is rather than blown up.
const float kMinRowLength = 0.1f;
// Mouse sensitivity: radians per pixel when turning, and the fraction of
// the object's size per pixel when moving.
const float kTurnPerPixel = 0.01f;
const float kMovePerPixel = 0.003f;

const OMZ_PROP_ID kMatrixIds[3][3] = {
    {PROP_VXX, PROP_VXY, PROP_VXZ},
    {PROP_VYX, PROP_VYY, PROP_VYZ},
    {PROP_VZX, PROP_VZY, PROP_VZZ},
};

// Largest side of a bounding box (min x, max x, min y, max y, min z, max z).
float LargestExtent(const float* box)
{
    const float ex = box[OGL_MAX_X] - box[OGL_MIN_X];
    const float ey = box[OGL_MAX_Y] - box[OGL_MIN_Y];
    const float ez = box[OGL_MAX_Z] - box[OGL_MIN_Z];
    float a = ex;
    if (ey > a)
        a = ey;
    if (ez > a)
        a = ez;
    return a;
}

void NormaliseRow(float* row)
{
    const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    if (length > kMinRowLength) {
        row[0] /= length;
        row[1] /= length;
        row[2] /= length;
    }
}

} // namespace

COmzLayer3DObject::COmzLayer3DObject(COmzDemo* demo)
    : COmzLayer(demo), m_fLastX(0.0f), m_fLastY(0.0f), m_fTx(0.0f), m_fTy(0.0f), m_fTz(kDefaultDistance)
{
    m_pAlpha = CreateInt(PROP_ALPHA, 255);
    m_pZoom = CreateFloat(PROP_ZOOM, 1.0f, 1.0f, 8.0f);
    m_pBilinear = CreateBool(PROP_BILINEAR, true);
    m_pBilinear->SetAnimable(false);
    m_pObjectName = CreateString(PROP_OBJECT_NAME, "");
    m_pObjectName->SetAnimable(false);
    m_pObjectName->SetInterpolate(false);
    m_pTextureName = CreateString(PROP_TEXTURE_NAME, "");
    m_pTextureName->SetAnimable(false);
    m_pTextureName->SetInterpolate(false);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_pMatrix[i][j] = CreateFloat(kMatrixIds[i][j], i == j ? 1.0f : 0.0f);
    m_pTx = CreateFloat(PROP_TX, 0.0f);
    m_pTy = CreateFloat(PROP_TY, 0.0f);
    m_pTz = CreateFloat(PROP_TZ, kDefaultDistance);
}

OGLObject* COmzLayer3DObject::FindMesh() const
{
    if (!m_pDemo)
        return nullptr;
    COmzResObject3D* object = dynamic_cast<COmzResObject3D*>(m_pDemo->GetResourceByName(m_pObjectName->GetValue()));
    return object ? object->GetMesh() : nullptr;
}

void COmzLayer3DObject::BuildTransform()
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m_mat.m[i][j] = m_pMatrix[i][j]->GetValue();
        NormaliseRow(m_mat.m[i]);
    }
    m_mat.Normalize();
    m_fTx = m_pTx->GetValue();
    m_fTy = m_pTy->GetValue();
    m_fTz = m_pTz->GetValue();
}

void COmzLayer3DObject::StoreTransform()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_pMatrix[i][j]->SetValue(m_mat.m[i][j]);
    m_pTx->SetValue(m_fTx);
    m_pTy->SetValue(m_fTy);
    m_pTz->SetValue(m_fTz);
}

void COmzLayer3DObject::Project(float x, float y, float z, float& sx, float& sy)
{
    if (z == 0.0f) {
        sx = 256.0f;
        sy = 128.0f;
        return;
    }
    sx = x * 512.0f / z + 256.0f;
    sy = y * 512.0f / z + 128.0f;
}

void COmzLayer3DObject::EnvironmentCoords(const MAT3f& m, float nx, float ny, float nz, float& u, float& v)
{
    const float tx = m.m[0][0] * nx + m.m[0][1] * ny + m.m[0][2] * nz;
    const float ty = m.m[1][0] * nx + m.m[1][1] * ny + m.m[1][2] * nz;
    u = tx * 127.0f + 127.0f;
    v = ty * 127.0f + 127.0f;
}

bool COmzLayer3DObject::IsBackFacing(const OMZ_CameraCorner& p1, const OMZ_CameraCorner& p2,
                                     const OMZ_CameraCorner& p3)
{
    const float f = (p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y);
    return f > 0.0f;
}

bool COmzLayer3DObject::ChooseDepthMapping(const float* box, const MAT3f& m, float tz, OMZ_DepthMapping& mapping)
{
    // How far the turned box reaches in depth on either side of its centre.
    const float hx = (box[OGL_MAX_X] - box[OGL_MIN_X]) * 0.5f;
    const float hy = (box[OGL_MAX_Y] - box[OGL_MIN_Y]) * 0.5f;
    const float hz = (box[OGL_MAX_Z] - box[OGL_MIN_Z]) * 0.5f;
    const float reach = std::fabs(m.m[2][0]) * hx + std::fabs(m.m[2][1]) * hy + std::fabs(m.m[2][2]) * hz;
    const float nearest = tz - reach;
    const float farthest = tz + reach;
    const float extent = LargestExtent(box);
    if (!std::isfinite(nearest) || !std::isfinite(farthest) || !std::isfinite(extent) || reach < 0.0f)
        return false;
    if (farthest <= 0.0f)
        return false; // wholly behind the eye

    // Depth proportional to the camera depth, scaled by the object's size,
    // whenever the farthest point of the box stays within the z-buffer.
    if (extent > 0.0f && farthest <= extent) {
        mapping = {true, kDepthMax / extent, 0.0f};
        return true;
    }
    const float spread = kSpreadHigh - kSpreadLow;
    if (nearest >= 0.0f) {
        // The box lies in front of the eye: its depth range fills the
        // z-buffer, measured from the object's centre.
        float scale = reach > 0.0f ? spread / (2.0f * reach) : 0.0f;
        if (!std::isfinite(scale))
            scale = 0.0f;
        mapping = {false, scale, kSpreadLow + reach * scale};
        if (!std::isfinite(mapping.offset))
            mapping = {false, 0.0f, (kSpreadLow + kSpreadHigh) * 0.5f};
        return true;
    }
    // The box reaches behind the eye: depths 0 .. farthest fill the
    // z-buffer, points behind the eye fall below 1 and are not drawn.
    mapping = {true, spread / farthest, kSpreadLow};
    return std::isfinite(mapping.scale);
}

void COmzLayer3DObject::CornerToCamera(const OGLVertex& vertex, const float* centre, OMZ_CameraCorner& corner) const
{
    const float px = vertex.x - centre[0];
    const float py = vertex.y - centre[1];
    const float pz = vertex.z - centre[2];
    const float(*m)[3] = m_mat.m;
    corner.x = m[0][0] * px + m[0][1] * py + m[0][2] * pz + m_fTx;
    corner.y = m[1][0] * px + m[1][1] * py + m[1][2] * pz + m_fTy;
    corner.depthRel = m[2][0] * px + m[2][1] * py + m[2][2] * pz;
    corner.z = corner.depthRel + m_fTz;
}

bool COmzLayer3DObject::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    if (!out || !m_pDemo)
        return false;
    COmzResObject3D* object = dynamic_cast<COmzResObject3D*>(m_pDemo->GetResourceByName(m_pObjectName->GetValue()));
    if (!object)
        return false;
    COmzResImage* image = dynamic_cast<COmzResImage*>(m_pDemo->GetResourceByName(m_pTextureName->GetValue()));
    if (!image || !image->GetSurface())
        return false;
    OMZ_Surface* texture = image->GetSurface();

    BuildTransform();
    const int bilinear = m_pBilinear->GetValue() ? 1 : 0;

    const OGLObject* mesh = object->GetMesh();
    unsigned short* zbuffer = m_pDemo->GetZBuffer();
    if (!mesh || !zbuffer || mesh->GetVertexCount() <= 0 || !mesh->GetVertices())
        return false;
    // The z-buffer is the demo's: a target with more pixels than the demo's
    // surfaces would index past its end.
    if (int64_t(out->width) * int64_t(out->height) > int64_t(COmzDemo::kWidth) * COmzDemo::kHeight)
        return false;

    const float* box = mesh->GetBoundingBox();
    const float centre[3] = {(box[OGL_MIN_X] + box[OGL_MAX_X]) * 0.5f, (box[OGL_MIN_Y] + box[OGL_MAX_Y]) * 0.5f,
                             (box[OGL_MIN_Z] + box[OGL_MAX_Z]) * 0.5f};
    OMZ_DepthMapping mapping;
    if (!ChooseDepthMapping(box, m_mat, m_fTz, mapping))
        return false;

    const OGLVertex* vertices = mesh->GetVertices();
    const int32_t count = mesh->GetVertexCount();
    OMZ_CameraCorner c[3];
    for (int32_t t = 0; t + 2 < count; t += 3) {
        for (int k = 0; k < 3; ++k)
            CornerToCamera(vertices[t + k], centre, c[k]);
        if (c[0].z < 1.0f && c[1].z < 1.0f && c[2].z < 1.0f)
            continue; // wholly in front of the near plane
        if (IsBackFacing(c[0], c[1], c[2]))
            continue;
        for (int k = 0; k < 3; ++k) {
            const OGLVertex& vertex = vertices[t + k];
            Project(c[k].x, c[k].y, c[k].z, c[k].sx, c[k].sy);
            EnvironmentCoords(m_mat, vertex.nx, vertex.ny, vertex.nz, c[k].u, c[k].v);
            c[k].depth = (mapping.fromCameraDepth ? c[k].z : c[k].depthRel) * mapping.scale + mapping.offset;
        }
        out->MappingZB(zbuffer, texture, c[0].sx, c[0].sy, c[1].sx, c[1].sy, c[2].sx, c[2].sy, c[0].u, c[0].v,
                       c[0].depth, c[1].u, c[1].v, c[1].depth, c[2].u, c[2].v, c[2].depth, bilinear);
    }
    return false;
}

void COmzLayer3DObject::BeginDrag(float x, float y)
{
    m_fLastX = x;
    m_fLastY = y;
}

void COmzLayer3DObject::Drag(float x, float y, unsigned buttons)
{
    const float dx = x - m_fLastX;
    const float dy = y - m_fLastY;
    m_fLastX = x;
    m_fLastY = y;

    const OGLObject* mesh = FindMesh();
    if (!mesh)
        return;
    // An empty mesh has no extent: it can be turned but not moved.
    const float extent = LargestExtent(mesh->GetBoundingBox());
    const float step = extent >= 0.0f ? kMovePerPixel * extent : 0.0f;

    // Start from what the properties show at this frame, so a drag never
    // discards values the last drawn frame did not pick up.
    BuildTransform();
    if (buttons & OMZ_BUTTON_LEFT) {
        MAT3f turn;
        turn.Build(kTurnPerPixel * dy, kTurnPerPixel * dx, 0.0f);
        m_mat = m_mat * turn;
        m_mat.Normalize();
    } else if (buttons & OMZ_BUTTON_RIGHT) {
        m_fTx = m_fTx + step * dx;
        m_fTy = m_fTy + step * dy;
    } else if (buttons & OMZ_BUTTON_MIDDLE) {
        m_fTz = m_fTz - step * dy; // dragging up moves the object away
    }
    StoreTransform();
}

OMZ_REGISTER_LAYER(COmzLayer3DObject, "AddLayerObject3D", "3D object %d");
