#include "object3d/Lwo2Loader.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/OmzSniffer.h"
#include "object3d/OglObject.h"

// Big-endian reader over the bytes of one chunk. Every read checks what is
// left, so no malformed chunk can make the loader read past its data.
class LWO2_ChunkReader {
public:
    LWO2_ChunkReader(const unsigned char* data, size_t size) : m_data(data), m_size(size), m_pos(0) {}

    size_t Remaining() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }

    bool ReadBytes(void* out, size_t n)
    {
        if (n > Remaining())
            return false;
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    bool Skip(size_t n)
    {
        if (n > Remaining())
            return false;
        m_pos += n;
        return true;
    }
    bool ReadU2(uint32_t& out)
    {
        if (Remaining() < 2)
            return false;
        out = uint32_t(m_data[m_pos]) << 8 | m_data[m_pos + 1];
        m_pos += 2;
        return true;
    }
    bool ReadU4(uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        out = BigEndian32(m_data + m_pos);
        m_pos += 4;
        return true;
    }
    bool ReadF4(float& out)
    {
        uint32_t bits;
        if (!ReadU4(bits))
            return false;
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }
    // Variable-length index: two bytes, or four when the first is 0xFF (the
    // index is then the 24-bit value of the last three).
    bool ReadVX(uint32_t& out)
    {
        if (Remaining() >= 1 && m_data[m_pos] == 0xFF) {
            if (!ReadU4(out))
                return false;
            out &= 0x00FFFFFFu;
            return true;
        }
        return ReadU2(out);
    }
    // Zero-terminated string padded to an even length.
    bool ReadS0(std::string& out)
    {
        const void* end = std::memchr(m_data + m_pos, 0, Remaining());
        if (!end)
            return false;
        const size_t length = size_t(static_cast<const unsigned char*>(end) - (m_data + m_pos));
        out.assign(reinterpret_cast<const char*>(m_data + m_pos), length);
        size_t used = length + 1;
        if (used & 1)
            ++used;
        m_pos += used <= Remaining() ? used : Remaining();
        return true;
    }

    static uint32_t BigEndian32(const unsigned char* p)
    {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos;
};

namespace {

struct TraceBlock {
    explicit TraceBlock(const char* name) { OMZ_Sniffer::Enter(name); }
    ~TraceBlock() { OMZ_Sniffer::Leave(); }
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// A chunk tag as printable text (control bytes shown as '?').
std::string TagText(const char tag[4])
{
    std::string text(tag, 4);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    return text;
}

bool TagIs(const char tag[4], const char* name) { return std::memcmp(tag, name, 4) == 0; }

// Chunks whose content the mesh does not need; skipped without a message.
bool IsIgnoredChunk(const char tag[4])
{
    static const char* const ignored[] = {"BBOX", "LAYR", "TAGS", "PTAG", "SURF", "CLIP", "ENVL"};
    for (const char* name : ignored)
        if (TagIs(tag, name))
            return true;
    return false;
}

// Normalises v in place; returns false (and zeroes it) when its length is 0.
bool NormaliseOrZero(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
        return true;
    }
    v[0] = v[1] = v[2] = 0.0f;
    return false;
}

const char* const kZeroNormal = "dommage: norme = 0";

} // namespace

LWO2_Loader::LWO2_Loader() : m_iNbPoints(0), m_iNbTriangles(0), m_bUVPending(false) { m_szFileName[0] = '\0'; }

LWO2_Loader::~LWO2_Loader() = default;

void LWO2_Loader::Log(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < int(sizeof small)) {
        va_end(copy);
        OMZ_Sniffer::Message(length >= 0 ? small : "");
        return;
    }
    std::string text(size_t(length), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, copy);
    va_end(copy);
    OMZ_Sniffer::Message(text.c_str());
}

