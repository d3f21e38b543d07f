// A 3D object's turn typed as three angles: the nine matrix values they give
// follow the kernel's convention, angles come back from the matrix they
// gave, and they read the turns the layer's own drag makes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/TestFiles.h"

#include "EditorDocument.h"
#include "ObjectFraming.h"
#include "RotationAngles.h"
#include "anim/OmzPropId.h"
#include "demo/OmzDemo.h"
#include "object3d/OmzLayer3DObject.h"
#include "platform/AudioOutput.h"
#include "support/EditorProps.h"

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

// ---- Typed turns ------------------------------------------------------------------

// The matrix stored for typed angles is the one the layer draws: the same
// as the angles build, except within 0.29 degrees of a right angle about y
// where the kernel joins the turn about x to the one about z.
TEST(RotationAngles, TheMatrixStoredIsTheMatrixDrawn)
{
    struct Case {
        RotationDegrees a;
        bool asBuilt;
    } cases[] = {
        {{20, 90, 0}, true},  {{20, 180, 0}, true}, {{-170, 60, 120}, true}, {{400, -30, 10}, true},
        {{0, 89.9, 0}, true}, {{20, 89.9, 0}, false}, {{-35, -89.8, 15}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.x) + " " + std::to_string(c.a.y) + " " + std::to_string(c.a.z));
        float stored[9], drawn[9], built[9];
        MatrixToStore(c.a, stored);
        DrawnMatrix(stored, drawn);
        MatrixFromDegrees(c.a, built);
        EXPECT_TRUE(SameMatrix(stored, drawn));
        EXPECT_EQ(SameMatrix(stored, built), c.asBuilt);
        // Either way the drawn turn is within 0.6 degrees of the typed one.
        EXPECT_LT(TurnDegreesBetween(drawn, built), 0.6);
    }
}

