/*
 * Exercises the 3D layer from its property list down to single pixels and depth values. Meshes and
 * the environment picture are built in memory, written to scratch files and named in the
 * properties of a small demo; drawing a frame of that demo then fills the output surface and the Z
 * buffer, which the tests read back. The static helpers for projection, environment lookup,
 * culling and depth mapping are also called directly with hand-worked numbers. Drags, a save and
 * load round trip and extreme values go through the same fixture. A changed property is looked at
 * only after a new frame number has been drawn, because values are cached per frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "demo/OmzDemo.h"
#include "object3d/OglObject.h"
#include "object3d/OmzLayer3DObject.h"
#include "object3d/OmzResObject3D.h"
#include "resources/OmzResPicture.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

#define OMZ_MAKE_LWO_NO_MAIN
#include "../tools/make_lwo.cpp"

namespace {

using omztest::kInf;
using omztest::kNaN;

using Polygons = std::vector<std::vector<uint32_t>>;

// The environment picture: every texel a distinct non-zero colour.
uint32_t Texel(int x, int y) { return 0x800000u | uint32_t(x) << 8 | uint32_t(y); }

// Points are flat x, y, z triples, and each polygon lists indices into them, so index 1 means
// floats 3 to 5. The order of a polygon's corners decides which way it faces, which the culling
// tests depend on.
std::vector<unsigned char> Lwo(const std::vector<float>& points, const Polygons& polygons)
{
    lwomake::Lwo2Writer w;
    w.Points(points);
    w.Polygons(polygons);
    return w.Finish();
}

// Two squares facing the eye, a small one in front of a large one, both of
// size s overall: the large one spans s in x and y at z = +s/2, the small one
// half of that at z = -s/2. frontFirst decides which the mesh lists first.
std::vector<unsigned char> TwoSquares(float s, bool frontFirst)
{
    std::vector<float> points;
    // Appends four corners to the shared point list, so the square added first owns indices 0 to 3
    // and the second 4 to 7. The polygon list at the end relies on this, and thereby the mesh
    // order follows the call order.
    auto square = [&](float half, float z) {
        // a, d, c, b: the loader's fan gives (a, d, c) and (a, c, b), both
        // facing the eye.
        const float corners[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
        for (const auto& c : corners)
            points.insert(points.end(), {c[0], c[1], z});
    };
    if (frontFirst) {
        // The argument is half a side: s / 4 gives the small square a side of s / 2, and s / 2
        // gives the large one a side of s.
        square(s / 4, -s / 2);
        square(s / 2, s / 2);
    } else {
        square(s / 2, s / 2);
        square(s / 4, -s / 2);
    }
    return Lwo(points, {{0, 1, 2, 3}, {4, 5, 6, 7}});
}

// Searches the property list for the id and casts to the type asked for. The result is null both
// for an id that is not there and for a property of another type; most callers use it unchecked,
// so the type must match the kind listed in the property test.
template <class P> P* Prop(COmzModifiable* object, OMZ_PROP_ID id)
{
    for (COmzPropBase* p : object->GetProperties())
        if (p->GetPropId() == id)
            return dynamic_cast<P*>(p);
    return nullptr;
}
COmzProp<float>* FloatProp(COmzModifiable* o, OMZ_PROP_ID id) { return Prop<COmzProp<float>>(o, id); }

// A demo with one 3D object resource, one picture and one 3D layer naming
// both.
class Layer3D : public ::testing::Test {
protected:
    // The demo is held by one reference, taken here and given back in TearDown. The layer finds
    // its mesh and picture by name, so the two name properties must carry exactly what the
    // resources report.
    void SetUp() override
    {
        m_demo = new COmzDemo;
        m_demo->AddRef();
        m_object = static_cast<COmzResObject3D*>(m_demo->AddResObject3D());
        m_image = static_cast<COmzResImage*>(m_demo->AddResImage());
        m_layer = static_cast<COmzLayer3DObject*>(m_demo->AddLayerObject3D());
        std::vector<uint32_t> colours;
        // Rows are the outer loop, so the list runs row by row. A texel holds x in bits 8 to 15
        // and y in bits 0 to 7, with a high bit that keeps even texel (0, 0) from being 0: texel
        // (127, 127) is 0x807F7F.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                colours.push_back(Texel(x, y));
        const std::string texture = omztest::ScratchPath("env.bmp");
        omztest::WriteFile(texture, omztest::MakeBmp(256, 256, colours));
        m_image->GetFilenameProperty()->SetValue(texture);
        Prop<COmzPropString>(m_layer, PROP_OBJECT_NAME)->SetValue(m_object->GetName());
        Prop<COmzPropString>(m_layer, PROP_TEXTURE_NAME)->SetValue(m_image->GetName());
        // Without filtering a pixel is a copy of one texel, so tests can compare it exactly with
        // Texel() instead of allowing for a blend of neighbours.
        Prop<COmzPropBool>(m_layer, PROP_BILINEAR)->SetDefaultValue(false);
    }
    void TearDown() override { m_demo->Release(); }

    // The counter gives each mesh of a test its own file, so the filename property really changes
    // with every call and no earlier file is overwritten within the test.
    void SetMesh(const std::vector<unsigned char>& bytes)
    {
        const std::string path = omztest::ScratchPath("mesh" + std::to_string(++m_meshes) + ".lwo");
        omztest::WriteFile(path, bytes);
        m_object->GetFilenameProperty()->SetValue(path);
    }
    // Sets the default value, not a key. A property that a drag has given keys needs them deleted
    // before the default counts again, as the extreme value test does.
    void SetFloat(OMZ_PROP_ID id, float value) { FloatProp(m_layer, id)->SetDefaultValue(value); }

    // Property values are cached per frame, so every draw after a change
    // goes to a frame of its own.
    void NextFrame() { m_demo->DrawFrame(float(++m_frame)); }
    OMZ_Surface* Out() { return m_demo->GetSurfaceOut(); }
    uint32_t Pixel(int x, int y) { return Out()->pixels[y * Out()->width + x]; }
    // Rows of the Z buffer are COmzDemo::kWidth apart, whereas Pixel() steps by the width of the
    // output surface.
    unsigned Depth(int x, int y) { return m_demo->GetZBuffer()[y * COmzDemo::kWidth + x]; }
    // Counts by colour alone: this works because the background is 0 and no texel of the test
    // picture is.
    int DrawnPixels()
    {
        int n = 0;
        for (int i = 0; i < Out()->PixelCount(); ++i)
            n += Out()->pixels[i] != 0;
        return n;
    }
    // 0xFFFF marks a depth that nothing was drawn to. The mapped depths checked here end at 32766,
    // so a drawn pixel cannot be mistaken for an empty one.
    int WrittenDepths()
    {
        int n = 0;
        for (int i = 0; i < COmzDemo::kWidth * COmzDemo::kHeight; ++i)
            n += m_demo->GetZBuffer()[i] != 0xFFFF;
        return n;
    }
    // Returns a copy, since the surface is drawn over by the next frame and could not serve as a
    // reference.
    std::vector<uint32_t> Frame()
    {
        return std::vector<uint32_t>(Out()->pixels, Out()->pixels + Out()->PixelCount());
    }

    COmzDemo* m_demo = nullptr;
    COmzResObject3D* m_object = nullptr;
    COmzResImage* m_image = nullptr;
    COmzLayer3DObject* m_layer = nullptr;
    int m_meshes = 0;
    int m_frame = 0;
};

// ---- Properties, factory ---------------------------------------------------

TEST_F(Layer3D, PropertiesInOrderWithTheirKindsDefaultsAndFlags)
{
    struct Expected {
        const char* text;
        char kind; // s string, b bool, i int, f float
        // One float stands for every kind: bools are compared with value != 0, ints after a cast,
        // and strings ignore it.
        float value;
        bool animable, interpolate;
    };
    const Expected expected[] = {
        {"Name", 's', 0, false, false},           {"Visible", 'b', 1, false, true},
        {"Alpha", 'i', 255, true, true},          {"Zoom", 'f', 1, true, true},
        {"Bilinear filtering", 'b', 1, false, true}, {"Object Name", 's', 0, false, false},
        {"Texture Name", 's', 0, false, false},   {"vxx", 'f', 1, true, true},
        {"vxy", 'f', 0, true, true},              {"vxz", 'f', 0, true, true},
        {"vyx", 'f', 0, true, true},              {"vyy", 'f', 1, true, true},
        {"vyz", 'f', 0, true, true},              {"vzx", 'f', 0, true, true},
        {"vzy", 'f', 0, true, true},              {"vzz", 'f', 1, true, true},
        {"tx", 'f', 0, true, true},               {"ty", 'f', 0, true, true},
        {"tz", 'f', 3, true, true},
    };
    // Built directly rather than taken from the fixture, whose layer already has its filtering
    // switched off and its resource names filled in.
    COmzLayer3DObject fresh(m_demo);
    const OMZ_PropList& props = fresh.GetProperties();
    ASSERT_EQ(props.size(), std::size(expected));
    for (size_t i = 0; i < props.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        COmzPropBase* p = props[i];
        EXPECT_EQ(p->GetPropIdString(), expected[i].text);
        EXPECT_EQ(p->GetAnimable(), expected[i].animable);
        EXPECT_EQ(p->GetInterpolate(), expected[i].interpolate);
        switch (expected[i].kind) {
        case 's':
            ASSERT_NE(dynamic_cast<COmzPropString*>(p), nullptr);
            // Index 0 is the name, which is checked for its kind only; the other strings must
            // start out empty.
            if (i > 0) {
                EXPECT_EQ(dynamic_cast<COmzPropString*>(p)->GetValue(), "");
            }
            break;
        case 'b':
            ASSERT_NE(dynamic_cast<COmzPropBool*>(p), nullptr);
            EXPECT_EQ(dynamic_cast<COmzPropBool*>(p)->GetDefaultValue(), expected[i].value != 0);
            break;
        case 'i':
            ASSERT_NE(dynamic_cast<COmzProp<int>*>(p), nullptr);
            EXPECT_EQ(dynamic_cast<COmzProp<int>*>(p)->GetDefaultValue(), int(expected[i].value));
            EXPECT_FALSE(dynamic_cast<COmzProp<int>*>(p)->HasRange());
            break;
        default: {
            auto* f = dynamic_cast<COmzProp<float>*>(p);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetDefaultValue(), expected[i].value);
            // Zoom is the one float expected to have a range, 1 to 8; the matrix and position
            // values must accept any number.
            const bool isZoom = p->GetPropId() == PROP_ZOOM;
            EXPECT_EQ(f->HasRange(), isZoom);
            if (isZoom) {
                EXPECT_EQ(f->GetMin(), 1.0f);
                EXPECT_EQ(f->GetMax(), 8.0f);
            }
        }
        }
    }
    // Both are read before any draw, so the layer's own matrix and position have to agree with the
    // property defaults from construction on.
    EXPECT_EQ(fresh.GetMatrix().m[0][0], 1.0f);
    EXPECT_EQ(fresh.GetTz(), 3.0f);
}

TEST_F(Layer3D, FactoryNamesAndClass)
{
    EXPECT_EQ(m_layer->GetClass(), "COmzLayer3DObject");
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The prefix is 10 characters long, hence the number is read from offset 10, and the
    // next layer must carry the number after it.
    EXPECT_EQ(m_layer->GetName().rfind("3D object ", 0), 0u);
    const int n = std::atoi(m_layer->GetName().c_str() + 10);
    EXPECT_EQ(m_demo->AddLayerObject3D()->GetName(), "3D object " + std::to_string(n + 1));
}

// ---- Per-corner arithmetic ---------------------------------------------------

TEST(Layer3DMath, Projection)
{
    struct Case {
        float x, y, z, sx, sy;
    };
    // The expected values follow sx = 256 + 512 * x / z and sy = 128 + 512 * y / z: for (1, 0.5,
    // 2) that is 256 + 256 = 512 and 128 + 128 = 256. At z = 0 the result is the middle of the
    // frame instead of a division by zero. A negative z is still divided by, which mirrors the
    // point: 256 - 153.6 = 102.4.
    const Case cases[] = {
        {1, 0.5f, 2, 512, 256}, {0, 0, 3, 256, 128}, {-1, -0.5f, 2, 0, 0}, {5, 7, 0, 256, 128}, {0.3f, 0, -1, 102.4f, 128},
    };
    for (const Case& c : cases) {
        float sx, sy;
        COmzLayer3DObject::Project(c.x, c.y, c.z, sx, sy);
        EXPECT_FLOAT_EQ(sx, c.sx) << c.x << " " << c.y << " " << c.z;
        EXPECT_FLOAT_EQ(sy, c.sy) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(Layer3DMath, EnvironmentCoordinates)
{
    // Each coordinate is 127 + 127 * the normal's component, so -1, 0 and 1 give 0, 127 and 254. A
    // normal pointing straight at the eye has x = y = 0 and samples texel (127, 127), the colour
    // the drawing tests look for.
    const MAT3f identity;
    float u, v;
    COmzLayer3DObject::EnvironmentCoords(identity, 1, 0, 0, u, v);
    EXPECT_EQ(u, 254.0f);
    EXPECT_EQ(v, 127.0f);
    COmzLayer3DObject::EnvironmentCoords(identity, 0, -1, 0, u, v);
    EXPECT_EQ(u, 127.0f);
    EXPECT_EQ(v, 0.0f);
    // The normal is turned by the matrix: a quarter turn about z sends
    // (1, 0, 0) to (0, 1, 0).
    MAT3f quarter;
    quarter.Build(0, 0, 1.57079632679f);
    COmzLayer3DObject::EnvironmentCoords(quarter, 1, 0, 0, u, v);
    // The quarter turn is a rounded float, so its cosine is not exactly 0 and the result needs a
    // tolerance, unlike the identity cases above.
    EXPECT_NEAR(u, 127.0f, 1e-4);
    EXPECT_NEAR(v, 254.0f, 1e-4);
}

TEST(Layer3DMath, SwappingTwoCornersFlipsTheCulling)
{
    // The sign is that of the cross product of the edges P1P2 and P1P3: 1 * 1 - 0 * 0 = 1 in the
    // first order, 0 * 0 - 1 * 1 = -1 once P2 and P3 are swapped.
    OMZ_CameraCorner p1{}, p2{}, p3{};
    p2.x = 1; // P1 (0, 0), P2 (1, 0), P3 (0, 1): f = 1 > 0
    p3.y = 1;
    EXPECT_TRUE(COmzLayer3DObject::IsBackFacing(p1, p2, p3));
    EXPECT_FALSE(COmzLayer3DObject::IsBackFacing(p1, p3, p2));
    EXPECT_FALSE(COmzLayer3DObject::IsBackFacing(p1, p1, p3)); // f = 0 is drawn
}

TEST(Layer3DMath, DepthMappingChoice)
{
    const MAT3f identity;
    OMZ_DepthMapping m;
    // A flat object wider than its distance: depth stays z' * 32767 / A.
    const float wide[6] = {-5, 5, -5, 5, -0.5f, 0.5f};
    // The bounds are pairs of minimum and maximum for x, y and z. The largest extent is 10 and the
    // farthest depth 3 + 0.5 = 3.5, so 3.5 * 3276.7 = 11468 stays within 32767 and the
    // proportional mapping can be kept.
    ASSERT_TRUE(COmzLayer3DObject::ChooseDepthMapping(wide, identity, 3, m));
    EXPECT_TRUE(m.fromCameraDepth);
    EXPECT_EQ(m.scale, 32767.0f / 10.0f);
    EXPECT_EQ(m.offset, 0.0f);
    // A unit cube at distance 3 would reach 3.5 * 32767: its depth range
    // 2.5 .. 3.5 is spread over 2 .. 32766 instead.
    const float cube[6] = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    ASSERT_TRUE(COmzLayer3DObject::ChooseDepthMapping(cube, identity, 3, m));
    // False means the mapping takes the turned z before the distance is added, which is why the
    // checks feed in -0.5 and 0.5 rather than 2.5 and 3.5. The scale is 32764 and the offset
    // 16384: -0.5 * 32764 + 16384 = 2.
    EXPECT_FALSE(m.fromCameraDepth);
    EXPECT_EQ(-0.5f * m.scale + m.offset, 2.0f);
    EXPECT_EQ(0.5f * m.scale + m.offset, 32766.0f);
    // A cube turned by 45 degrees about y, centred 1 unit away, reaches
    // from about -0.41 (behind the eye) to 2.41: camera depths 0 .. 2.41
    // are spread over 2 .. 32766.
    const float cube2[6] = {-1, 1, -1, 1, -1, 1};
    MAT3f turned;
    turned.Build(0, 0.785398163f, 0);
    ASSERT_TRUE(COmzLayer3DObject::ChooseDepthMapping(cube2, turned, 1, m));
    // Here the input is the camera depth, because the near end of the range is cut off at the eye:
    // depth 0 maps to the offset 2, and the far corner at 1 + sqrt(2) maps to 32766.
    EXPECT_TRUE(m.fromCameraDepth);
    EXPECT_EQ(m.offset, 2.0f);
    EXPECT_NEAR((1 + std::sqrt(2.0f)) * m.scale + m.offset, 32766.0f, 0.1);
    // A single point (A = 0): one constant depth, nothing divides by zero.
    const float point[6] = {1, 1, 2, 2, 3, 3};
    ASSERT_TRUE(COmzLayer3DObject::ChooseDepthMapping(point, identity, 3, m));
    EXPECT_EQ(m.scale, 0.0f);
    EXPECT_TRUE(std::isfinite(m.offset));
    // Wholly behind the eye, or values that are not finite: nothing to draw.
    EXPECT_FALSE(COmzLayer3DObject::ChooseDepthMapping(cube, identity, -1, m));
    EXPECT_FALSE(COmzLayer3DObject::ChooseDepthMapping(cube, identity, kNaN, m));
    EXPECT_FALSE(COmzLayer3DObject::ChooseDepthMapping(cube, identity, kInf, m));
    // Bounds with each minimum above its maximum, the state of a box that no point has been added
    // to. They must be refused, not turned into a huge negative extent.
    const float empty[6] = {3.4028235e38f, -3.4028235e38f, 3.4028235e38f, -3.4028235e38f, 3.4028235e38f,
                            -3.4028235e38f};
    EXPECT_FALSE(COmzLayer3DObject::ChooseDepthMapping(empty, identity, 3, m));
}

// ---- Drawing -----------------------------------------------------------------

TEST_F(Layer3D, SmallObjectAtTheDefaultPlacementIsDrawnFrontOverBack)
{
    // The largest size puts the front square at 3 - 1.95 = 1.05, just beyond the near limit of 1.
    // In both mesh orders the front square has to win, so the result must come from the depth test
    // and not from the drawing order.
    for (float size : {0.01f, 0.1f, 1.0f, 2.9f, 3.9f})
        for (bool frontFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (frontFirst ? " front first" : " back first"));
            SetMesh(TwoSquares(size, frontFirst));
            NextFrame();
            // Both squares face the eye: their normals sample texel (127, 127).
            EXPECT_EQ(Pixel(256, 128), Texel(127, 127));
            EXPECT_NEAR(Depth(256, 128), 2, 1); // the front square, nearest depth
            // Just outside the front square only the back one shows.
            const float front = (size / 4) * 512 / (3 - size / 2);
            const float back = (size / 2) * 512 / (3 + size / 2);
            const int probe = 256 + int((front + back) / 2);
            // Leaves out sizes with no usable rim: at 0.01 both squares are under a pixel in half
            // width, and at 2.9 and 3.9 the nearer square looks larger and hides the back one. The
            // check therefore runs for 0.1 and 1.
            if (back - front > 2) {
                EXPECT_NEAR(Depth(probe, 128), 32766, 1);
                EXPECT_EQ(Pixel(probe, 128), Texel(127, 127));
            }
        }
}

TEST_F(Layer3D, TheBoxCentreLandsOnTheMiddleOfTheFrame)
{
    // One triangle from the box centre (0, 0, 0) down and to the right; a
    // degenerate triangle at (-1, -1, 0) only widens the box.
    SetMesh(Lwo({0, 0, 0, 0, 1, 0, 1, 1, 0, -1, -1, 0}, {{0, 1, 2}, {3, 3, 3}}));
    NextFrame();
    // Corner (256, 128): row 128 is the apex (empty), row 129 starts with
    // pixel 257 (a pixel is covered when left < x <= right).
    EXPECT_EQ(Pixel(257, 129), Texel(127, 127));
    EXPECT_EQ(Pixel(256, 129), 0u);
    for (int x = 250; x < 262; ++x)
        EXPECT_EQ(Pixel(x, 128), 0u) << x;
    // Colour and depth are written together, so the two counts must agree.
    EXPECT_EQ(DrawnPixels(), WrittenDepths());
}

TEST_F(Layer3D, MatrixRowsAreNormalisedThenMadeARotation)
{
    SetMesh(TwoSquares(1, true));
    struct Case {
        float rows[3][3];
    };
    const Case cases[] = {
        {{{2, 0, 0}, {0, 3, 0}, {0, 0, 0.5f}}},  // long rows are divided by their length
        {{{0.05f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, // a short row is kept, the rotation fixes it
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                SetFloat(OMZ_PROP_ID(PROP_VXX + 3 * i + j), c.rows[i][j]);
        // The ids from PROP_VXX on have to be consecutive in row order for 3 * i + j to hit the
        // right property. All rows lie along the axes, so the corrected matrix must be the
        // identity exactly and is compared without a tolerance.
        NextFrame();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(m_layer->GetMatrix().m[i][j], i == j ? 1.0f : 0.0f) << c.rows[0][0] << " " << i << j;
        EXPECT_NEAR(Depth(256, 128), 2, 1);
    }
}

TEST_F(Layer3D, WideFlatObjectKeepsDepthProportionalToDistance)
{
    // 10 units wide, 1 deep, at distance 3: z' * 32767 / 10 fits.
    std::vector<float> points;
    for (float z : {-0.5f, 0.5f}) {
        const float h = z < 0 ? 0.5f : 5.0f;
        const float corners[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
        for (const auto& c : corners)
            points.insert(points.end(), {c[0], c[1], z});
    }
    // The far square, points 4 to 7, is listed first, so the near one has to replace it by its
    // smaller depth.
    SetMesh(Lwo(points, {{4, 5, 6, 7}, {0, 1, 2, 3}}));
    NextFrame();
    EXPECT_EQ(Depth(256, 128), 8191u);  // 2.5 * 3276.7
    // The near square reaches 0.5 * 512 / 2.5 = 102 pixels from the middle, far from column 2,
    // while the far one spans the whole row. Depths are cut to whole numbers: 3.5 * 3276.7 =
    // 11468.45 gives 11468.
    EXPECT_EQ(Depth(2, 128), 11468u);   // 3.5 * 3276.7, back square only
    EXPECT_EQ(Pixel(256, 128), Texel(127, 127));
}

TEST_F(Layer3D, NearPlaneSkipsOnlyTrianglesWhollyInFront)
{
    struct Case {
        float z0, z1, z2, tz; // mesh depths of the corners and "tz"
        bool drawn;
    };
    // The mesh is centred on its box, so camera depth = z - centre + tz.
    const Case cases[] = {
        {0, 0, 0, 0.5f, false},        // all at 0.5
        {0, 0, 0.5f, 0.75f, true},     // 0.5, 0.5, 1.0
        {0, 0, 0.4f, 0.7f, false},     // 0.5, 0.5, 0.9
        {0, 0, 0, 1.0f, true},         // all at 1.0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        // The corners are in the order that faces the eye, and x and y of 0.2 keep part of the
        // triangle in view at each of these depths. An empty frame can thus only come from the
        // near limit: a triangle is dropped when all three corners are nearer than 1, and one
        // corner at 1 is enough to keep it.
        SetMesh(Lwo({-0.2f, -0.2f, c.z0, -0.2f, 0.2f, c.z1, 0.2f, 0.2f, c.z2}, {{0, 1, 2}}));
        SetFloat(PROP_TZ, c.tz);
        NextFrame();
        EXPECT_EQ(DrawnPixels() > 0, c.drawn);
        EXPECT_EQ(WrittenDepths() > 0, c.drawn);
    }
}

TEST_F(Layer3D, BackFacingTrianglesAreCulled)
{
    const std::vector<float> points = {-0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
    SetMesh(Lwo(points, {{0, 1, 2}}));
    NextFrame();
    EXPECT_GT(DrawnPixels(), 1000);
    // The same three points with two indices swapped. Nothing else changes, so the empty frame is
    // due to the facing alone.
    SetMesh(Lwo(points, {{0, 2, 1}}));
    NextFrame();
    EXPECT_EQ(DrawnPixels(), 0);
    EXPECT_EQ(WrittenDepths(), 0);
}

TEST_F(Layer3D, SampleTorusDrawsAndAlphaAndZoomChangeNothing)
{
    m_object->GetFilenameProperty()->SetValue(OMZ_SOURCE_DIR "/data/demo/torus.lwo");
    // Turned back on, so that the comparison of whole frames below also covers filtered sampling.
    Prop<COmzPropBool>(m_layer, PROP_BILINEAR)->SetDefaultValue(true);
    MAT3f tilt;
    tilt.Build(0.6f, 0.3f, 0.1f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            SetFloat(OMZ_PROP_ID(PROP_VXX + 3 * i + j), tilt.m[i][j]);
    NextFrame();
    ASSERT_NE(m_object->GetMesh(), nullptr);
    const std::vector<uint32_t> reference = Frame();
    EXPECT_GT(DrawnPixels(), 10000);

    Prop<COmzProp<int>>(m_layer, PROP_ALPHA)->SetDefaultValue(0);
    SetFloat(PROP_ZOOM, 8.0f);
    NextFrame();
    EXPECT_EQ(Frame(), reference);
    // Repeats the comparison with values that make no sense for either property: this layer must
    // not let alpha or zoom reach its pixels at all.
    Prop<COmzProp<int>>(m_layer, PROP_ALPHA)->SetDefaultValue(-7);
    SetFloat(PROP_ZOOM, kNaN);
    NextFrame();
    EXPECT_EQ(Frame(), reference);
}

TEST_F(Layer3D, MissingOrWrongResourcesDrawNothing)
{
    SetMesh(TwoSquares(1, true));
    NextFrame();
    // Shows that the starting setup does draw; without it the empty frames below would prove
    // nothing.
    ASSERT_GT(DrawnPixels(), 0);

    struct Case {
        std::string object, texture, meshFile, textureFile;
    };
    const std::string objectName = m_object->GetName(), imageName = m_image->GetName();
    const std::string meshFile = m_object->GetFilenameProperty()->GetValue();
    const std::string textureFile = m_image->GetFilenameProperty()->GetValue();
    const Case cases[] = {
        {"", imageName, meshFile, textureFile},
        {objectName, "", meshFile, textureFile},
        {"no such object", imageName, meshFile, textureFile},
        {objectName, "no such picture", meshFile, textureFile},
        {imageName, imageName, meshFile, textureFile},   // object name names a picture
        {objectName, objectName, meshFile, textureFile}, // texture name names an object
        {objectName, imageName, "", textureFile},        // no mesh
        {objectName, imageName, omztest::ScratchPath("missing.lwo"), textureFile},
        {objectName, imageName, meshFile, omztest::ScratchPath("missing.bmp")}, // no picture
        {m_layer->GetName(), imageName, meshFile, textureFile}, // names a layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object + " / " + c.texture + " / " + c.meshFile + " / " + c.textureFile);
        // Each case sets all four values, so none inherits a broken name or file from the case
        // before it.
        Prop<COmzPropString>(m_layer, PROP_OBJECT_NAME)->SetValue(c.object);
        Prop<COmzPropString>(m_layer, PROP_TEXTURE_NAME)->SetValue(c.texture);
        m_object->GetFilenameProperty()->SetValue(c.meshFile);
        m_image->GetFilenameProperty()->SetValue(c.textureFile);
        NextFrame();
        EXPECT_EQ(DrawnPixels(), 0);
        EXPECT_EQ(WrittenDepths(), 0);
        // The layer must also report the refusal when called directly, not just leave the frame
        // empty.
        EXPECT_FALSE(m_layer->Draw(Out(), nullptr));
    }
}

TEST_F(Layer3D, DrawNeverUsesBackAndRefusesTargetsLargerThanTheZBuffer)
{
    SetMesh(TwoSquares(1, true));
    NextFrame();
    // One row more than the Z buffer has: drawing to it would index depths past the buffer's end,
    // so the layer has to refuse before writing anything.
    OMZ_Surface* large = omztest::MakeSurface(COmzDemo::kWidth, COmzDemo::kHeight + 1, 0);
    large->AddRef();
    // Draw is called outside DrawFrame here, so the depths left by the frame above must be reset
    // by hand before new writes can be detected.
    std::fill(m_demo->GetZBuffer(), m_demo->GetZBuffer() + COmzDemo::kWidth * COmzDemo::kHeight, 0xFFFF);
    EXPECT_FALSE(m_layer->Draw(large, nullptr));
    EXPECT_EQ(WrittenDepths(), 0);
    large->Release();
    EXPECT_FALSE(m_layer->Draw(nullptr, nullptr));
}

// ---- Editing -----------------------------------------------------------------

TEST_F(Layer3D, DragIncrements)
{
    // Largest extent 2: moves are 0.006 per pixel.
    SetMesh(Lwo({-1, -0.5f, 0, -1, 0.5f, 0, 1, 0.5f, 0.25f}, {{0, 1, 2}}));
    NextFrame();

    m_layer->BeginDrag(100, 50);
    // Ten pixels to the right turn the object by 0.1 about y, which is 0.01 radians a pixel. The
    // result must show up both in the layer's matrix and in the nine properties.
    m_layer->Drag(110, 50, OMZ_BUTTON_LEFT);
    MAT3f expected;
    expected.Build(0, 0.1f, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(m_layer->GetMatrix().m[i][j], expected.m[i][j], 1e-6) << i << j;
            EXPECT_NEAR(FloatProp(m_layer, OMZ_PROP_ID(PROP_VXX + 3 * i + j))->GetValue(), expected.m[i][j], 1e-6);
        }

    m_layer->Drag(120, 50, OMZ_BUTTON_RIGHT | OMZ_BUTTON_MIDDLE); // right wins
    // The step is measured from the last drag position, not from BeginDrag: 120 - 110 = 10 pixels,
    // times 0.006 is 0.06. Depth staying at 3 shows that the middle button was ignored.
    EXPECT_NEAR(FloatProp(m_layer, PROP_TX)->GetValue(), 0.06f, 1e-6);
    EXPECT_EQ(FloatProp(m_layer, PROP_TY)->GetValue(), 0.0f);
    EXPECT_EQ(FloatProp(m_layer, PROP_TZ)->GetValue(), 3.0f);
    m_layer->Drag(120, 40, OMZ_BUTTON_MIDDLE); // 10 pixels up: away
    EXPECT_NEAR(FloatProp(m_layer, PROP_TZ)->GetValue(), 3.06f, 1e-6);
    EXPECT_NEAR(FloatProp(m_layer, PROP_TX)->GetValue(), 0.06f, 1e-6);
    // The values are keys at the current frame of animated properties.
    EXPECT_EQ(FloatProp(m_layer, PROP_TZ)->GetTrack().size(), 1u);
    EXPECT_EQ(FloatProp(m_layer, PROP_VZZ)->GetTrack().size(), 1u);

    // Other buttons move nothing but still store the drag position.
    m_layer->Drag(200, 200, 0x8);
    m_layer->Drag(210, 200, OMZ_BUTTON_RIGHT);
    EXPECT_NEAR(FloatProp(m_layer, PROP_TX)->GetValue(), 0.12f, 1e-6);
    EXPECT_NEAR(m_layer->GetTx(), 0.12f, 1e-6);
}

TEST_F(Layer3D, DragWithoutAMeshChangesNothing)
{
    // The object has no file yet, so there is no mesh whose extent could scale a move. The left
    // drag further down shows that turning is refused as well, this time with a name that leads to
    // a picture. Empty tracks prove that not even an unchanged value was written as a key.
    m_layer->BeginDrag(0, 0);
    m_layer->Drag(10, 10, OMZ_BUTTON_RIGHT);
    EXPECT_EQ(FloatProp(m_layer, PROP_TX)->GetValue(), 0.0f);
    EXPECT_TRUE(FloatProp(m_layer, PROP_TX)->GetTrack().empty());
    Prop<COmzPropString>(m_layer, PROP_OBJECT_NAME)->SetValue(m_image->GetName());
    m_layer->Drag(20, 20, OMZ_BUTTON_LEFT);
    EXPECT_TRUE(FloatProp(m_layer, PROP_VXX)->GetTrack().empty());
}

TEST_F(Layer3D, DragStartsFromThePropertiesEvenBeforeAnyDraw)
{
    // A document's placement survives a drag made before the layer could
    // draw (here its picture is missing).
    SetMesh(Lwo({-1, -0.5f, 0, -1, 0.5f, 0, 1, 0.5f, 0.25f}, {{0, 1, 2}}));
    m_image->GetFilenameProperty()->SetValue("");
    SetFloat(PROP_TZ, 7.0f);
    SetFloat(PROP_TY, -1.0f);
    NextFrame();
    m_layer->BeginDrag(0, 0);
    m_layer->Drag(10, 0, OMZ_BUTTON_RIGHT);
    EXPECT_NEAR(FloatProp(m_layer, PROP_TX)->GetValue(), 0.06f, 1e-6);
    // The layer's own position starts at depth 3 and height 0. Had the drag started from that
    // instead of the properties, it would have overwritten 7 and -1.
    EXPECT_EQ(FloatProp(m_layer, PROP_TY)->GetValue(), -1.0f);
    EXPECT_EQ(FloatProp(m_layer, PROP_TZ)->GetValue(), 7.0f);
}

// ---- Documents -----------------------------------------------------------------

TEST_F(Layer3D, SaveAndLoadThroughADemoKeepEverything)
{
    SetMesh(TwoSquares(1, true));
    SetFloat(PROP_TZ, 4.5f);
    // The two keys surround frame 15, which is drawn below, so the comparison covers a value
    // between keys as well as frame 0, which lies before the first one.
    FloatProp(m_layer, PROP_VXY)->AddKey(10, OMZ_FloatToWord(0.25f));
    FloatProp(m_layer, PROP_VXY)->AddKey(20, OMZ_FloatToWord(-0.5f));
    Prop<COmzProp<int>>(m_layer, PROP_ALPHA)->AddKey(3, OMZ_IntToWord(17));
    Prop<COmzPropBool>(m_layer, PROP_VISIBLE)->SetDefaultValue(true);
    std::string first;
    ASSERT_TRUE(m_demo->Save(first));
    EXPECT_NE(first.find("<COmzLayer3DObject>"), std::string::npos);

    COmzDemo* copy = new COmzDemo;
    copy->AddRef();
    ASSERT_TRUE(copy->LoadFromText(first, "layer3d"));
    std::string second;
    ASSERT_TRUE(copy->Save(second));
    // Saving the loaded copy must give the same text, so whatever the format writes is also read
    // back. The checks that follow make sure the values themselves arrived in a layer of the right
    // class.
    EXPECT_EQ(second, first);
    auto* loaded = dynamic_cast<COmzLayer3DObject*>(copy->GetLayerByName(m_layer->GetName()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(FloatProp(loaded, PROP_TZ)->GetDefaultValue(), 4.5f);
    EXPECT_EQ(FloatProp(loaded, PROP_VXY)->GetTrack().size(), 2u);

    // The loaded demo draws the same frame.
    for (float frame : {0.0f, 15.0f}) {
        m_demo->DrawFrame(frame);
        copy->DrawFrame(frame);
        const OMZ_Surface* a = m_demo->GetSurfaceOut();
        const OMZ_Surface* b = copy->GetSurfaceOut();
        EXPECT_GT(DrawnPixels(), 0);
        EXPECT_TRUE(std::equal(a->pixels, a->pixels + a->PixelCount(), b->pixels)) << frame;
    }
    copy->Release();
}

// ---- Hostile values ------------------------------------------------------------

TEST_F(Layer3D, NaNAndHugeValuesNeverCrash)
{
    m_object->GetFilenameProperty()->SetValue(OMZ_SOURCE_DIR "/data/demo/torus.lwo");
    const float values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3.4e38f, 1e-30f, 0.0f, -3.0f};
    const OMZ_PROP_ID ids[] = {PROP_VXX, PROP_VXY, PROP_VXZ, PROP_VYX, PROP_VYY, PROP_VYZ,
                               PROP_VZX, PROP_VZY, PROP_VZZ, PROP_TX,  PROP_TY,  PROP_TZ};
    // Runs 12 properties with 9 values each, one bad value at a time. The drags feed the same
    // value in as a mouse position too, so it reaches the turning and moving code as well as the
    // drawing.
    for (OMZ_PROP_ID id : ids)
        for (float value : values) {
            SetFloat(id, value);
            NextFrame();
            m_layer->BeginDrag(value, 0);
            m_layer->Drag(10, value, OMZ_BUTTON_LEFT);
            m_layer->Drag(value, value, OMZ_BUTTON_RIGHT);
            m_layer->Drag(-value, 1e30f, OMZ_BUTTON_MIDDLE);
            m_demo->DrawFrame(1e9f);
            // Back to a sane placement for the next case.
            for (OMZ_PROP_ID reset : ids) {
                COmzProp<float>* p = FloatProp(m_layer, reset);
                // The drags above leave keys, which would go on overriding the default, so they
                // are removed first. The comparison then yields 1 for the diagonal of the matrix
                // and 0 for the rest.
                p->DeleteKeys(INT32_MIN, INT32_MAX);
                p->SetDefaultValue(reset == PROP_TZ ? 3.0f : (reset == PROP_VXX || reset == PROP_VYY || reset == PROP_VZZ));
            }
        }
    NextFrame();
    // A normal picture after all the cases shows that no bad value lingers in the layer once its
    // properties are back to normal.
    EXPECT_GT(DrawnPixels(), 0);
}

TEST_F(Layer3D, HostileMeshCoordinatesNeverCrash)
{
    const std::vector<std::vector<float>> meshes = {
        {kNaN, 0, 0, 1, 0, 0, 0, 1, 0},
        {-1e30f, 0, 0, 1e30f, 0, 0, 0, 1e30f, 0},
        {-3.4e38f, -3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f, 0, 1, 0},
        {kInf, 0, 0, 0, -kInf, 0, 0, 0, 1},
        {1, 1, 1, 1, 1, 1, 1, 1, 1}, // every point the same: A = 0
        {0, 0, 0, 1e-30f, 0, 0, 0, 1e-30f, 0},
    };
    for (const std::vector<float>& points : meshes) {
        // Both corner orders are listed, so culling cannot drop the whole mesh merely because of
        // the way it faces.
        SetMesh(Lwo(points, {{0, 1, 2}, {0, 2, 1}}));
        NextFrame();
        m_layer->BeginDrag(0, 0);
        m_layer->Drag(5, 5, OMZ_BUTTON_RIGHT);
        m_layer->Drag(5, 9, OMZ_BUTTON_MIDDLE);
        // Draws again with the position the two drags have just stored, which was worked out from
        // the mesh's extreme extent. There is nothing to compare: the test passes by getting
        // through every mesh.
        NextFrame();
    }
}

} // namespace
