/*
 * Converts between three angles in degrees and the nine matrix values of a layer, and works out
 * what the layer draws for them. Stored rows are first brought to unit length, then MAT3f does the
 * building and the reading of angles. TurnDegreesBetween measures a turn, and TurnPart goes part
 * of the way along it through quaternions. TypedTurns rests on all the conversions: it rebuilds
 * remembered angles and compares matrices, because angles that look different can be one turn.
 */
#include "RotationAngles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/Mat3f.h"

namespace {
const double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// The layer leaves shorter rows as they are (a zeroed matrix stays zero).
const float kMinRowLength = 0.1f;
// Compared element by element in SameMatrix, so it bounds matrix values, not degrees.
const float kSameElement = 1e-4f;
// Angles that differ by less than this read as the same on the field
// ("%.2f").
const double kSameDegrees = 0.005;
// Typed angles kept per layer.
const size_t kTypedPerLayer = 8;

void Normalised(const float matrix[9], MAT3f& m)
{
    for (int i = 0; i < 3; ++i) {
        float* row = m.m[i];
        for (int j = 0; j < 3; ++j)
            row[j] = matrix[3 * i + j];
        // Each row is scaled by itself, which takes out a scale but does not make the rows
        // perpendicular to each other.
        float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (length > kMinRowLength)
            for (int j = 0; j < 3; ++j)
                row[j] /= length;
    }
}

// A rotation as a unit quaternion (w, x, y, z), for column vectors.
struct Quat {
    // q and its negative stand for the same rotation; TurnPart relies on this.
    double w, x, y, z;
};

Quat QuatOf(const float r[9])
{
    const double m00 = r[0], m01 = r[1], m02 = r[2], m10 = r[3], m11 = r[4], m12 = r[5], m20 = r[6], m21 = r[7],
                 m22 = r[8];
    // For a rotation the trace is 4w² - 1, so a positive one means w is above 0.5 and fit to
    // divide by. A half turn about x has the diagonal 1, -1, -1 and trace -1: the second case
    // gives s = 4, x = 1 and w = 0.
    const double trace = m00 + m11 + m22;
    Quat q;
    // From the largest of w, x, y, z: the others are divided by it.
    if (trace > 0.0) {
        double s = 2.0 * std::sqrt(1.0 + trace);
        q = {0.25 * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
    } else if (m00 > m11 && m00 > m22) {
        // The floor of 1e-12 keeps rounding from putting a negative number under the root or a
        // zero under the divisions.
        double s = 2.0 * std::sqrt(std::max(1e-12, 1.0 + m00 - m11 - m22));
        q = {(m21 - m12) / s, 0.25 * s, (m01 + m10) / s, (m02 + m20) / s};
    } else if (m11 > m22) {
        double s = 2.0 * std::sqrt(std::max(1e-12, 1.0 + m11 - m00 - m22));
        q = {(m02 - m20) / s, (m01 + m10) / s, 0.25 * s, (m12 + m21) / s};
    } else {
        double s = 2.0 * std::sqrt(std::max(1e-12, 1.0 + m22 - m00 - m11));
        q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25 * s};
    }
    const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / length, q.x / length, q.y / length, q.z / length};
}

void MatrixOf(const Quat& q, float r[9])
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double m[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                         2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                         2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
    for (int i = 0; i < 9; ++i)
        r[i] = static_cast<float>(m[i]);
}

// a - b in degrees, brought into (-180, 180].
double AngleDifference(double a, double b)
{
    // fmod keeps the sign and stays within 360 either way, so one correction is enough: 350
    // becomes -10, and 180 against -180 gives 0.
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}

bool SameAngles(const RotationDegrees& a, const RotationDegrees& b)
{
    return std::fabs(AngleDifference(a.x, b.x)) < kSameDegrees && std::fabs(AngleDifference(a.y, b.y)) < kSameDegrees &&
           std::fabs(AngleDifference(a.z, b.z)) < kSameDegrees;
}

// "-160.00 / 0.00 / 180.00", without a sign on zero.
std::string AnglesText(const RotationDegrees& a)
{
    auto one = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", std::fabs(v) < kSameDegrees ? 0.0 : v);
        return std::string(text);
    };
    return one(a.x) + " / " + one(a.y) + " / " + one(a.z);
}

} // namespace

void MatrixFromDegrees(const RotationDegrees& angles, float matrix[9])
{
    MAT3f m;
    m.Build(static_cast<float>(angles.x / kDegreesPerRadian), static_cast<float>(angles.y / kDegreesPerRadian),
            static_cast<float>(angles.z / kDegreesPerRadian));
    for (int i = 0; i < 9; ++i)
        matrix[i] = m.m[i / 3][i % 3];
}

RotationDegrees DegreesFromMatrix(const float matrix[9])
{
    MAT3f m;
    Normalised(matrix, m);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    m.GetEuler(x, y, z);
    return RotationDegrees{x * kDegreesPerRadian, y * kDegreesPerRadian, z * kDegreesPerRadian};
}

