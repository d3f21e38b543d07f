// Writes our own LWO2 sample objects.
//
//   make_lwo [output]   writes a textured torus of quads (default
//                       data/demo/torus.lwo)
//
// The writer and the shapes below are also used by the loader's tests and
// benchmark, which include this file with OMZ_MAKE_LWO_NO_MAIN defined.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lwomake {

// Big-endian byte sink in the LWO2 field types.
struct Bytes {
    std::vector<unsigned char> data;

    void U1(uint32_t v) { data.push_back(uint8_t(v)); }
    void U2(uint32_t v)
    {
        U1(v >> 8);
        U1(v);
    }
    void U4(uint32_t v)
    {
        U2(v >> 16);
        U2(v);
    }
    void F4(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        U4(bits);
    }
    void Tag(const char* tag) { data.insert(data.end(), tag, tag + 4); }
    // Two bytes below 0xFF00, else 0xFF and a 24-bit value.
    void VX(uint32_t index)
    {
        if (index < 0xFF00)
            U2(index);
        else
            U4(0xFF000000u | index);
    }
    // Zero-terminated, padded to an even length.
    void S0(const std::string& s)
    {
        data.insert(data.end(), s.begin(), s.end());
        U1(0);
        if ((s.size() + 1) & 1)
            U1(0);
    }
    void Append(const Bytes& other) { data.insert(data.end(), other.data.begin(), other.data.end()); }
};

struct UV {
    uint32_t point;
    float u, v;
};

// Collects chunks and wraps them in a "FORM" of type "LWO2".
class Lwo2Writer {
public:
    // Any chunk, followed by its pad byte when its size is odd.
    void Chunk(const char* tag, const Bytes& content)
    {
        m_chunks.Tag(tag);
        m_chunks.U4(uint32_t(content.data.size()));
        m_chunks.Append(content);
        if (content.data.size() & 1)
            m_chunks.U1(0);
    }
    void Points(const std::vector<float>& xyz)
    {
        Bytes b;
        for (float f : xyz)
            b.F4(f);
        Chunk("PNTS", b);
    }
    void Polygons(const std::vector<std::vector<uint32_t>>& polygons, const char* type = "FACE")
    {
        Bytes b;
        b.Tag(type);
        for (const std::vector<uint32_t>& polygon : polygons) {
            b.U2(uint32_t(polygon.size()) & 0x3FF);
            for (uint32_t index : polygon)
                b.VX(index);
        }
        Chunk("POLS", b);
    }
    void TexMap(const std::vector<UV>& entries, const std::string& name = "UVMap")
    {
        Bytes b;
        b.Tag("TXUV");
        b.U2(2);
        b.S0(name);
        for (const UV& e : entries) {
            b.VX(e.point);
            b.F4(e.u);
            b.F4(e.v);
        }
        Chunk("VMAP", b);
    }
    std::vector<unsigned char> Finish() const
    {
        Bytes file;
        file.Tag("FORM");
        file.U4(uint32_t(m_chunks.data.size() + 4));
        file.Tag("LWO2");
        file.Append(m_chunks);
        return file.data;
    }

private:
    Bytes m_chunks;
};

bool Save(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A closed mesh with a texture map: points, polygons, UV per point.
struct Shape {
    std::vector<float> points;
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<UV> uvs;

    std::vector<unsigned char> Lwo2() const
    {
        Lwo2Writer w;
        Bytes layer;
        layer.U2(0);
        layer.U2(0);
        layer.F4(0);
        layer.F4(0);
        layer.F4(0);
        layer.S0("");
        w.Chunk("LAYR", layer);
        w.Points(points);
        w.Polygons(polygons);
        if (!uvs.empty())
            w.TexMap(uvs);
        return w.Finish();
    }
};

// Unit cube centred on the origin, six outward quads, a UV square per point.
Shape Cube()
{
    Shape s;
    for (uint32_t i = 0; i < 8; ++i) {
        s.points.push_back(i & 1 ? 0.5f : -0.5f);
        s.points.push_back(i & 2 ? 0.5f : -0.5f);
        s.points.push_back(i & 4 ? 0.5f : -0.5f);
        s.uvs.push_back({i, i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f});
    }
    s.polygons = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return s;
}

// Torus of ring x tube quads around the y axis; u runs around the ring,
// v around the tube.
Shape Torus(uint32_t ring, uint32_t tube, float major = 1.0f, float minor = 0.35f)
{
    Shape s;
    const float twoPi = 6.28318530718f;
    for (uint32_t i = 0; i < ring; ++i) {
        const float a = twoPi * float(i) / float(ring);
        for (uint32_t j = 0; j < tube; ++j) {
            const float b = twoPi * float(j) / float(tube);
            const float r = major + minor * std::cos(b);
            s.points.push_back(r * std::cos(a));
            s.points.push_back(minor * std::sin(b));
            s.points.push_back(r * std::sin(a));
            s.uvs.push_back({i * tube + j, float(i) / float(ring), float(j) / float(tube)});
        }
    }
    for (uint32_t i = 0; i < ring; ++i)
        for (uint32_t j = 0; j < tube; ++j) {
            const uint32_t i1 = (i + 1) % ring, j1 = (j + 1) % tube;
            s.polygons.push_back({i * tube + j, i * tube + j1, i1 * tube + j1, i1 * tube + j});
        }
    return s;
}

// A wavy height field of columns x rows cells, two triangles per cell:
// 2 * columns * rows triangles, (columns + 1) * (rows + 1) points.
Shape TriangleGrid(uint32_t columns, uint32_t rows)
{
    Shape s;
    for (uint32_t y = 0; y <= rows; ++y)
        for (uint32_t x = 0; x <= columns; ++x) {
            s.points.push_back(float(x) / float(columns) - 0.5f);
            s.points.push_back(0.05f * std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f));
            s.points.push_back(float(y) / float(rows) - 0.5f);
            s.uvs.push_back({y * (columns + 1) + x, float(x) / float(columns), float(y) / float(rows)});
        }
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x) {
            const uint32_t p = y * (columns + 1) + x, below = p + columns + 1;
            s.polygons.push_back({p, below, p + 1});
            s.polygons.push_back({p + 1, below, below + 1});
        }
    return s;
}

} // namespace lwomake

#ifndef OMZ_MAKE_LWO_NO_MAIN
int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "data/demo/torus.lwo";
    if (!lwomake::Save(path, lwomake::Torus(24, 12).Lwo2())) {
        std::fprintf(stderr, "make_lwo: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s\n", path.c_str());
    return 0;
}
#endif
