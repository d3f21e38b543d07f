#include "RotationAngles.h"

#include <cmath>

#include "foundation/Mat3f.h"

namespace {
const double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// The layer leaves shorter rows as they are (a zeroed matrix stays zero).
const float kMinRowLength = 0.1f;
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
    for (int i = 0; i < 3; ++i) {
        float* row = m.m[i];
        for (int j = 0; j < 3; ++j)
            row[j] = matrix[3 * i + j];
        float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (length > kMinRowLength)
            for (int j = 0; j < 3; ++j)
                row[j] /= length;
    }
    float x = 0.0f, y = 0.0f, z = 0.0f;
    m.GetEuler(x, y, z);
    return RotationDegrees{x * kDegreesPerRadian, y * kDegreesPerRadian, z * kDegreesPerRadian};
}
