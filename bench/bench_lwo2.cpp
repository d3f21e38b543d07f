#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "OmzKernel.h"
#include "object3d/Lwo2Loader.h"
#include "object3d/OglObject.h"

#define OMZ_MAKE_LWO_NO_MAIN
#include "../tools/make_lwo.cpp"

namespace {

// A 100,000-triangle textured grid written once to a temporary file.
class BigObject {
public:
    BigObject()
    {
        char name[] = "/tmp/omz_bench_lwo2.XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        m_path = name;
        lwomake::Save(m_path, lwomake::TriangleGrid(250, 200).Lwo2());
        char trace[] = "/tmp/omz_bench_lwo2_trace.XXXXXX";
        const int tfd = mkstemp(trace);
        if (tfd >= 0)
            close(tfd);
        m_trace = trace;
    }
    ~BigObject()
    {
        std::remove(m_path.c_str());
        std::remove(m_trace.c_str());
    }
    const std::string& Path() const { return m_path; }
    const std::string& TracePath() const { return m_trace; }

private:
    std::string m_path, m_trace;
};

const BigObject& Big()
{
    static BigObject object;
    return object;
}

void LoadInto(benchmark::State& state, const std::string& tracePath)
{
    OGLObject mesh;
    for (auto _ : state) {
        OMZ_Sniffer::Open(tracePath);
        LWO2_Loader loader;
        if (loader.LoadLWO(Big().Path().c_str(), &mesh) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(mesh.GetVertices());
    }
    OMZ_Sniffer::Open("");
    state.SetItemsProcessed(state.iterations() * 100000);
    state.counters["triangles"] = double(mesh.GetVertexCount() / 3);
}

// Loading with the trace log off: parsing, normals and the mesh.
void BM_LoadLWO_100kTriangles(benchmark::State& state) { LoadInto(state, ""); }
BENCHMARK(BM_LoadLWO_100kTriangles)->Unit(benchmark::kMillisecond);

// The same with the trace log on: every texture-map entry is logged and
// flushed, which dominates the time.
void BM_LoadLWO_100kTriangles_Traced(benchmark::State& state) { LoadInto(state, Big().TracePath()); }
BENCHMARK(BM_LoadLWO_100kTriangles_Traced)->Unit(benchmark::kMillisecond);

} // namespace
