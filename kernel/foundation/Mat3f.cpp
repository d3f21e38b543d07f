/*
 * Builds rotations from three angles, reads the angles back and multiplies matrices. Build and
 * GetEuler depend on the same layout of sines and cosines, so a sign or place changed in one must
 * change in the other. Normalize relies on that pair to remove drift.
 */
#include "foundation/Mat3f.h"

#include "foundation/OmzMath.h"

#include <cmath>

MAT3f::MAT3f()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = (i == j) ? 1.0f : 0.0f;
}

MAT3f& MAT3f::operator=(const MAT3f& other)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = other.m[i][j];
    return *this;
}

void MAT3f::Build(const float& rx, const float& ry, const float& rz)
{
    // Sines and cosines in double precision, rounded to float before use.
    const float cx = static_cast<float>(OMZ_Cos(static_cast<double>(rx)));
    const float sx = static_cast<float>(OMZ_Sin(static_cast<double>(rx)));
    const float cy = static_cast<float>(OMZ_Cos(static_cast<double>(ry)));
    const float sy = static_cast<float>(OMZ_Sin(static_cast<double>(ry)));
    const float cz = static_cast<float>(OMZ_Cos(static_cast<double>(rz)));
    const float sz = static_cast<float>(OMZ_Sin(static_cast<double>(rz)));

    m[0][0] = cy * cz;
    m[0][1] = -cy * sz;
    m[0][2] = -sy;
    m[1][0] = cx * sz - sx * sy * cz;
    m[1][1] = cx * cz + sx * sy * sz;
    m[1][2] = -sx * cy;
    m[2][0] = cx * sy * cz + sx * sz;
    m[2][1] = sx * cz - cx * sy * sz;
    m[2][2] = cx * cy;
}

void MAT3f::GetEuler(float& rx, float& ry, float& rz) const
{
    // A matrix that drifted by rounding can hold |m[0][2]| slightly above 1.
    float s = m[0][2];
    if (s > 1.0f)
        s = 1.0f;
    else if (s < -1.0f)
        s = -1.0f;
    // Build stores -sin(ry) here. The arcsine stays within a quarter turn of 0, so an ry of 2
    // comes back as about 1.14, with rx and rz half a turn off: other angles, same rotation.
    ry = -OMZ_Asinf(s);
    const float c = OMZ_Cosf(ry);
    // Near a quarter turn of ry, the four entries divided by c all shrink towards 0 and their
    // ratios become noise.
    if (std::fabs(c) > 0.005f) {
        const float yx = -m[1][2] / c;
        const float xx = m[2][2] / c;
        rx = OMZ_Atan2f(yx, xx);
        const float yz = -m[0][1] / c;
        const float xz = m[0][0] / c;
        rz = OMZ_Atan2f(yz, xz);
    } else {
        rx = 0.0f;
        // There rx and rz turn about the same axis, so rx is fixed at 0; Build then has sin(rz)
        // and cos(rz) in these two entries.
        rz = OMZ_Atan2f(m[1][0], m[1][1]);
    }
}

MAT3f MAT3f::operator*(const MAT3f& b) const
{
    MAT3f r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = b.m[i][0] * m[0][j] + b.m[i][1] * m[1][j] + b.m[i][2] * m[2][j];
    return r;
}

void MAT3f::Normalize()
{
    float rx, ry, rz;
    GetEuler(rx, ry, rz);
    Build(rx, ry, rz);
}
