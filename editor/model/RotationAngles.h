#pragma once
// A 3D object's turn as three angles in degrees, for typing it: the nine
// matrix properties ("vxx" ... "vzz", row by row) hold the kernel's
// rotation Rx(x) * Ry(-y) * Rz(z) (MAT3f::Build), which the layer's own
// left-button drag builds too (vertical moves turn about x, horizontal ones
// about y).
#include <string>
#include <vector>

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

// The rotation the layer draws for nine stored values: rows made unit
// length, then the kernel's round trip through angles (MAT3f::Normalize).
// Within 0.29 degrees of a right angle about y (|cos y| <= 0.005) that
// round trip joins the turn about x to the one about z, so a matrix typed
// there is drawn a little differently: the values to store for typed
// angles are the matrix drawn (MatrixToStore), so that the document says
// what is drawn.
void DrawnMatrix(const float stored[9], float drawn[9]);
void MatrixToStore(const RotationDegrees& angles, float matrix[9]);
// Two matrices the same within 1e-4 an element (0.006 degrees): what the
// writer's digits and float rounding leave of one turn.
bool SameMatrix(const float a[9], const float b[9]);
// The angle of the turn from one rotation to another, in degrees (0 to 180).
double TurnDegreesBetween(const float a[9], const float b[9]);
// The rotation a fraction t of the way from a to b, turning at a steady
// speed about one axis the shorter way (both rotations).
void TurnPart(const float a[9], const float b[9], double t, float out[9]);

// Keys of a turn set in the editor are kept at most this far apart: the
// kernel interpolates the nine values in a straight line, which strays from
// a turn by 1 - cos(half the angle), 0.4 % at 10 degrees: under a pixel on
// an object as high as the picture (256 pixels).
const double kMaxKeyTurnDegrees = 10.0;

// What "Turn x y z" shows for a layer's matrix.
struct TurnView {
    RotationDegrees shown;    // the angles to show
    bool typed = false;       // shown are angles the maker typed
    RotationDegrees readBack; // the kernel's reading of the matrix
    // "same turn as -160.00 / 0.00 / 180.00" when typed angles are shown
    // that read back otherwise; why the typed angles are not shown when
    // the kernel draws them otherwise; else empty.
    std::string note;
};

// The angles the maker typed, per layer (by name), kept for display: a
// matrix has many angles (20 / 180 / 0 reads back as -160 / 0 / 180), and
// the maker's own are the ones to show while the matrix is theirs.
class TypedTurns {
public:
    void Remember(const std::string& layer, const RotationDegrees& angles);
    // For the stored matrix values of the layer: the angles last typed for
    // it that give the matrix drawn, else the kernel's reading.
    TurnView View(const std::string& layer, const float stored[9]) const;

private:
    struct Typed {
        std::string layer;
        RotationDegrees angles;
    };
    std::vector<Typed> m_typed; // newest last, a few per layer
};