// "Turn x y z" shows the angles typed while they give the matrix, says
// which angles the kernel reads back when those differ, and shows the
// kernel's reading once the matrix is another.
TEST(RotationAngles, ShowsTheAnglesTypedWhileTheyHold)
{
    struct Case {
        RotationDegrees typed;
        bool shown;
        const char* note;
    } cases[] = {
        {{20, 90, 0}, true, "same turn as 0.00 / 90.00 / -20.00"},
        {{20, 180, 0}, true, "same turn as -160.00 / 0.00 / 180.00"},
        {{10, -20, 35}, true, ""},
        {{20, 89.9, 0},
         false,
         "20.00 / 89.90 / 0.00 is drawn as 0.00 / 89.90 / -20.00: within 0.29 deg of a right angle about y the "
         "turn about x joins the one about z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        TypedTurns turns;
        turns.Remember("cube", c.typed);
        float stored[9];
        MatrixToStore(c.typed, stored);
        TurnView view = turns.View("cube", stored);
        EXPECT_EQ(view.typed, c.shown);
        EXPECT_EQ(view.note, c.note);
        if (c.shown) {
            EXPECT_DOUBLE_EQ(view.shown.x, c.typed.x);
            EXPECT_DOUBLE_EQ(view.shown.y, c.typed.y);
            EXPECT_DOUBLE_EQ(view.shown.z, c.typed.z);
        }
        // Another layer, or another matrix: the kernel's reading.
        EXPECT_FALSE(turns.View("torus", stored).typed);
        float other[9];
        MatrixToStore(RotationDegrees{c.typed.x + 1.0, c.typed.y, c.typed.z}, other);
        view = turns.View("cube", other);
        EXPECT_FALSE(view.typed);
        EXPECT_TRUE(view.note.empty());
    }
}

// A new document with a 3D object layer drawing the bundled torus.
struct TorusDocument {
    EditorDocument doc;
    ObjectRef layer;
    int matrix = -1; // "vxx"; the other eight follow it
    int tz = -1;

    TorusDocument()
    {
        doc.New();
        ObjectRef mesh = doc.Add("AddResObject3D");
        doc.SetString(mesh, omztest::PropIndex(doc, mesh, PROP_FILENAME),
                      std::string(OMZ_SOURCE_DIR) + "/data/demo/torus.lwo");
        layer = doc.Add("AddLayerObject3D");
        doc.SetString(layer, omztest::PropIndex(doc, layer, PROP_OBJECT_NAME), doc.ObjectName(mesh));
        matrix = omztest::PropIndex(doc, layer, PROP_VXX);
        tz = omztest::PropIndex(doc, layer, PROP_TZ);
    }
    // The nine values at a beat, as the kernel evaluates the tracks.
    void MatrixAt(float beat, float m[9])
    {
        for (int i = 0; i < 9; ++i) {
            std::vector<double> values;
            doc.SampleCurve(layer, matrix + i, {beat}, values);
            m[i] = static_cast<float>(values[0]);
        }
    }
};

// Between two keys a right angle apart the nine values, interpolated one by
// one, stay a turn: every row of the matrix keeps unit length within 1 %
// (keys at most 10 degrees apart: a straight line between two of them is
// at most 0.4 % short of the turn), at every row of the grid and between.
TEST(TurnKeys, ATurnSetInTheEditorStaysATurnBetweenKeys)
{
    ASSERT_TRUE(kNoDevice);
    struct Case {
        const char* name;
        RotationDegrees from, to;
        float fromBeat, toBeat;
        int rowsPerBeat;
    } cases[] = {
        {"a right angle about y over 8 beats", {0, 0, 0}, {0, 90, 0}, 32, 40, 4},
        {"a half turn about x over 4 beats", {0, 0, 0}, {180, 0, 0}, 0, 4, 4},
        {"a turn on three axes over 4 beats, 3 rows a beat", {10, 20, 30}, {100, -40, 120}, 6, 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TorusDocument t;
        ASSERT_TRUE(t.doc.SetRowsPerBeat(c.rowsPerBeat));
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE(t.doc.SetFlags(t.layer, t.matrix + i, true, true));
        t.doc.SetBeat(c.fromBeat);
        ASSERT_TRUE(t.doc.SetTurn(t.layer, c.from));
        const std::string before = t.doc.Text();
        t.doc.SetBeat(c.toBeat);
        ASSERT_TRUE(t.doc.SetTurn(t.layer, c.to));
        const std::string after = t.doc.Text();

        // Keys between, and what the saved text gives is what is held.
        EXPECT_GT(t.doc.Keys(t.layer, t.matrix).size(), 2u);
        EditorDocument reread;
        const std::string path = omztest::ScratchPath("turn.xml");
        omztest::WriteText(path, after);
        std::string error;
        ASSERT_TRUE(reread.Open(path, error)) << error;
        EXPECT_EQ(omztest::Unindented(reread.Text()), omztest::Unindented(after));

        double shortest = 2.0, longest = 0.0;
        const int steps = c.rowsPerBeat * 8;
        for (int k = 0; k <= int((c.toBeat - c.fromBeat) * steps); ++k) {
            float m[9];
            t.MatrixAt(c.fromBeat + float(k) / steps, m);
            for (int r = 0; r < 3; ++r) {
                const double length = std::sqrt(double(m[3 * r]) * m[3 * r] + double(m[3 * r + 1]) * m[3 * r + 1] +
                                                double(m[3 * r + 2]) * m[3 * r + 2]);
                shortest = std::min(shortest, length);
                longest = std::max(longest, length);
            }
        }
        std::printf("%s: %zu keys, rows from %.5f to %.5f long\n", c.name, t.doc.Keys(t.layer, t.matrix).size(),
                    shortest, longest);
        EXPECT_GT(shortest, 0.99);
        EXPECT_LT(longest, 1.01);
        // The ends are the turns typed.
        float m[9], want[9];
        t.MatrixAt(c.toBeat, m);
        MatrixToStore(c.to, want);
        EXPECT_TRUE(SameMatrix(m, want));

        // One step: undo gives back the text byte for byte, redo the turn.
        ASSERT_TRUE(t.doc.Undo());
        EXPECT_EQ(t.doc.Text(), before);
        ASSERT_TRUE(t.doc.Redo());
        EXPECT_EQ(t.doc.Text(), after);
    }
}

// The layer's drag turns the object at a key: the keys on either side stay
// a turn away, in the drag's one step; a matrix that is not animated gets
// no keys.
TEST(TurnKeys, ADragKeepsTheTurnBetweenKeys)
{
    ASSERT_TRUE(kNoDevice);
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        TorusDocument t;
        ASSERT_TRUE(t.doc.SetRowsPerBeat(4));
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE(t.doc.SetFlags(t.layer, t.matrix + i, animated, true));
        t.doc.SetBeat(0.0f);
        ASSERT_TRUE(t.doc.SetTurn(t.layer, RotationDegrees{0, 0, 0}));
        t.doc.SetBeat(8.0f);
        t.doc.Demo().DrawFrame(8.0f); // loads the mesh
        const std::string before = t.doc.Text();
        ASSERT_TRUE(t.doc.BeginDrag(t.layer, 256.0f, 128.0f, EditorDocument::kButtonLeft));
        t.doc.Drag(256.0f + 157.0f, 128.0f, EditorDocument::kButtonLeft); // 1.57 radians about y
        t.doc.EndDrag();
        // At 4 rows a beat, 90 degrees over 32 rows: a key every 3 rows.
        const std::vector<KeyInfo> keys = t.doc.Keys(t.layer, t.matrix);
        EXPECT_EQ(keys.size(), animated ? 12u : 0u);
        for (size_t k = 1; k < keys.size(); ++k) {
            float a[9], b[9];
            t.MatrixAt(static_cast<float>(keys[k - 1].Frame()), a);
            t.MatrixAt(static_cast<float>(keys[k].Frame()), b);
            EXPECT_LE(TurnDegreesBetween(a, b), kMaxKeyTurnDegrees) << keys[k].Frame();
        }
        ASSERT_TRUE(t.doc.Undo());
        EXPECT_EQ(t.doc.Text(), before);
    }
}

// Moving an object leaves the turns between its keys as they were: keys a
// right angle apart, as an older document holds them, stay two.
TEST(TurnKeys, AMoveLeavesTheTurnsBetweenKeys)
{
    ASSERT_TRUE(kNoDevice);
    TorusDocument t;
    ASSERT_TRUE(t.doc.SetRowsPerBeat(4));
    t.doc.SetBeat(0.0f);
    ASSERT_TRUE(t.doc.SetTurn(t.layer, RotationDegrees{0, 0, 0}, false));
    t.doc.SetBeat(8.0f);
    ASSERT_TRUE(t.doc.SetTurn(t.layer, RotationDegrees{0, 90, 0}, false));
    ASSERT_EQ(t.doc.Keys(t.layer, t.matrix).size(), 2u);
    for (unsigned button : {EditorDocument::kButtonRight, EditorDocument::kButtonMiddle}) {
        t.doc.Demo().DrawFrame(8.0f); // loads the mesh
        ASSERT_TRUE(t.doc.BeginDrag(t.layer, 256.0f, 128.0f, button));
        t.doc.Drag(286.0f, 148.0f, button);
        t.doc.EndDrag();
        EXPECT_EQ(t.doc.Keys(t.layer, t.matrix).size(), 2u) << button;
    }
}

// ---- Framing --------------------------------------------------------------------------

// The depth that shows a box: every corner in front of the eye and inside
// the picture, with a tenth to spare; and where the box lies at a depth.
TEST(ObjectFraming, FitsTheWholeBoxInThePicture)
{
    struct Case {
        float box[6];
        RotationDegrees turn;
        double tx, ty;
        double want; // the fitted tz, or 0 for: not checked
    } cases[] = {
        {{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}, {0, 0, 0}, 0, 0, 0.5 + 2.0 / 0.9},
        {{-58, 58, -20, 20, -58, 58}, {0, 0, 0}, 0, 0, 58 + 2.0 * 58 / 0.9},
        {{-58, 58, -20, 20, -58, 58}, {90, 0, 0}, 0, 0, 20 + 4.0 * 58 / 0.9},
        {{0, 4, 0, 1, 0, 2}, {30, 40, 50}, 1.5, -0.5, 0},
    };
    for (const Case& c : cases) {
        float m[9];
        MatrixToStore(c.turn, m);
        const double tz = FitDepth(c.box, m, c.tx, c.ty);
        if (c.want > 0.0) {
            EXPECT_NEAR(tz, c.want, 1e-3 * c.want);
        }
        EXPECT_EQ(PlaceOfBox(c.box, m, tz), FramingPlace::InFront);
        // Every corner, projected as the layer projects it, lies in the picture.
        const float centre[3] = {(c.box[0] + c.box[1]) / 2, (c.box[2] + c.box[3]) / 2, (c.box[4] + c.box[5]) / 2};
        for (int k = 0; k < 8; ++k) {
            const float p[3] = {c.box[(k & 1) ? 1 : 0] - centre[0], c.box[(k & 2) ? 3 : 2] - centre[1],
                                c.box[(k & 4) ? 5 : 4] - centre[2]};
            const float x = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + float(c.tx);
            const float y = m[3] * p[0] + m[4] * p[1] + m[5] * p[2] + float(c.ty);
            const float z = m[6] * p[0] + m[7] * p[1] + m[8] * p[2] + float(tz);
            float sx, sy;
            COmzLayer3DObject::Project(x, y, z, sx, sy);
            EXPECT_GE(z, 1.0f);
            EXPECT_GE(sx, 0.0f);
            EXPECT_LE(sx, 512.0f);
            EXPECT_GE(sy, 0.0f);
            EXPECT_LE(sy, 256.0f);
        }
    }
    const float big[6] = {-58, 58, -20, 20, -58, 58};
    float identity[9];
    MatrixToStore(RotationDegrees{}, identity);
    EXPECT_EQ(PlaceOfBox(big, identity, 3.0), FramingPlace::AroundEye);
    EXPECT_EQ(PlaceOfBox(big, identity, -60.0), FramingPlace::BehindEye);
    EXPECT_EQ(PlaceOfBox(big, identity, 60.0), FramingPlace::InFront);
}

// The inspector's "Fit to view" on a layer drawing the torus: the depth
// shows the mesh whole, as one step; the hint says where the eye is.
TEST(ObjectFraming, FitsTheTorusAndSaysWhereTheEyeIs)
{
    ASSERT_TRUE(kNoDevice);
    TorusDocument t;
    ObjectFraming framing;
    EXPECT_FALSE(FrameObject(t.doc, t.layer, framing)) << "no mesh before a frame loads it";
    t.doc.Demo().DrawFrame(0.0f);
    ASSERT_TRUE(FrameObject(t.doc, t.layer, framing));
    EXPECT_DOUBLE_EQ(framing.depth, 3.0); // the kernel's default stays
    std::printf("torus: %.3f across, fits at tz %.3f; at 3: %s\n", framing.extent, framing.fitDepth,
                framing.Hint().c_str());
    const std::string before = t.doc.Text();
    ASSERT_TRUE(t.doc.SetFloat(t.layer, t.tz, static_cast<float>(framing.fitDepth)));
    ASSERT_TRUE(FrameObject(t.doc, t.layer, framing));
    EXPECT_EQ(framing.place, FramingPlace::InFront);
    EXPECT_TRUE(framing.Hint().empty());
    ASSERT_TRUE(t.doc.Undo());
    EXPECT_EQ(t.doc.Text(), before);
    t.doc.Demo().DrawFrame(0.0f); // undo rebuilt the demo: load the mesh again

    struct Case {
        float tz;
        FramingPlace place;
        const char* hint;
    } cases[] = {
        {-50.0f, FramingPlace::BehindEye, "behind the eye (depth tz -50.00)"},
        {0.0f, FramingPlace::AroundEye, "the eye is inside the object (depth tz 0.00"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(t.doc.SetFloat(t.layer, t.tz, c.tz));
        ASSERT_TRUE(FrameObject(t.doc, t.layer, framing));
        EXPECT_EQ(framing.place, c.place);
        EXPECT_EQ(framing.Hint().rfind(c.hint, 0), 0u) << framing.Hint();
    }
}

} // namespace
