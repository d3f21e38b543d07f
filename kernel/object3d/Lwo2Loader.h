#pragma once
// LWO2_Loader: reads the subset of a LightWave LWO2 object file (an IFF-85
// "FORM" of type "LWO2") that the 3D object layer needs: the points, the
// face polygons (split into triangles), one UV texture map. It computes a normal
// per triangle and per point and fills an OGLObject with the result.
// A loader is short-lived: create one per file, call LoadLWO, destroy it.
#include <cstdint>
#include <cstdio>
#include <vector>

class OGLObject;
class LWO2_ChunkReader;

class LWO2_Loader {
public:
    LWO2_Loader();
    virtual ~LWO2_Loader();

    LWO2_Loader(const LWO2_Loader&) = delete;
    LWO2_Loader& operator=(const LWO2_Loader&) = delete;

    // Loads the file and refills the mesh (when mesh is not null).
    // Returns 0 on success, 1 on failure; every failure but a missing file
    // writes its reason to the trace log. A failed load leaves the mesh as it
    // was. Only polygon lists of type FACE or PTCH (a subdivision cage,
    // taken as its faces) are read, the last one winning; lists of other
    // types (curves, bones, ...) are skipped. Polygons of more than three
    // corners become a fan of triangles (0, i, i + 1); polygons of fewer
    // than three are skipped.
    int LoadLWO(const char* fileName, OGLObject* mesh);

    // Normals of the loaded triangles and points (LoadLWO calls both).
    // A point normal is the normalised sum of the face normals of every
    // corner naming it; a zero-length normal is logged and set to (0, 0, 0).
    void CalcNormalesFaces();
    void CalcNormalesPoints();

    // What the last load read, for inspection.
    int32_t GetPointCount() const { return m_iNbPoints; }
    int32_t GetTriangleCount() const { return m_iNbTriangles; }
    const float* GetPoints() const { return Data(m_points); }
    // (u, v) per point as stored in the file, or null without a texture map.
    const float* GetTexCoords() const { return Data(m_texCoords); }
    const int32_t* GetTriangles() const { return Data(m_triangles); }
    const float* GetPointNormals() const { return Data(m_pointNormals); }
    const float* GetFaceNormals() const { return Data(m_faceNormals); }
    const char* GetFileName() const { return m_szFileName; }

private:
    template <typename T>
    static const T* Data(const std::vector<T>& v)
    {
        return v.empty() ? nullptr : v.data();
    }

    int LoadChunks(FILE* file, uint32_t formSize);
    bool ReadChunk(const char tag[4], LWO2_ChunkReader& chunk);
    bool ReadPoints(LWO2_ChunkReader& chunk);
    bool ReadPolygons(LWO2_ChunkReader& chunk);
    bool read_vmap(LWO2_ChunkReader& chunk);
    // Turns the entries of the last texture map into m_texCoords.
    void ApplyTexMap();
    bool IndicesInRange();
    static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

    int32_t m_iNbPoints;
    int32_t m_iNbTriangles;
    std::vector<float> m_points;       // x, y, z per point
    std::vector<float> m_texCoords;    // u, v per point; empty without a map
    struct UVEntry {
        uint32_t point;
        float u, v;
    };
    std::vector<UVEntry> m_uvEntries;  // the last texture map, not yet applied
    bool m_bUVPending;                 // a map was read since the last points
    std::vector<int32_t> m_triangles;  // three point indices per triangle
    char m_szFileName[256];
    std::vector<float> m_pointNormals; // x, y, z per point
    std::vector<float> m_faceNormals;  // x, y, z per triangle
};
