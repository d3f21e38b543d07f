#pragma once
// A 3D object's turn as three angles in degrees, for typing it: the nine
// matrix properties ("vxx" ... "vzz", row by row) hold the kernel's
// rotation Rx(x) * Ry(-y) * Rz(z) (MAT3f::Build), which the layer's own
// left-button drag builds too (vertical moves turn about x, horizontal ones
// about y).
struct RotationDegrees {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The nine matrix values of the angles, row by row, as the kernel builds them.
void MatrixFromDegrees(const RotationDegrees& angles, float matrix[9]);
// The angles of nine matrix values, read as the layer reads them: each row
// made unit length when longer than 0.1, the angles in (-180, 180], y in
// [-90, 90]. Where y is +-90 degrees x and z turn about one axis; x is then 0.
RotationDegrees DegreesFromMatrix(const float matrix[9]);
