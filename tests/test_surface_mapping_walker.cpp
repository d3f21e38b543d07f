// The triangle walker's lane form against its plain form: the same spans
// (row, columns, every attribute's start and step) on random triangles of
// every class, with two and three attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "support/TestRandom.h"
#include "surface/TriangleSetup.h"

namespace {

using omz_mapping::Span;
using omz_mapping::Vertex;
using omztest::Lcg;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Triangle {
    Vertex v[3];
};

// Target sizes: one pixel, a few pixels, a frame.
struct Target {
    int w, h;
};
const Target kTargets[] = {{1, 1}, {7, 5}, {64, 48}, {512, 256}};

// Attributes of ordinary textures and depths.
void PlainAttributes(Lcg& rng, Triangle& t)
{
    for (Vertex& v : t.v) {
        v.attr[0] = rng.Uniform(-20.0f, 300.0f);
        v.attr[1] = rng.Uniform(-20.0f, 300.0f);
        v.attr[2] = rng.Uniform(-5.0f, 33000.0f);
    }
}

// Vertices around (cx, cy) within r pixels.
Triangle Around(Lcg& rng, float cx, float cy, float r)
{
    Triangle t;
    for (Vertex& v : t.v) {
        v.x = cx + rng.Uniform(-r, r);
        v.y = cy + rng.Uniform(-r, r);
    }
    PlainAttributes(rng, t);
    return t;
}

Triangle Tiny(Lcg& rng, const Target& s) { return Around(rng, rng.Uniform(0, s.w), rng.Uniform(0, s.h), 2.0f); }

Triangle Small(Lcg& rng, const Target& s) { return Around(rng, rng.Uniform(0, s.w), rng.Uniform(0, s.h), 20.0f); }

// Larger than the target, most rows clipped on both sides.
Triangle Huge(Lcg& rng, const Target& s)
{
    return Around(rng, rng.Uniform(0, s.w), rng.Uniform(0, s.h), rng.Uniform(1e3f, 1e6f));
}

// Vertices spilling over one side of the target, chosen at random.
Triangle Clipped(Lcg& rng, const Target& s)
{
    Triangle t = Around(rng, rng.Uniform(0, s.w), rng.Uniform(0, s.h), 0.7f * float(s.w + s.h));
    const int side = rng.Below(4);
    for (Vertex& v : t.v) {
        if (rng.Below(2))
            continue;
        switch (side) {
        case 0:
            v.x = -rng.Uniform(0.0f, 3.0f * s.w);
            break;
        case 1:
            v.x = float(s.w) + rng.Uniform(0.0f, 3.0f * s.w);
            break;
        case 2:
            v.y = -rng.Uniform(0.0f, 3.0f * s.h);
            break;
        default:
            v.y = float(s.h) + rng.Uniform(0.0f, 3.0f * s.h);
            break;
        }
    }
    return t;
}

// Positions on half and whole pixels: edges and row centres meet exactly.
Triangle OnGrid(Lcg& rng, const Target& s)
{
    Triangle t;
    for (Vertex& v : t.v) {
        v.x = 0.5f * float(rng.Below(2 * s.w + 8) - 4);
        v.y = 0.5f * float(rng.Below(2 * s.h + 8) - 4);
    }
    PlainAttributes(rng, t);
    return t;
}

// Two vertices on one row (flat top or bottom), sometimes all three.
Triangle Flat(Lcg& rng, const Target& s)
{
    Triangle t = rng.Below(2) ? Small(rng, s) : OnGrid(rng, s);
    const int i = rng.Below(3), j = (i + 1 + rng.Below(2)) % 3;
    t.v[j].y = t.v[i].y;
    if (rng.Below(4) == 0)
        t.v[3 - i - j].y = t.v[i].y;
    return t;
}

// No area: two equal vertices, or three on a line.
Triangle Degenerate(Lcg& rng, const Target& s)
{
    Triangle t = Small(rng, s);
    if (rng.Below(2)) {
        const int i = rng.Below(3), j = (i + 1) % 3;
        t.v[j].x = t.v[i].x;
        t.v[j].y = t.v[i].y;
    } else {
        const float k = rng.Uniform(-2.0f, 2.0f);
        t.v[2].x = t.v[0].x + k * (t.v[1].x - t.v[0].x);
        t.v[2].y = t.v[0].y + k * (t.v[1].y - t.v[0].y);
    }
    return t;
}

// A value from the ends of the float range, or an ordinary one.
float Extreme(Lcg& rng, float ordinary)
{
    static const float kValues[] = {1e30f, -1e30f, 3e9f, -3e9f, 2147483648.0f, -2147483648.0f, 16777217.0f,
                                    -16777217.0f, 4194303.75f, -4194303.75f, 4194304.5f, -4194304.5f, 8388609.0f,
                                    kInf, -kInf, kNaN, 0.0f, -0.0f, 1e-30f};
    if (rng.Below(3))
        return ordinary;
    return kValues[rng.Below(int(sizeof kValues / sizeof kValues[0]))];
}

// Positions at +-1e30, beyond 2^31, infinite or NaN.
Triangle FarPositions(Lcg& rng, const Target& s)
{
    Triangle t = Small(rng, s);
    for (Vertex& v : t.v) {
        v.x = Extreme(rng, v.x);
        v.y = Extreme(rng, v.y);
    }
    return t;
}

// Attributes at +-1e30, infinite or NaN.
Triangle FarAttributes(Lcg& rng, const Target& s)
{
    Triangle t = rng.Below(2) ? Small(rng, s) : Huge(rng, s);
    for (Vertex& v : t.v)
        for (float& a : v.attr)
            a = Extreme(rng, a);
    return t;
}

// Attributes beyond 32-bit 16.16 (|value| >= 32768), or right at its ends,
// so that starts and steps fall on both sides of the direct conversion.
Triangle WideAttributes(Lcg& rng, const Target& s)
{
    Triangle t = rng.Below(2) ? Small(rng, s) : Clipped(rng, s);
    for (Vertex& v : t.v)
        for (float& a : v.attr) {
            switch (rng.Below(3)) {
            case 0:
                a = rng.Uniform(-1e7f, 1e7f);
                break;
            case 1:
                a = (rng.Below(2) ? 32768.0f : -32768.0f) + rng.Uniform(-0.01f, 0.01f);
                break;
            default:
                break;
            }
        }
    return t;
}

// Long thin slivers: steep slopes and steps beyond 2^31 in 16.16.
Triangle Sliver(Lcg& rng, const Target& s)
{
    Triangle t = Small(rng, s);
    t.v[1].x = t.v[0].x + rng.Uniform(-0.01f, 0.01f);
    t.v[2].y = t.v[0].y + rng.Uniform(-0.01f, 0.01f);
    for (Vertex& v : t.v)
        v.attr[rng.Below(3)] *= rng.Uniform(1.0f, 1000.0f);
    return t;
}

// Any of the above, each coordinate sometimes replaced by an extreme.
Triangle Mixed(Lcg& rng, const Target& s);

struct Case {
    const char* name;
    Triangle (*make)(Lcg&, const Target&);
    bool drawsSpans; // the class must give spans, or the comparison proves little
};

const Case kCases[] = {
    {"tiny", Tiny, true},
    {"small", Small, true},
    {"huge", Huge, true},
    {"clipped", Clipped, true},
    {"on grid", OnGrid, true},
    {"flat", Flat, true},
    {"degenerate", Degenerate, false},
    {"far positions", FarPositions, true},
    {"far attributes", FarAttributes, true},
    {"wide attributes", WideAttributes, true},
    {"sliver", Sliver, true},
    {"mixed", Mixed, true},
};

Triangle Mixed(Lcg& rng, const Target& s)
{
    Triangle t = kCases[rng.Below(11)].make(rng, s);
    for (Vertex& v : t.v) {
        v.x = Extreme(rng, v.x);
        v.y = Extreme(rng, v.y);
        for (float& a : v.attr)
            a = Extreme(rng, a);
    }
    return t;
}

template <int N>
std::vector<Span> Walk(const Triangle& t, const Target& s, bool lanes)
{
    std::vector<Span> spans;
    auto keep = [&](const Span& span) { spans.push_back(span); };
    if (lanes)
        omz_mapping::WalkTriangle<N>(t.v[0], t.v[1], t.v[2], s.w, s.h, keep);
    else
        omz_mapping::WalkTriangleScalar<N>(t.v[0], t.v[1], t.v[2], s.w, s.h, keep);
    return spans;
}

std::string Describe(const Triangle& t, const Target& s)
{
    std::string text = std::to_string(s.w) + "x" + std::to_string(s.h) + ":";
    for (const Vertex& v : t.v) {
        char buf[160];
        std::snprintf(buf, sizeof buf, " (%.9g, %.9g; %.9g %.9g %.9g)", v.x, v.y, v.attr[0], v.attr[1], v.attr[2]);
        text += buf;
    }
    return text;
}

// Compares every span of both forms; returns the spans drawn, or -1 after a
// mismatch.
template <int N>
int64_t CompareForms(const Triangle& t, const Target& s)
{
    const std::vector<Span> plain = Walk<N>(t, s, false), lanes = Walk<N>(t, s, true);
    if (plain.size() != lanes.size()) {
        ADD_FAILURE() << "span count " << lanes.size() << " != " << plain.size() << " for " << Describe(t, s);
        return -1;
    }
    for (size_t i = 0; i < plain.size(); ++i) {
        const Span &p = plain[i], &l = lanes[i];
        bool same = p.y == l.y && p.x0 == l.x0 && p.x1 == l.x1;
        for (int k = 0; k < N; ++k)
            same = same && p.start[k] == l.start[k] && p.step[k] == l.step[k];
        if (!same) {
            std::string text = "span " + std::to_string(i) + " row " + std::to_string(p.y) + "/" +
                               std::to_string(l.y) + " columns " + std::to_string(p.x0) + ".." +
                               std::to_string(p.x1) + "/" + std::to_string(l.x0) + ".." + std::to_string(l.x1);
            for (int k = 0; k < N; ++k)
                text += " attr" + std::to_string(k) + " " + std::to_string(p.start[k]) + "+" +
                        std::to_string(p.step[k]) + "/" + std::to_string(l.start[k]) + "+" +
                        std::to_string(l.step[k]);
            ADD_FAILURE() << text << " for " << Describe(t, s);
            return -1;
        }
    }
    return int64_t(plain.size());
}

template <int N>
void CompareClasses()
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Lcg rng{0x5EED0000u + uint32_t(N) * 977u + uint32_t(&c - kCases) * 7919u};
        int64_t spans = 0;
        int failures = 0;
        for (const Target& s : kTargets) {
            for (int i = 0; i < 3000 && failures < 3; ++i) {
                const int64_t n = CompareForms<N>(c.make(rng, s), s);
                if (n < 0)
                    ++failures;
                else
                    spans += n;
            }
        }
        if (c.drawsSpans) {
            EXPECT_GT(spans, 1000) << "too few spans to compare";
        }
    }
}

TEST(SurfaceMappingWalker, TwoAttributesSameSpansAsPlainForm) { CompareClasses<2>(); }

TEST(SurfaceMappingWalker, ThreeAttributesSameSpansAsPlainForm) { CompareClasses<3>(); }

// Empty targets give no spans in either form.
TEST(SurfaceMappingWalker, EmptyTargets)
{
    Lcg rng{7};
    const Target big{64, 48};
    for (const Target s : {Target{0, 10}, Target{10, 0}, Target{-3, 5}}) {
        const Triangle t = Small(rng, big);
        EXPECT_TRUE(Walk<3>(t, s, true).empty());
        EXPECT_TRUE(Walk<3>(t, s, false).empty());
    }
}

} // namespace