void DrawnMatrix(const float stored[9], float drawn[9])
{
    // The values are copied into m before drawn is written, so both arguments may be the same
    // array.
    MAT3f m;
    Normalised(stored, m);
    m.Normalize();
    for (int i = 0; i < 9; ++i)
        drawn[i] = m.m[i / 3][i % 3];
}

void MatrixToStore(const RotationDegrees& angles, float matrix[9])
{
    float built[9];
    MatrixFromDegrees(angles, built);
    DrawnMatrix(built, matrix);
}

bool SameMatrix(const float a[9], const float b[9])
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kSameElement))
            return false;
    return true;
}

double TurnDegreesBetween(const float a[9], const float b[9])
{
    // The turn from a to b is b a^T; its trace is 1 + 2 cos(angle).
    double trace = 0.0;
    // Summing the products of matching elements gives that trace without multiplying the matrices.
    // Identity against a quarter turn about z sums to 1, so the cosine is 0 and the angle 90.
    for (int i = 0; i < 9; ++i)
        trace += double(a[i]) * double(b[i]);
    // Rounding can push the cosine slightly past 1 for equal matrices, where acos would give NaN.
    return std::acos(std::clamp((trace - 1.0) * 0.5, -1.0, 1.0)) * kDegreesPerRadian;
}

void TurnPart(const float a[9], const float b[9], double t, float out[9])
{
    Quat p = QuatOf(a), q = QuatOf(b);
    double dot = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    if (dot < 0.0) { // the same rotation the shorter way
        q = {-q.w, -q.x, -q.y, -q.z};
        dot = -dot;
    }
    double wp = 1.0 - t, wq = t;
    // Weights by sines keep the speed steady. Nearly equal rotations keep the plain weights 1 - t
    // and t, as sin(angle) would come close to a division by zero.
    if (dot < 0.9999) {
        const double angle = std::acos(std::min(dot, 1.0));
        wp = std::sin((1.0 - t) * angle) / std::sin(angle);
        wq = std::sin(t * angle) / std::sin(angle);
    }
    // Halfway from identity to 90 degrees about z the quaternions are 45 degrees apart and both
    // weights are 0.541: w = 0.924 and z = 0.383, a turn of 45 degrees. Scaling to unit length
    // matters for the plain weights, whose sum falls a little short.
    Quat r{wp * p.w + wq * q.w, wp * p.x + wq * q.x, wp * p.y + wq * q.y, wp * p.z + wq * q.z};
    const double length = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
    MatrixOf(Quat{r.w / length, r.x / length, r.y / length, r.z / length}, out);
}

void TypedTurns::Remember(const std::string& layer, const RotationDegrees& angles)
{
    size_t kept = 0;
    for (auto it = m_typed.rbegin(); it != m_typed.rend(); ++it)
        kept += it->layer == layer ? 1 : 0;
    if (kept >= kTypedPerLayer) {
        // New entries go to the back, so the first match is the layer's oldest. It exists because
        // kept is at least kTypedPerLayer, and other layers' entries stay.
        auto oldest = std::find_if(m_typed.begin(), m_typed.end(), [&](const Typed& t) { return t.layer == layer; });
        m_typed.erase(oldest);
    }
    m_typed.push_back(Typed{layer, angles});
}

TurnView TypedTurns::View(const std::string& layer, const float stored[9]) const
{
    TurnView view;
    float drawn[9];
    DrawnMatrix(stored, drawn);
    // The reading starts from the drawn matrix, so it stays the answer when no remembered angles
    // fit.
    view.readBack = DegreesFromMatrix(drawn);
    view.shown = view.readBack;
    // Newest first, so that of several typed triples giving the same turn the last one typed is
    // shown.
    for (auto it = m_typed.rbegin(); it != m_typed.rend(); ++it) {
        if (it->layer != layer)
            continue;
        float built[9], builtDrawn[9];
        MatrixFromDegrees(it->angles, built);
        DrawnMatrix(built, builtDrawn);
        // Both sides have gone through DrawnMatrix, so the match holds whether the document stores
        // the matrix as built or as drawn.
        if (!SameMatrix(builtDrawn, drawn))
            continue;
        // The angles lead to this drawing, but only after the round trip changed them. Showing
        // them would claim a turn that is not drawn, so shown stays the reading and the note tells
        // why.
        if (!SameMatrix(built, drawn)) {
            view.note = AnglesText(it->angles) + " is drawn as " + AnglesText(view.readBack) +
                        ": within 0.29 deg of a right angle about y the turn about x joins the one about z";
            return view;
        }
        view.shown = it->angles;
        view.typed = true;
        if (!SameAngles(view.shown, view.readBack))
            view.note = "same turn as " + AnglesText(view.readBack);
        return view;
    }
    return view;
}
