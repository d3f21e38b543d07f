/*
 * Works out whether a 3D object layer's mesh lies before the eye, and which tz would bring it into
 * the picture. FrameObject takes the layer's turn and shift from the document and the bounding box
 * from the mesh, then hands them to FitDepth and PlaceOfBox. Both run over the eight corners that
 * TurnedCorner gives, one asking how far away each must lie, the other counting those too near.
 * Hint puts the outcome into words.
 */
#include "ObjectFraming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "RotationAngles.h"
#include "anim/OmzPropId.h"
#include "demo/OmzDemo.h"
#include "object3d/OglObject.h"
#include "object3d/OmzLayer3DObject.h"
#include "object3d/OmzResObject3D.h"

namespace {

// The layer skips what lies nearer than this.
const double kNearPlane = 1.0;

// Corner k of the box, centred on it and turned: camera space before the
// translation.
void TurnedCorner(const float box[6], const float m[9], int k, double p[3])
{
    const double c[3] = {(box[0] + box[1]) * 0.5, (box[2] + box[3]) * 0.5, (box[4] + box[5]) * 0.5};
    // Bits 0, 1 and 2 of k choose the maximum over the minimum of x, y and z: k = 5 is max x, min
    // y, max z.
    const double v[3] = {double(box[(k & 1) ? 1 : 0]) - c[0], double(box[(k & 2) ? 3 : 2]) - c[1],
                         double(box[(k & 4) ? 5 : 4]) - c[2]};
    for (int i = 0; i < 3; ++i)
        p[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}

int PropertyIndex(EditorDocument& doc, ObjectRef ref, int id)
{
    // The document's getters take an index, not an id, hence this search. The first match wins;
    // callers must test for -1 before reading.
    PropInfo info;
    for (int i = 0, n = doc.PropertyCount(ref); i < n; ++i)
        if (doc.Property(ref, i, info) && info.id == id)
            return i;
    return -1;
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
    return text;
}

} // namespace

double FitDepth(const float box[6], const float drawn[9], double tx, double ty)
{
    double depth = -1e300;
    for (int k = 0; k < 8; ++k) {
        double p[3];
        TurnedCorner(box, drawn, k, p);
        // Each edge of the picture asks for its own least z and the largest rules. For an unturned
        // box of -1 to 1 on each axis with tx = ty = 0, the corner (1, 1, -1) needs z = 4 / 0.9 =
        // 4.44.
        const double needed = std::max({kNearPlane, 2.0 * std::fabs(p[0] + tx) / kFitFill,
                                        4.0 * std::fabs(p[1] + ty) / kFitFill});
        // tz is added to the corner's own z, so that is taken off: 4.44 + 1 = 5.44 for the corner
        // above. The most demanding corner decides.
        depth = std::max(depth, needed - p[2]);
    }
    return depth;
}

FramingPlace PlaceOfBox(const float box[6], const float drawn[9], double tz)
{
    int near = 0;
    for (int k = 0; k < 8; ++k) {
        double p[3];
        TurnedCorner(box, drawn, k, p);
        near += p[2] + tz < kNearPlane ? 1 : 0;
    }
    // The box of -1 to 1 is InFront at tz = 3 (corners at 2 and 4), AroundEye at tz = 1 (0 and 2)
    // and BehindEye at tz = -1 (-2 and 0).
    return near == 8 ? FramingPlace::BehindEye : near > 0 ? FramingPlace::AroundEye : FramingPlace::InFront;
}

std::string ObjectFraming::Hint() const
{
    switch (place) {
    case FramingPlace::BehindEye:
        return "behind the eye (depth tz " + Number(depth) + "): nothing of it is drawn; Fit to view puts it at " +
               Number(fitDepth);
    case FramingPlace::AroundEye:
        return "the eye is inside the object (depth tz " + Number(depth) + ", " + Number(extent) +
               " across): its near part is cut off; Fit to view puts it at " + Number(fitDepth);
    case FramingPlace::InFront:
        break;
    }
    return std::string();
}

bool FrameObject(EditorDocument& doc, ObjectRef layer, ObjectFraming& framing)
{
    if (layer.kind != ObjectRef::Kind::Layer || !dynamic_cast<COmzLayer3DObject*>(doc.Object(layer)))
        return false;
    const int name = PropertyIndex(doc, layer, PROP_OBJECT_NAME);
    auto* object = name < 0 ? nullptr
                            : dynamic_cast<COmzResObject3D*>(doc.Demo().GetResourceByName(doc.GetString(layer, name)));
    const OGLObject* mesh = object ? object->GetMesh() : nullptr;
    if (!mesh || mesh->GetVertexCount() <= 0)
        return false;
    float stored[9], drawn[9];
    for (int i = 0; i < 9; ++i) {
        const int prop = PropertyIndex(doc, layer, PROP_VXX + i);
        // A missing element falls back to the identity's, whose diagonal is i = 0, 4 and 8. The
        // lookup counts on the nine ids following PROP_VXX row by row.
        stored[i] = prop < 0 ? (i % 4 == 0 ? 1.0f : 0.0f) : static_cast<float>(doc.GetNumber(layer, prop));
    }
    DrawnMatrix(stored, drawn);
    double t[3] = {0.0, 0.0, 0.0};
    const int ids[3] = {PROP_TX, PROP_TY, PROP_TZ};
    for (int i = 0; i < 3; ++i) {
        const int prop = PropertyIndex(doc, layer, ids[i]);
        if (prop >= 0)
            t[i] = doc.GetNumber(layer, prop);
    }
    // The caller's framing is first written here, so a false return above leaves it as it was.
    std::copy(mesh->GetBoundingBox(), mesh->GetBoundingBox() + 6, framing.box);
    const float* b = framing.box;
    framing.extent = std::max({double(b[1]) - b[0], double(b[3]) - b[2], double(b[5]) - b[4]});
    framing.depth = t[2];
    framing.fitDepth = FitDepth(framing.box, drawn, t[0], t[1]);
    framing.place = PlaceOfBox(framing.box, drawn, t[2]);
    return true;
}