int LWO2_Loader::LoadLWO(const char* fileName, OGLObject* mesh)
{
    // The block is left on every return so the log's indentation stays balanced.
    TraceBlock trace("LWO2_Loader::LoadLWO");
    OMZ_Sniffer::Message(fileName ? fileName : "");
    if (!fileName)
        return 1;
    std::snprintf(m_szFileName, sizeof m_szFileName, "%s", fileName);

    std::unique_ptr<FILE, FileCloser> file(std::fopen(fileName, "rb"));
    if (!file)
        return 1;

    unsigned char header[12];
    const size_t got = std::fread(header, 1, sizeof header, file.get());
    if (got < 4 || std::memcmp(header, "FORM", 4) != 0) {
        Log("%s is not an IFF file !! (Missing FORM tag)", m_szFileName);
        return 1;
    }
    if (got < 12 || std::memcmp(header + 8, "LWO2", 4) != 0) {
        Log("%s is not a lightwave object !! (Missing LWO2 tag)", m_szFileName);
        return 1;
    }
    const int chunksRead = LoadChunks(file.get(), LWO2_ChunkReader::BigEndian32(header + 4));
    ApplyTexMap();
    if (chunksRead != 0)
        return 1;
    if (!IndicesInRange())
        return 1;

    CalcNormalesFaces();
    CalcNormalesPoints();

    if (mesh && !mesh->Fill(m_iNbPoints, Data(m_points), Data(m_pointNormals), Data(m_texCoords), m_iNbTriangles,
                            Data(m_triangles)))
        return 1;
    return 0;
}

int LWO2_Loader::LoadChunks(FILE* file, uint32_t formSize)
{
    // The form may not claim more bytes than the file holds: every chunk size
    // is then checked against the form, so nothing is ever allocated beyond
    // what the file can hold.
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 1;
    const long fileSize = std::ftell(file);
    if (fileSize < 12 || std::fseek(file, 12, SEEK_SET) != 0)
        return 1;
    if (uint64_t(formSize) + 8 > uint64_t(fileSize)) {
        Log("%s is truncated: the FORM announces %u bytes, the file holds %ld", m_szFileName, formSize,
            fileSize - 8);
        return 1;
    }

    std::vector<unsigned char> data;
    uint32_t used = 4;
    while (used < formSize) {
        unsigned char chunkHeader[8];
        if (formSize - used < 8 || std::fread(chunkHeader, 1, 8, file) != 8) {
            Log("%s is truncated: a chunk header is cut short", m_szFileName);
            return 1;
        }
        used += 8;
        char tag[4];
        std::memcpy(tag, chunkHeader, 4);
        const uint32_t size = LWO2_ChunkReader::BigEndian32(chunkHeader + 4);
        if (size > formSize - used) {
            Log("%s: chunk %s [%u] runs past the end of the file", m_szFileName, TagText(tag).c_str(), size);
            return 1;
        }
        data.resize(size);
        if (size > 0 && std::fread(data.data(), 1, size, file) != size) {
            Log("%s: chunk %s [%u] could not be read", m_szFileName, TagText(tag).c_str(), size);
            return 1;
        }
        used += size;
        LWO2_ChunkReader chunk(data.data(), data.size());
        if (!ReadChunk(tag, chunk))
            return 1;
        // An odd-sized chunk is followed by a pad byte.
        if ((size & 1) && used < formSize) {
            if (std::fgetc(file) == EOF)
                return 1;
            ++used;
        }
    }
    return 0;
}

bool LWO2_Loader::ReadChunk(const char tag[4], LWO2_ChunkReader& chunk)
{
    if (TagIs(tag, "PNTS"))
        return ReadPoints(chunk);
    if (TagIs(tag, "POLS"))
        return ReadPolygons(chunk);
    if (TagIs(tag, "VMAP"))
        return read_vmap(chunk);
    if (!IsIgnoredChunk(tag))
        Log("%s [%u]", TagText(tag).c_str(), uint32_t(chunk.Remaining()));
    return true;
}

