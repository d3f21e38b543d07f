/*
 * Builds small LWO2 files in memory with the writer from the tools folder, saves them to scratch
 * files and loads them. The checks look at three results: the loader's own arrays, the OGLObject
 * mesh when one is passed, and the trace text. LoadLWO() returns 0 on success and 1 on failure,
 * and a failed load must leave the mesh as it was. SetUp() opens the trace before each test, since
 * many checks search it for messages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "object3d/Lwo2Loader.h"
#include "object3d/OglObject.h"
#include "support/TestFiles.h"

#define OMZ_MAKE_LWO_NO_MAIN
#include "../tools/make_lwo.cpp"

namespace {

using lwomake::Bytes;
using lwomake::Lwo2Writer;
using omztest::ScratchPath;
using Polygons = std::vector<std::vector<uint32_t>>;

// Runs counter-clockwise in the plane z = 0, so the normal of triangle 0, 1, 2 is exactly (0, 0,
// 1).
const std::vector<float> kTrianglePoints = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Each test gets a fresh loader. Tests that load several files mostly create a loader of their own
// for each, so that results of an earlier load cannot pass for new ones.
class Lwo2 : public ::testing::Test {
protected:
    void SetUp() override { OMZ_Sniffer::Open(ScratchPath("lwo2.trace.txt")); }
    std::string Trace() { return omztest::ReadText(ScratchPath("lwo2.trace.txt")); }

    // Writes the bytes to a scratch file and loads them.
    int Load(const std::vector<unsigned char>& bytes, OGLObject* mesh = nullptr)
    {
        // The path is kept because the trace repeats it and some tests search for that text. A
        // later call overwrites the same file.
        m_path = ScratchPath("object.lwo");
        omztest::WriteFile(m_path, bytes);
        return m_loader.LoadLWO(m_path.c_str(), mesh);
    }
    // Points go in before polygons, as the loader checks polygon indices against the points it has
    // read so far.
    static std::vector<unsigned char> File(const std::vector<float>& points, const Polygons& polygons)
    {
        Lwo2Writer w;
        w.Points(points);
        w.Polygons(polygons);
        return w.Finish();
    }
    // Copies three floats so that EXPECT_EQ compares values; on the loader's pointers it would
    // compare addresses.
    static std::vector<float> Vec3(const float* v) { return {v[0], v[1], v[2]}; }

    LWO2_Loader m_loader;
    std::string m_path;
};

TEST_F(Lwo2, OneTriangleHasTheZNormalEverywhere)
{
    ASSERT_EQ(Load(File(kTrianglePoints, {{0, 1, 2}})), 0);
    ASSERT_EQ(m_loader.GetTriangleCount(), 1);
    EXPECT_EQ(Vec3(m_loader.GetFaceNormals()), (std::vector<float>{0, 0, 1}));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(Vec3(m_loader.GetPointNormals() + 3 * p), (std::vector<float>{0, 0, 1})) << p;
}

TEST_F(Lwo2, PolygonsBecomeFansInFileOrder)
{
    // All points are at the origin, since this test looks only at indices. Triangles without area
    // are still kept.
    const std::vector<float> points(3 * 6, 0.0f);
    // A quad, a two-point line (skipped), a pentagon, a triangle with flag bits set.
    Bytes pols;
    pols.Tag("FACE");
    for (const std::vector<uint32_t>& polygon : Polygons{{0, 1, 2, 3}, {4, 5}, {0, 1, 2, 3, 4}}) {
        pols.U2(uint32_t(polygon.size()));
        for (uint32_t i : polygon)
            pols.VX(i);
    }
    // The low ten bits hold the corner count and the upper six are flags. A reader that took the
    // whole word would expect 64515 corners instead of 3.
    pols.U2(0xFC00 | 3);
    pols.VX(5);
    pols.VX(4);
    pols.VX(3);
    Lwo2Writer w;
    w.Points(points);
    w.Chunk("POLS", pols);
    ASSERT_EQ(Load(w.Finish()), 0);
    // A fan keeps the first corner and walks along the rest: the quad gives 0 1 2 and 0 2 3, the
    // pentagon three triangles, the line none and the last polygon one. That makes 6 triangles, or
    // 18 indices.
    const std::vector<int32_t> expected = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 4, 3};
    ASSERT_EQ(m_loader.GetTriangleCount(), 6);
    EXPECT_EQ(std::vector<int32_t>(m_loader.GetTriangles(), m_loader.GetTriangles() + 18), expected);
}

TEST_F(Lwo2, QuadFileLoadsAsTwoTriangles)
{
    OGLObject mesh;
    ASSERT_EQ(Load(File({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}}), &mesh), 0);
    EXPECT_EQ(mesh.GetVertexCount(), 6);
    // The mesh stores corners one after another without sharing. The fan 0 1 2 0 2 3 over points
    // with x = 0, 1, 1, 0 gives this row.
    const float expectedX[6] = {0, 1, 1, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mesh.GetVertices()[i].x, expectedX[i]) << i;
    // The French message says that the file does not contain only triangles. It must not appear,
    // since the quad was split and nothing was lost.
    EXPECT_EQ(Trace().find("ne contient pas que des triangles"), std::string::npos);
}

TEST_F(Lwo2, FourByteIndicesUseTheirLow24Bits)
{
    Bytes pols;
    pols.Tag("FACE");
    pols.U2(3);
    // A first byte of 0xFF marks an index of four bytes, and the other 24 bits are the number,
    // here 2. The next index uses the two-byte form, so the reader has to decide anew for each
    // one.
    pols.U4(0xFF000002u);
    pols.U2(0);
    pols.U4(0xFF000001u);
    Lwo2Writer w;
    w.Points(kTrianglePoints);
    w.Chunk("POLS", pols);
    ASSERT_EQ(Load(w.Finish()), 0);
    EXPECT_EQ(std::vector<int32_t>(m_loader.GetTriangles(), m_loader.GetTriangles() + 3),
              (std::vector<int32_t>{2, 0, 1}));
}

TEST_F(Lwo2, VmapEntriesNameTheirPoints)
{
    Lwo2Writer w;
    w.Points(kTrianglePoints);
    // The entries are out of order on purpose, as each names its point and its place in the list
    // means nothing. Point 7 does not exist and must not be written past the three stored pairs.
    w.TexMap({{2, 0.1f, 0.2f}, {0, 0.3f, 0.4f}, {1, 0.5f, 0.6f}, {7, 0.9f, 0.9f}});
    w.Polygons({{0, 1, 2}});
    ASSERT_EQ(Load(w.Finish()), 0);
    const float* uv = m_loader.GetTexCoords();
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(std::vector<float>(uv, uv + 6), (std::vector<float>{0.3f, 0.4f, 0.5f, 0.6f, 0.1f, 0.2f}));
    const std::string trace = Trace();
    EXPECT_NE(trace.find("read_vmap()"), std::string::npos);
    // The size is 4 for the type, 2 for the dimension, 6 for the name with its closing zero, and 4
    // entries of 2 + 8 bytes: 52.
    EXPECT_NE(trace.find("VMAP [52]\n"), std::string::npos);
    EXPECT_NE(trace.find("id = [TXUV]\n"), std::string::npos);
    EXPECT_NE(trace.find(" DIM [2] NAME [UVMap]\n"), std::string::npos);
    EXPECT_NE(trace.find("\tVERT[2] VALS[\n"), std::string::npos);
    EXPECT_NE(trace.find("0.100000,\n"), std::string::npos);
    EXPECT_NE(trace.find("0.200000]\n"), std::string::npos);
    EXPECT_NE(trace.find("\tVERT[7] VALS["), std::string::npos); // read and logged, not stored
}

TEST_F(Lwo2, OnlyTwoDimensionalUvMapsAreTheTexture)
{
    Lwo2Writer w;
    w.Points(kTrianglePoints);
    w.TexMap({{0, 0.25f, 0.75f}}, "TXUV"); // a map may be called TXUV
    // A weight map has one value for each point. Read as texture coordinates it would replace the
    // pair of point 0, which the first map has already set.
    Bytes weights;
    weights.Tag("WGHT");
    weights.U2(1);
    weights.S0("Weight");
    weights.VX(0);
    weights.F4(0.5f);
    w.Chunk("VMAP", weights);
    Bytes picked; // a UV map of the wrong dimension
    picked.Tag("TXUV");
    picked.U2(3);
    picked.S0("odd");
    w.Chunk("VMAP", picked);
    w.Polygons({{0, 1, 2}});
    OGLObject mesh;
    ASSERT_EQ(Load(w.Finish(), &mesh), 0);
    const float* uv = m_loader.GetTexCoords();
    ASSERT_NE(uv, nullptr);
    // Points that the map does not name get (0, 0).
    EXPECT_EQ(std::vector<float>(uv, uv + 6), (std::vector<float>{0.25f, 0.75f, 0, 0, 0, 0}));
    // The mesh flips v to 1 - v, while the loader's own array keeps the value from the file.
    EXPECT_EQ(mesh.GetVertices()[0].u, 0.25f);
    EXPECT_EQ(mesh.GetVertices()[0].v, 0.25f); // 1 - 0.75
    EXPECT_EQ(mesh.GetVertices()[1].u, 0.0f);  // unnamed point: (0, 0) in the file
    EXPECT_EQ(mesh.GetVertices()[1].v, 1.0f);
}

TEST_F(Lwo2, NewPointListDropsAnEarlierTextureMap)
{
    Lwo2Writer w;
    w.Points(kTrianglePoints);
    w.TexMap({{0, 0.5f, 0.5f}});
    // The map above was made for three points. Kept for this list of four it would be too short
    // and would belong to other points, so the loader drops it.
    w.Points({0, 0, 0, 2, 0, 0, 0, 2, 0, 5, 5, 5});
    w.Polygons({{0, 1, 2}});
    ASSERT_EQ(Load(w.Finish()), 0);
    EXPECT_EQ(m_loader.GetPointCount(), 4);
    EXPECT_EQ(m_loader.GetTexCoords(), nullptr);
}

TEST_F(Lwo2, LastPointAndPolygonListsWin)
{
    Lwo2Writer w;
    w.Points(kTrianglePoints);
    w.Polygons({{0, 1, 2}, {2, 1, 0}});
    w.Points({0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1});
    // Index 3 exists only in the second point list, so this load also shows that indices are
    // checked against the latest list.
    w.Polygons({{3, 2, 1}});
    ASSERT_EQ(Load(w.Finish()), 0);
    EXPECT_EQ(m_loader.GetPointCount(), 4);
    EXPECT_EQ(m_loader.GetTriangleCount(), 1);
    EXPECT_EQ(m_loader.GetTriangles()[0], 3);
}

TEST_F(Lwo2, OnlyFaceAndPatchPolygonListsAreTheSurface)
{
    auto pols = [](const char* type, const std::vector<uint32_t>& polygon) {
        Bytes b;
        b.Tag(type);
        b.U2(uint32_t(polygon.size()));
        for (uint32_t i : polygon)
            b.VX(i);
        return b;
    };
    // A FACE list survives the other kinds that follow it, although the CURV one would make a
    // valid triangle. PTCH counts as surface too and is split into a fan, and of PTCH and FACE the
    // later one wins. A file with bones alone still loads, with no triangles.
    struct Case {
        std::vector<std::pair<const char*, std::vector<uint32_t>>> chunks;
        std::vector<int32_t> triangles;
    } cases[] = {
        {{{"FACE", {0, 1, 2}}, {"CURV", {3, 2, 1}}, {"BONE", {1, 0}}, {"SKEL", {0, 3}}, {"MBAL", {2}}}, {0, 1, 2}},
        {{{"CURV", {0, 1, 2, 3}}, {"PTCH", {3, 2, 1, 0}}}, {3, 2, 1, 3, 1, 0}},
        {{{"PTCH", {3, 2, 1}}, {"FACE", {0, 1, 2}}}, {0, 1, 2}},
        {{{"BONE", {0, 1}}}, {}},
    };
    for (const Case& c : cases) {
        Lwo2Writer w;
        w.Points({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
        for (const auto& chunk : c.chunks)
            w.Chunk("POLS", pols(chunk.first, chunk.second));
        omztest::WriteFile(ScratchPath("object.lwo"), w.Finish());
        LWO2_Loader loader;
        ASSERT_EQ(loader.LoadLWO(ScratchPath("object.lwo").c_str(), nullptr), 0);
        // The array may be null when there are no triangles, so it is tested before a range is
        // built from it.
        const int32_t* t = loader.GetTriangles();
        EXPECT_EQ(t ? std::vector<int32_t>(t, t + 3 * loader.GetTriangleCount()) : std::vector<int32_t>(),
                  c.triangles)
            << c.chunks.front().first;
    }
    EXPECT_NE(Trace().find("POLS of type CURV skipped"), std::string::npos);
}

TEST_F(Lwo2, UnknownChunksAreLoggedAndPaddingSkipped)
{
    Lwo2Writer w;
    Bytes odd;
    // The chunk size says 3, but chunks start at even offsets, so a pad byte follows. A loader
    // that did not step over it would read the next header one byte early and lose the points.
    odd.data = {'a', 'b', 'c'};
    w.Chunk("DESC", odd); // three bytes then a pad byte
    Bytes bbox;
    for (int i = 0; i < 6; ++i)
        bbox.F4(0);
    w.Chunk("BBOX", bbox);
    w.Points(kTrianglePoints);
    w.Polygons({{0, 1, 2}});
    ASSERT_EQ(Load(w.Finish()), 0);
    EXPECT_EQ(m_loader.GetPointCount(), 3);
    const std::string trace = Trace();
    EXPECT_NE(trace.find("   DESC [3]\n"), std::string::npos);
    // BBOX is a chunk the loader knows, so it is passed over without an entry in the trace.
    EXPECT_EQ(trace.find("BBOX"), std::string::npos);
}

TEST_F(Lwo2, UnusedPointHasZeroNormalAndIsLogged)
{
    std::vector<float> points = kTrianglePoints;
    points.insert(points.end(), {4, 4, 4});
    ASSERT_EQ(Load(File(points, {{0, 1, 2}})), 0);
    // Offset 9 is the fourth point. No triangle uses it, so its sum has length zero and must stay
    // zero instead of being divided into NaN.
    EXPECT_EQ(Vec3(m_loader.GetPointNormals() + 9), (std::vector<float>{0, 0, 0}));
    EXPECT_NE(Trace().find("dommage: norme = 0"), std::string::npos);
}

TEST_F(Lwo2, DegenerateTriangleHasZeroNormal)
{
    // The three points lie on one line, so the cross product is zero and has no direction to
    // normalise.
    ASSERT_EQ(Load(File({0, 0, 0, 1, 1, 1, 2, 2, 2}, {{0, 1, 2}})), 0);
    EXPECT_EQ(Vec3(m_loader.GetFaceNormals()), (std::vector<float>{0, 0, 0}));
    EXPECT_NE(Trace().find("dommage: norme = 0"), std::string::npos);
}

TEST_F(Lwo2, PointNormalsEqualThePerPointSumBitForBit)
{
    lwomake::Shape torus = lwomake::Torus(9, 7);
    torus.polygons.push_back({5, 5, 6}); // a corner named twice counts twice
    ASSERT_EQ(Load(torus.Lwo2()), 0);
    const int32_t points = m_loader.GetPointCount(), triangles = m_loader.GetTriangleCount();
    const int32_t* tri = m_loader.GetTriangles();
    const float* face = m_loader.GetFaceNormals();
    for (int32_t i = 0; i < points; ++i) {
        // Adds face normals in ascending triangle order. Float addition depends on order, so the
        // loader has to add in the same order for its results to agree to the last bit.
        float s[3] = {0, 0, 0};
        for (int32_t t = 0; t < triangles; ++t)
            for (int c = 0; c < 3; ++c)
                if (tri[3 * t + c] == i)
                    for (int k = 0; k < 3; ++k)
                        s[k] += face[3 * t + k];
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (int k = 0; k < 3; ++k) {
            const float expected = length != 0.0f ? s[k] / length : 0.0f;
            const float got = m_loader.GetPointNormals()[3 * i + k];
            // Compares the bytes, because == would accept -0 for 0.
            EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << i << " " << k;
        }
    }
}

TEST_F(Lwo2, TraceBlocksAreNamedAndBalanced)
{
    ASSERT_EQ(Load(File(kTrianglePoints, {{0, 1, 2}})), 0);
    const std::string trace = Trace();
    // The load opens a block, and each nested step is indented by three more spaces. The expected
    // text includes the closing braces, so a block left open fails the test.
    EXPECT_NE(trace.find("LWO2_Loader::LoadLWO()\n{\n   " + m_path + "\n"), std::string::npos);
    EXPECT_NE(trace.find("   LWO2_Loader::CalcNormalesFaces()()\n   {\n   }\n"), std::string::npos);
    EXPECT_NE(trace.find("   LWO2_Loader::CalcNormalesPoints()()\n   {\n   }\n}\n"), std::string::npos);
}

TEST_F(Lwo2, LongFileNamesAreCutTo255Characters)
{
    const std::string name(300, 'n');
    EXPECT_EQ(m_loader.LoadLWO(name.c_str(), nullptr), 1); // no such file
    // The load fails, but the name is stored before that, cut to 255 characters plus the closing
    // zero.
    EXPECT_EQ(std::strlen(m_loader.GetFileName()), 255u);
}

TEST_F(Lwo2, MissingFileReturnsOneWithoutMessage)
{
    EXPECT_EQ(m_loader.LoadLWO(ScratchPath("absent.lwo").c_str(), nullptr), 1);
    EXPECT_EQ(m_loader.LoadLWO(nullptr, nullptr), 1);
    EXPECT_EQ(Trace().find("!!"), std::string::npos);
}

TEST_F(Lwo2, NotAnIffFileReturnsOneAndTheProcessGoesOn)
{
    OGLObject mesh;
    // Gives the mesh three vertices first, so that the check at the end can tell an untouched mesh
    // from an emptied one.
    ASSERT_EQ(Load(File(kTrianglePoints, {{0, 1, 2}}), &mesh), 0);
    const std::vector<unsigned char> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
    LWO2_Loader other;
    omztest::WriteFile(ScratchPath("text.lwo"), text);
    EXPECT_EQ(other.LoadLWO(ScratchPath("text.lwo").c_str(), &mesh), 1);
    EXPECT_NE(Trace().find(ScratchPath("text.lwo") + " is not an IFF file !! (Missing FORM tag)\n"),
              std::string::npos);
    EXPECT_EQ(mesh.GetVertexCount(), 3); // untouched
}

TEST_F(Lwo2, OtherIffTypeIsNotALightwaveObject)
{
    std::vector<unsigned char> bytes = File(kTrianglePoints, {{0, 1, 2}});
    // Bytes 0 to 3 are FORM, 4 to 7 the size and 8 to 11 the type, so this changes the type and
    // leaves a well-formed container.
    std::memcpy(&bytes[8], "AIFF", 4);
    EXPECT_EQ(Load(bytes), 1);
    EXPECT_NE(Trace().find(m_path + " is not a lightwave object !! (Missing LWO2 tag)"), std::string::npos);
}

// Files that lie about their sizes or end early: each one fails cleanly with
// a message and leaves the mesh as it was.
TEST_F(Lwo2, BadFilesFailCleanly)
{
    const std::vector<unsigned char> good = File(kTrianglePoints, {{0, 1, 2}});
    // Writes a big-endian number into a copy of the good file. In that file offset 4 is the form
    // size and offset 16 the size of the first chunk, whose tag is at 12.
    auto withU4 = [&](size_t at, uint32_t v) {
        std::vector<unsigned char> b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (24 - 8 * i));
        return b;
    };
    auto chunkFile = [](const char* tag, const Bytes& content) {
        Lwo2Writer w;
        w.Points(kTrianglePoints);
        w.Chunk(tag, content);
        return w.Finish();
    };
    // Announces three corners but holds two, so reading the third would run past the end of the
    // chunk.
    Bytes cutPolygon;
    cutPolygon.Tag("FACE");
    cutPolygon.U2(3);
    cutPolygon.U2(0);
    cutPolygon.U2(1);
    Bytes cutVmapHeader;
    // The dimension takes two bytes and only one is there.
    cutVmapHeader.Tag("TXUV");
    cutVmapHeader.U1(0);
    Bytes cutVmapEntry;
    cutVmapEntry.Tag("TXUV");
    // Two values for each point are announced, but the single entry ends after the first.
    cutVmapEntry.U2(2);
    cutVmapEntry.S0("uv");
    cutVmapEntry.VX(0);
    cutVmapEntry.F4(1);
    Bytes unterminatedName;
    unterminatedName.Tag("TXUV");
    unterminatedName.U2(2);
    // A name ends at a zero byte. There is none, so the search for it has to stop at the end of
    // the chunk.
    unterminatedName.data.push_back('x');

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* message;
    };
    // A form size of 8 covers the type and 4 bytes of an 8-byte chunk header. The chunk size
    // 0xFFFFFFF0 is so large that adding it to an offset in 32 bits would wrap round and look
    // small. Index 3 is the first invalid one for three points.
    const std::vector<Case> cases = {
        {"empty file", {}, "is not an IFF file"},
        {"FORM alone", {'F', 'O', 'R', 'M'}, "is not a lightwave object"},
        {"form size beyond the file", withU4(4, 0x7FFFFFF0u), "is truncated"},
        {"chunk size beyond the form", withU4(16, 0xFFFFFFF0u), "runs past the end of the file"},
        {"form ends inside a chunk header", withU4(4, 8), "chunk header is cut short"},
        {"index beyond the points", File(kTrianglePoints, {{0, 1, 3}}), "point index 3 is beyond the point count 3"},
        {"polygons before any point", File({}, {{0, 1, 2}}), "point index"},
        {"polygon cut by its chunk", chunkFile("POLS", cutPolygon), "polygon 0 is cut off"},
        {"vmap header cut", chunkFile("VMAP", cutVmapHeader), "chunk VMAP is cut short"},
        {"vmap entry cut", chunkFile("VMAP", cutVmapEntry), "chunk VMAP is cut short"},
        {"vmap name unterminated", chunkFile("VMAP", unterminatedName), "chunk VMAP is cut short"},
    };
    for (const Case& c : cases) {
        OGLObject mesh;
        // Fills the mesh from the good file, so the vertex count of 3 below shows that the failed
        // load left it alone.
        ASSERT_EQ(Load(good, &mesh), 0);
        LWO2_Loader loader;
        omztest::WriteFile(ScratchPath("bad.lwo"), c.bytes);
        EXPECT_EQ(loader.LoadLWO(ScratchPath("bad.lwo").c_str(), &mesh), 1) << c.what;
        EXPECT_EQ(mesh.GetVertexCount(), 3) << c.what;
        const std::string trace = Trace();
        EXPECT_NE(trace.find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(trace.substr(trace.size() - 2), "}\n") << c.what; // the block was closed
    }
}

TEST_F(Lwo2, EveryTruncationOfARealFileFails)
{
    const std::vector<unsigned char> cube = lwomake::Cube().Lwo2();
    // The form size in the header still states the full length, so any shorter file must be
    // refused, even one cut between two chunks.
    for (size_t length = 0; length < cube.size(); ++length) {
        LWO2_Loader loader;
        omztest::WriteFile(ScratchPath("cut.lwo"), std::vector<unsigned char>(cube.begin(), cube.begin() + length));
        EXPECT_EQ(loader.LoadLWO(ScratchPath("cut.lwo").c_str(), nullptr), 1) << length;
    }
}

// Corrupted bytes anywhere: the loader may succeed or fail, but it stays
// within its buffers (checked by the sanitizer build) and any mesh it makes
// indexes only real points.
TEST_F(Lwo2, CorruptedFilesNeverBreakTheLoader)
{
    OMZ_Sniffer::Open(""); // keep the log small
    const std::vector<unsigned char> cube = lwomake::Cube().Lwo2();
    // A fixed start value makes each run produce the same files, so a failing trial can be
    // repeated. The generator relies on unsigned arithmetic wrapping at 2^32.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<unsigned char> bytes = cube;
        // Changes one to four bytes. Offsets start at 12, which keeps the container header intact;
        // with that damaged, most trials would end at the first check and not reach the chunk
        // readers. The new value comes from the top bits, which vary better than the low ones in
        // this kind of generator.
        for (int k = 0; k < 1 + trial % 4; ++k)
            bytes[12 + next() % (bytes.size() - 12)] = uint8_t(next() >> 24);
        LWO2_Loader loader;
        OGLObject mesh;
        omztest::WriteFile(ScratchPath("noise.lwo"), bytes);
        if (loader.LoadLWO(ScratchPath("noise.lwo").c_str(), &mesh) == 0) {
            EXPECT_EQ(mesh.GetVertexCount(), 3 * loader.GetTriangleCount());
        }
    }
}

TEST_F(Lwo2, CommittedTorusLoads)
{
    OGLObject mesh;
    LWO2_Loader loader;
    OMZ_Sniffer::Open("");
    ASSERT_EQ(loader.LoadLWO(OMZ_SOURCE_DIR "/data/demo/torus.lwo", &mesh), 0);
    EXPECT_EQ(loader.GetPointCount(), 24 * 12);
    // The 24 by 12 grid closes on itself both ways, so it has as many quads as points, 288. Each
    // gives two triangles of three corners: 1728 vertices.
    EXPECT_EQ(mesh.GetVertexCount(), 24 * 12 * 2 * 3);
    EXPECT_NE(loader.GetTexCoords(), nullptr);
}

} // namespace
