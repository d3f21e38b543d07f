#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "OmzKernel.h"
#include "demo/OmzDemo.h"
#include "object3d/OmzLayer3DObject.h"
#include "object3d/OmzResObject3D.h"
#include "resources/OmzResPicture.h"

#define OMZ_MAKE_LWO_NO_MAIN
#include "../tools/make_lwo.cpp"

namespace {

std::string TempPath(const char* pattern)
{
    std::string name = pattern;
    const int fd = mkstemp(&name[0]);
    if (fd >= 0)
        close(fd);
    return name;
}

// A 24-bit BMP of a 256 x 256 gradient: the environment picture.
std::vector<unsigned char> GradientBmp()
{
    const int w = 256, h = 256, row = w * 3;
    const uint32_t fileSize = 54 + uint32_t(row * h);
    std::vector<unsigned char> b(fileSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &b[54 + y * row + x * 3];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
        }
    return b;
}

// One demo holding a 20,000-triangle mesh (a 100 x 100 wavy grid of one
// unit, so its depths are spread over the z-buffer), the gradient picture
// and a 3D object layer tilted to face the eye.
class Scene {
public:
    Scene()
    {
        m_trace = TempPath("/tmp/omz_bench_layer3d_trace.XXXXXX");
        OMZ_Sniffer::Open(m_trace);
        m_mesh = TempPath("/tmp/omz_bench_layer3d_mesh.XXXXXX");
        lwomake::Save(m_mesh, lwomake::TriangleGrid(100, 100).Lwo2());
        m_texture = TempPath("/tmp/omz_bench_layer3d_env.XXXXXX") + ".bmp";
        lwomake::Save(m_texture, GradientBmp());

        m_demo = new COmzDemo;
        m_demo->AddRef();
        auto* object = static_cast<COmzResObject3D*>(m_demo->AddResObject3D());
        object->GetFilenameProperty()->SetValue(m_mesh);
        auto* image = static_cast<COmzResImage*>(m_demo->AddResImage());
        image->GetFilenameProperty()->SetValue(m_texture);
        m_layer = static_cast<COmzLayer3DObject*>(m_demo->AddLayerObject3D());
        for (COmzPropBase* p : m_layer->GetProperties()) {
            if (auto* s = dynamic_cast<COmzPropString*>(p)) {
                if (p->GetPropId() == PROP_OBJECT_NAME)
                    s->SetValue(object->GetName());
                if (p->GetPropId() == PROP_TEXTURE_NAME)
                    s->SetValue(image->GetName());
            }
        }
        // Turn the grid (lying in x-z) by one radian about x so it faces
        // the eye at a slant, and bring it close enough to fill the frame.
        MAT3f tilt;
        tilt.Build(-1.0f, 0.2f, 0.0f);
        for (COmzPropBase* p : m_layer->GetProperties()) {
            auto* f = dynamic_cast<COmzProp<float>*>(p);
            const int id = p->GetPropId();
            if (f && id >= PROP_VXX && id <= PROP_VZZ)
                f->SetDefaultValue(tilt.m[(id - PROP_VXX) / 3][(id - PROP_VXX) % 3]);
            if (f && id == PROP_TZ)
                f->SetDefaultValue(1.2f);
        }
        m_demo->DrawFrame(0); // loads the mesh and the picture
    }
    ~Scene()
    {
        m_demo->Release();
        std::remove(m_mesh.c_str());
        std::remove(m_texture.c_str());
        std::remove(m_trace.c_str());
    }
    void SetBilinear(bool on)
    {
        for (COmzPropBase* p : m_layer->GetProperties())
            if (auto* b = dynamic_cast<COmzPropBool*>(p))
                if (p->GetPropId() == PROP_BILINEAR)
                    b->SetDefaultValue(on);
    }
    void ClearZBuffer()
    {
        unsigned short* z = m_demo->GetZBuffer();
        std::fill(z, z + COmzDemo::kWidth * COmzDemo::kHeight, 0xFFFF);
    }

    COmzDemo* m_demo;
    COmzLayer3DObject* m_layer;

private:
    std::string m_trace, m_mesh, m_texture;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// One frame of the layer: the z-buffer cleared as the demo does, then Draw.
void BM_Layer3D_Frame20kTriangles(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.SetBilinear(state.range(0) != 0);
    OMZ_Surface* out = scene.m_demo->GetSurfaceOut();
    for (auto _ : state) {
        scene.ClearZBuffer();
        scene.m_layer->Draw(out, nullptr);
        benchmark::DoNotOptimize(out->pixels);
    }
    state.SetLabel(state.range(0) ? "bilinear" : "nearest");
    // How much of the frame the mesh covers.
    const unsigned short* z = scene.m_demo->GetZBuffer();
    state.counters["covered"] = double(std::count_if(z, z + COmzDemo::kWidth * COmzDemo::kHeight,
                                                     [](unsigned short d) { return d != 0xFFFF; }));
}
BENCHMARK(BM_Layer3D_Frame20kTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The z-buffer clear alone, for comparison.
void BM_Layer3D_ClearZBuffer(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.ClearZBuffer();
        benchmark::DoNotOptimize(scene.m_demo->GetZBuffer());
    }
}
BENCHMARK(BM_Layer3D_ClearZBuffer)->Unit(benchmark::kMillisecond);

// A whole demo frame with the layer: resources, both clears, the layer.
void BM_Layer3D_DemoFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.SetBilinear(true);
    float frame = 0;
    for (auto _ : state) {
        scene.m_demo->DrawFrame(frame);
        frame += 1.0f;
        benchmark::DoNotOptimize(scene.m_demo->GetSurfaceOut()->pixels);
    }
}
BENCHMARK(BM_Layer3D_DemoFrame)->Unit(benchmark::kMillisecond);

} // namespace