bool LWO2_Loader::ReadPoints(LWO2_ChunkReader& chunk)
{
    const size_t count = chunk.Remaining() / 12;
    std::vector<float> points(count * 3);
    for (float& coordinate : points)
        chunk.ReadF4(coordinate);
    m_points.swap(points);
    m_iNbPoints = int32_t(count);
    // A texture map describes the points that preceded it; it does not apply
    // to a new point list (the next layer of the object).
    m_texCoords.clear();
    m_uvEntries.clear();
    m_bUVPending = false;
    return true;
}

bool LWO2_Loader::ReadPolygons(LWO2_ChunkReader& chunk)
{
    std::vector<int32_t> triangles;
    triangles.reserve(chunk.Remaining() / 8 * 3);
    char type[4];
    if (!chunk.ReadBytes(type, 4)) {
        m_triangles.clear();
        m_iNbTriangles = 0;
        return true;
    }
    // Faces, and subdivision cages drawn as their faces, are the surface;
    // curves, bones, skeleton chains and metaballs are not: their chunks
    // leave the triangles of an earlier one in place.
    if (!TagIs(type, "FACE") && !TagIs(type, "PTCH")) {
        Log("%s: POLS of type %s skipped", m_szFileName, TagText(type).c_str());
        return true;
    }
    uint32_t corners[1024];
    int32_t polygon = 0;
    while (chunk.Remaining() > 0) {
        uint32_t word = 0;
        bool complete = chunk.ReadU2(word);
        const uint32_t count = word & 0x3FF; // the upper six bits are flags
        for (uint32_t i = 0; complete && i < count; ++i)
            complete = chunk.ReadVX(corners[i]);
        if (!complete) {
            Log("%s: polygon %d is cut off by the end of its POLS chunk", m_szFileName, polygon);
            return false;
        }
        // A fan (0, i, i + 1) in file order; fewer than three corners make no face.
        for (uint32_t i = 1; i + 1 < count; ++i) {
            if (triangles.size() >= size_t(INT32_MAX / 3) * 3) {
                Log("%s: too many triangles", m_szFileName);
                return false;
            }
            triangles.push_back(int32_t(corners[0]));
            triangles.push_back(int32_t(corners[i]));
            triangles.push_back(int32_t(corners[i + 1]));
        }
        ++polygon;
    }
    m_triangles.swap(triangles);
    m_iNbTriangles = int32_t(m_triangles.size() / 3);
    return true;
}

bool LWO2_Loader::read_vmap(LWO2_ChunkReader& chunk)
{
    TraceBlock trace("read_vmap");
    Log("VMAP [%u]\n", uint32_t(chunk.Remaining()));

    char type[5] = {0, 0, 0, 0, 0};
    uint32_t dimension = 0;
    std::string name;
    if (!chunk.ReadBytes(type, 4) || !chunk.ReadU2(dimension) || !chunk.ReadS0(name)) {
        Log("%s: chunk VMAP is cut short", m_szFileName);
        return false;
    }
    Log("id = [%s]\n", TagText(type).c_str());
    Log(" DIM [%d] NAME [%s]\n", int(dimension), name.c_str());

    // Only a two-dimensional UV map is the texture map; other maps (weights,
    // colours, morphs) are read past.
    if (!TagIs(type, "TXUV") || dimension != 2)
        return true;

    // Only the entries are kept here; the per-point array is built once the
    // chunks are read, so a file of many small maps over many points costs
    // time in proportion to its size, not to maps times points.
    std::vector<UVEntry> entries;
    // Each entry is logged; the formatting is skipped when the log is off.
    const bool traced = !OMZ_Sniffer::Path().empty();
    while (chunk.Remaining() > 0) {
        uint32_t point = 0;
        float u = 0.0f, v = 0.0f;
        if (!chunk.ReadVX(point) || !chunk.ReadF4(u) || !chunk.ReadF4(v)) {
            Log("%s: chunk VMAP is cut short", m_szFileName);
            return false;
        }
        if (traced) {
            Log("\tVERT[%d] VALS[", int(point));
            Log("%f,", double(u));
            Log("%f]\n", double(v));
        }
        if (point < uint32_t(m_iNbPoints))
            entries.push_back({point, u, v});
    }
    m_uvEntries.swap(entries);
    m_bUVPending = true;
    return true;
}

