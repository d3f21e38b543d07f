// A 3D object's turn typed as three angles: the nine matrix values they give
// follow the kernel's convention, angles come back from the matrix they
// gave, and they read the turns the layer's own drag makes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EditorDocument.h"
#include "RotationAngles.h"
#include "anim/OmzPropId.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"

namespace {

const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);
const double kPi = 3.14159265358979323846;

struct Mat {
    double m[3][3];
};

Mat Product(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Turns about one axis by the right-hand rule, for column vectors.
Mat AboutX(double a) { return Mat{{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}}; }
Mat AboutY(double a) { return Mat{{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}}; }
Mat AboutZ(double a) { return Mat{{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }

double Radians(double degrees) { return degrees * kPi / 180.0; }

const RotationDegrees kAngles[] = {
    {0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 30}, {10, -20, 35}, {-170, 60, 120}, {179, -89, -45}, {45, 89.5, 10},
};

TEST(RotationAngles, AnglesGiveRxTimesRyOfMinusYTimesRz)
{
    for (const RotationDegrees& a : kAngles) {
        float got[9];
        MatrixFromDegrees(a, got);
        Mat want = Product(Product(AboutX(Radians(a.x)), AboutY(-Radians(a.y))), AboutZ(Radians(a.z)));
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(got[i], want.m[i / 3][i % 3], 1e-6) << a.x << " " << a.y << " " << a.z << " element " << i;
    }
}

TEST(RotationAngles, AnglesComeBackFromTheirMatrix)
{
    for (const RotationDegrees& a : kAngles) {
        float m[9];
        MatrixFromDegrees(a, m);
        RotationDegrees back = DegreesFromMatrix(m);
        // Near y = +-90 degrees the matrix pins x + z only: compare by matrix.
        double tolerance = std::fabs(a.y) > 89.0 ? 0.05 : 1e-3;
        EXPECT_NEAR(back.x, a.x, tolerance) << a.x << " " << a.y << " " << a.z;
        EXPECT_NEAR(back.y, a.y, tolerance) << a.x << " " << a.y << " " << a.z;
        EXPECT_NEAR(back.z, a.z, tolerance) << a.x << " " << a.y << " " << a.z;
    }
    // At exactly 90 degrees the angles differ but give the same matrix.
    float m[9], again[9];
    MatrixFromDegrees(RotationDegrees{20, 90, 50}, m);
    MatrixFromDegrees(DegreesFromMatrix(m), again);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(again[i], m[i], 1e-5) << "element " << i;
}

TEST(RotationAngles, RowsAreReadAtUnitLengthAsTheLayerReadsThem)
{
    float m[9];
    MatrixFromDegrees(RotationDegrees{10, -20, 35}, m);
    float scaled[9];
    for (int i = 0; i < 9; ++i)
        scaled[i] = m[i] * (i < 3 ? 2.0f : i < 6 ? 0.5f : 3.0f);
    RotationDegrees a = DegreesFromMatrix(scaled);
    EXPECT_NEAR(a.x, 10.0, 1e-3);
    EXPECT_NEAR(a.y, -20.0, 1e-3);
    EXPECT_NEAR(a.z, 35.0, 1e-3);
}

// The layer's left-button drag turns about x for vertical moves and about y
// for horizontal ones, by 0.01 radian a pixel: the angles read that turn.
TEST(RotationAngles, ReadTheTurnOfTheLayersDrag)
{
    ASSERT_TRUE(kNoDevice);
    struct Case {
        float dx, dy;
        RotationDegrees want;
    } cases[] = {
        {0.0f, 30.0f, {0.3 * 180.0 / kPi, 0, 0}},
        {-25.0f, 0.0f, {0, -0.25 * 180.0 / kPi, 0}},
    };
    for (const Case& c : cases) {
        EditorDocument doc;
        std::string error;
        ASSERT_TRUE(doc.Open(std::string(OMZ_SOURCE_DIR) + "/data/demo/demo.xml", error)) << error;
        ObjectRef torus;
        for (int i = 0; i < doc.LayerCount(); ++i)
            if (doc.ObjectName(ObjectRef::Layer(i)) == "torus")
                torus = ObjectRef::Layer(i);
        ASSERT_FALSE(torus.IsNone());
        int first = -1;
        for (int i = 0; i < doc.PropertyCount(torus) && first < 0; ++i) {
            PropInfo info;
            if (doc.Property(torus, i, info) && info.id == PROP_VXX)
                first = i;
        }
        ASSERT_GE(first, 0);
        const float beat = 40.0f;
        doc.SetBeat(beat);
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE(doc.SetFloat(torus, first + i, i % 4 == 0 ? 1.0f : 0.0f));
        doc.Demo().DrawFrame(beat); // loads the mesh
        ASSERT_TRUE(doc.BeginDrag(torus, 256.0f, 128.0f, EditorDocument::kButtonLeft));
        doc.Drag(256.0f + c.dx, 128.0f + c.dy, EditorDocument::kButtonLeft);
        doc.EndDrag();
        float m[9];
        for (int i = 0; i < 9; ++i)
            m[i] = static_cast<float>(doc.GetNumber(torus, first + i));
        RotationDegrees got = DegreesFromMatrix(m);
        EXPECT_NEAR(got.x, c.want.x, 1e-3) << c.dx << " " << c.dy;
        EXPECT_NEAR(got.y, c.want.y, 1e-3) << c.dx << " " << c.dy;
        EXPECT_NEAR(got.z, c.want.z, 1e-3) << c.dx << " " << c.dy;
    }
}

} // namespace
