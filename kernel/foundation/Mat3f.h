#pragma once
// 3 x 3 rotation matrix of floats, row by row, applied to column vectors.

class MAT3f {
public:
    MAT3f();
    MAT3f& operator=(const MAT3f& other);
    MAT3f(const MAT3f& other) = default;

    // Rotation Rx(rx) * Ry(-ry) * Rz(rz), angles in radians.
    void Build(const float& rx, const float& ry, const float& rz);
    // Angles from which Build gives this matrix.
    void GetEuler(float& rx, float& ry, float& rz) const;
    // a * b is the product b.a: applying it applies a first, then b.
    MAT3f operator*(const MAT3f& b) const;
    // Re-orthonormalises through a round trip by Euler angles.
    void Normalize();

    float m[3][3];
};