void LWO2_Loader::ApplyTexMap()
{
    if (!m_bUVPending)
        return;
    // Points the map does not name keep (0, 0); a later entry for the same
    // point wins.
    m_texCoords.assign(size_t(m_iNbPoints) * 2, 0.0f);
    for (const UVEntry& e : m_uvEntries) {
        m_texCoords[2 * size_t(e.point)] = e.u;
        m_texCoords[2 * size_t(e.point) + 1] = e.v;
    }
    m_uvEntries.clear();
    m_bUVPending = false;
}

bool LWO2_Loader::IndicesInRange()
{
    for (int32_t index : m_triangles) {
        if (index >= m_iNbPoints) { // indices are read unsigned, so never negative
            Log("%s: point index %d is beyond the point count %d", m_szFileName, index, m_iNbPoints);
            return false;
        }
    }
    return true;
}

void LWO2_Loader::CalcNormalesFaces()
{
    TraceBlock trace("LWO2_Loader::CalcNormalesFaces()");
    m_faceNormals.assign(size_t(m_iNbTriangles) * 3, 0.0f);
    for (int32_t t = 0; t < m_iNbTriangles; ++t) {
        const int32_t* corner = &m_triangles[3 * size_t(t)];
        float* n = &m_faceNormals[3 * size_t(t)];
        if (corner[0] < 0 || corner[0] >= m_iNbPoints || corner[1] < 0 || corner[1] >= m_iNbPoints ||
            corner[2] < 0 || corner[2] >= m_iNbPoints) {
            OMZ_Sniffer::Message(kZeroNormal);
            continue;
        }
        const float* a = &m_points[3 * size_t(corner[0])];
        const float* b = &m_points[3 * size_t(corner[1])];
        const float* c = &m_points[3 * size_t(corner[2])];
        const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        n[0] = ab[1] * ac[2] - ab[2] * ac[1];
        n[1] = ab[2] * ac[0] - ab[0] * ac[2];
        n[2] = ab[0] * ac[1] - ab[1] * ac[0];
        if (!NormaliseOrZero(n))
            OMZ_Sniffer::Message(kZeroNormal);
    }
}

void LWO2_Loader::CalcNormalesPoints()
{
    TraceBlock trace("LWO2_Loader::CalcNormalesPoints()");
    // One pass over the triangles: each face normal is added to its corners'
    // sums in triangle order, corner by corner, which is the same sequence of
    // additions per point as summing over all triangles point by point.
    m_pointNormals.assign(size_t(m_iNbPoints) * 3, 0.0f);
    const bool haveFaceNormals = m_faceNormals.size() == size_t(m_iNbTriangles) * 3;
    for (int32_t t = 0; haveFaceNormals && t < m_iNbTriangles; ++t) {
        const float* n = &m_faceNormals[3 * size_t(t)];
        for (int c = 0; c < 3; ++c) {
            const int32_t p = m_triangles[3 * size_t(t) + size_t(c)];
            if (p < 0 || p >= m_iNbPoints)
                continue;
            float* sum = &m_pointNormals[3 * size_t(p)];
            sum[0] += n[0];
            sum[1] += n[1];
            sum[2] += n[2];
        }
    }
    for (int32_t p = 0; p < m_iNbPoints; ++p)
        if (!NormaliseOrZero(&m_pointNormals[3 * size_t(p)]))
            OMZ_Sniffer::Message(kZeroNormal);
}
