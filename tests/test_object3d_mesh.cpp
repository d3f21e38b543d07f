/*
 * Fills meshes from small hand-written arrays and checks what comes out: one vertex for each
 * triangle corner, holding normal, texture position and point, and a box around the points. Every
 * test builds its own OGLObject, so none depends on another or on their order. The later tests
 * check the edges: refused input, empty input and the reference count.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "OmzKernel.h"
#include "object3d/OglObject.h"

namespace {

// Copies the six floats into a vector so that one comparison covers the whole box. They run
// minimum then maximum for x, y and z, so the array must hold at least six.
std::vector<float> Box(const OGLObject& mesh)
{
    return std::vector<float>(mesh.GetBoundingBox(), mesh.GetBoundingBox() + 6);
}

TEST(OglObject, StartsEmptyWithAnInvertedBox)
{
    OGLObject mesh;
    EXPECT_EQ(mesh.GetRefCount(), 0);
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetVertices(), nullptr);
    // With each minimum at FLT_MAX and each maximum at -FLT_MAX, the first ordinary point compared
    // against the box replaces both ends.
    EXPECT_EQ(Box(mesh), (std::vector<float>{FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX}));
    EXPECT_EQ(mesh.GetClass(), "OGLObject");
}

TEST(OglObject, OneTriangleGivesThreeCornersAndItsBox)
{
    const float points[] = {0, 0, 0, 2, 0, 0, 0, 4, 1};
    const float normals[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int32_t triangle[] = {0, 1, 2};
    OGLObject mesh;
    ASSERT_TRUE(mesh.Fill(3, points, normals, nullptr, 1, triangle));
    EXPECT_EQ(mesh.GetVertexCount(), 3);
    EXPECT_EQ(Box(mesh), (std::vector<float>{0, 2, 0, 4, 0, 1}));
    const OGLVertex& c = mesh.GetVertices()[2];
    const std::vector<float> corner = {c.nx, c.ny, c.nz, c.u, c.v, c.x, c.y, c.z};
    EXPECT_EQ(corner, (std::vector<float>{0, 0, 1, 0, 0, 0, 4, 1})); // no map: u = v = 0
}

TEST(OglObject, TextureVIsFlipped)
{
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float normals[9] = {};
    const float uv[] = {0.25f, 0.75f, 1, 0, 0, 1};
    const int32_t triangle[] = {0, 1, 2};
    OGLObject mesh;
    ASSERT_TRUE(mesh.Fill(3, points, normals, uv, 1, triangle));
    const OGLVertex* v = mesh.GetVertices();
    EXPECT_EQ(v[0].u, 0.25f);
    // v is stored as 1 - v: 0.75 becomes 0.25 here, 0 becomes 1 and 1 becomes 0, while u stays as
    // given.
    EXPECT_EQ(v[0].v, 0.25f);
    EXPECT_EQ(v[1].v, 1.0f);
    EXPECT_EQ(v[2].v, 0.0f);
}

TEST(OglObject, SharedPointsAreRepeated)
{
    const float points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const int32_t triangles[] = {0, 1, 2, 0, 2, 3};
    OGLObject mesh;
    ASSERT_TRUE(mesh.Fill(4, points, normals, nullptr, 2, triangles));
    ASSERT_EQ(mesh.GetVertexCount(), 6);
    const OGLVertex* v = mesh.GetVertices();
    // The six corners are points 0, 1, 2, 0, 2, 3, so corner 3 repeats point 0 and corner 4
    // repeats point 2.
    EXPECT_EQ(v[0].x, v[3].x);
    EXPECT_EQ(v[2].x, v[4].x);
    EXPECT_EQ(v[2].y, v[4].y);
}

TEST(OglObject, RefusedFillLeavesTheMeshUntouched)
{
    const float points[] = {0, 0, 0, 2, 0, 0, 0, 4, 1};
    const float normals[9] = {};
    const int32_t good[] = {0, 1, 2};
    // Three points allow the indices 0 to 2, so 3 is the first one too high.
    const int32_t outside[] = {0, 1, 3};
    const int32_t negative[] = {0, -1, 2};
    OGLObject mesh;
    // The good fill comes first: its count and box must survive all five refusals.
    ASSERT_TRUE(mesh.Fill(3, points, normals, nullptr, 1, good));
    EXPECT_FALSE(mesh.Fill(3, points, normals, nullptr, 1, outside));
    EXPECT_FALSE(mesh.Fill(3, points, normals, nullptr, 1, negative));
    EXPECT_FALSE(mesh.Fill(3, points, normals, nullptr, -1, good));
    EXPECT_FALSE(mesh.Fill(3, nullptr, normals, nullptr, 1, good));
    EXPECT_FALSE(mesh.Fill(3, points, normals, nullptr, 1, nullptr));
    EXPECT_EQ(mesh.GetVertexCount(), 3);
    EXPECT_EQ(Box(mesh), (std::vector<float>{0, 2, 0, 4, 0, 1}));
}

TEST(OglObject, EmptyFillResetsTheBox)
{
    const float points[] = {0, 0, 0, 2, 0, 0, 0, 4, 1};
    const float normals[9] = {};
    const int32_t good[] = {0, 1, 2};
    OGLObject mesh;
    ASSERT_TRUE(mesh.Fill(3, points, normals, nullptr, 1, good));
    // Null arrays are accepted here because both counts are zero; with counts above zero they are
    // refused.
    ASSERT_TRUE(mesh.Fill(0, nullptr, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetVertices(), nullptr);
    EXPECT_EQ(Box(mesh)[0], FLT_MAX);
}

TEST(OglObject, ReleaseDeletesAtTheLastReference)
{
    // Made with new because the last Release deletes it. The count starts at 0, so the two AddRef
    // calls are matched by two Release calls, and it can be read only before the second.
    OGLObject* mesh = new OGLObject;
    mesh->AddRef();
    mesh->AddRef();
    mesh->Release();
    EXPECT_EQ(mesh->GetRefCount(), 1);
    mesh->Release(); // deleted here; the sanitizer build checks nothing leaks
}

} // namespace
