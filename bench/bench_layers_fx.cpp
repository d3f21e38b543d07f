// One frame of each filter, TV and particles layer on the 512 x 256 demo
// frame, per frame pixel. The dispersion layer reads a 256 x 256 picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "foundation/OmzCpu.h"

namespace {

// Bench makes its surfaces at this size and Run divides by kPixels (131,072), so the per-pixel
// figures hold only while both use these constants.
const int kWidth = 512, kHeight = 256, kPixels = kWidth * kHeight;

// The fixed seed gives the same frame in every run. Red and green are ramps with noise XORed into
// their low three bits, so they stay within 0 to 255: at x = 256 red is 127, and noise 5 makes it
// 122. Blue is a diagonal ramp that wraps.
void FillFrame(OMZ_Surface* s)
{
    uint32_t seed = 12345;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t r = uint32_t((x * 255) / s->width) ^ (seed >> 29);
            const uint32_t g = uint32_t(255 - (y * 255) / s->height) ^ (seed >> 26 & 7);
            const uint32_t b = uint32_t(((x + y) * 3) & 255);
            s->pixels[y * s->width + x] = r << 16 | g << 8 | b;
        }
}

// Writes a 256 x 256 24-bit BMP of noise (rows bottom-up, no padding needed).
std::string WriteNoisePicture()
{
    // A row is 768 bytes, a multiple of 4, which is why no padding is written; another side may
    // need it.
    const int side = 256;
    const uint32_t dataSize = side * side * 3, fileSize = 54 + dataSize;
    unsigned char header[54] = {'B', 'M'};
    // Stores the low byte first, as BMP requires: the file size 196,662 (0x30036) becomes 36 00 03
    // 00. Bytes not set here stay zero from the initialiser.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    header[26] = 1;
    header[28] = 24;
    put32(34, dataSize);
    std::vector<unsigned char> data(dataSize);
    uint32_t seed = 99;
    for (unsigned char& c : data) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of this kind of generator repeat after very few
        // steps.
        c = uint8_t(seed >> 24);
    }
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/omz_bench_layers_fx_map.bmp";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(header, 1, sizeof header, f);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return path;
}

// A demo holding one layer made by the given factory, a 256 x 256 picture
// named "map", and two frame surfaces the layer draws with.
struct Bench {
    COmzDemo* demo;
    COmzLayer* layer;
    OMZ_Surface* out;
    OMZ_Surface* back;

    explicit Bench(COmzModifiable* (COmzDemo::*factory)())
        : demo(new COmzDemo), out(new OMZ_Surface(kWidth, kHeight)), back(new OMZ_Surface(kWidth, kHeight))
    {
        demo->AddRef();
        out->AddRef();
        back->AddRef();
        // Filled only once: passes after the first start from whatever Draw left in the two
        // surfaces.
        FillFrame(out);
        back->Clear();
        const std::string path = WriteNoisePicture();
        auto* image = static_cast<COmzResImage*>(demo->AddResImage());
        image->SetName("map");
        image->GetFilenameProperty()->SetValue(path);
        // The picture has to be read by the end of this call, since the file is removed next. This
        // also keeps file reading out of the timed loop.
        image->Update();
        std::remove(path.c_str());
        layer = static_cast<COmzLayer*>((demo->*factory)());
    }
    ~Bench()
    {
        back->Release();
        out->Release();
        demo->Release();
    }
    // The index must be that of a float property, as the cast is unchecked; at() throws if it is
    // out of range. Property values are cached per frame, so the shared frame is moved on by one
    // to have the new default evaluated.
    void SetFloat(size_t index, float v)
    {
        static_cast<COmzProp<float>*>(layer->GetProperties().at(index))->SetDefaultValue(v);
        COmzPropBase::SetFrame(COmzPropBase::m_siFrame + 1.0f);
    }
    void SetString(size_t index, const char* v)
    {
        static_cast<COmzPropString*>(layer->GetProperties().at(index))->SetValue(v);
    }
};

// ClobberMemory makes the compiler treat the pixels as read, so the drawing cannot be dropped.
void Run(benchmark::State& state, Bench& b)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.layer->Draw(b.out, b.back));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    // An inverted rate is seconds per pixel: 1,000 passes in 0.131072 s give 1e-9, one nanosecond.
    state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * kPixels,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RadialBlurLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerRadialBlur);
    // Half the frame's width and height.
    b.SetFloat(3, 256);
    b.SetFloat(4, 128);
    Run(state, b);
}
BENCHMARK(BM_RadialBlurLayer);

void BM_MaxLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerMinMax);
    Run(state, b);
}
BENCHMARK(BM_MaxLayer);

void BM_ParasitizeLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerParasitize);
    Run(state, b);
}
BENCHMARK(BM_ParasitizeLayer);

void BM_DispersionLayerPicture(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerDispersion);
    b.SetFloat(2, 0.5f);
    // Must match the name Bench gives its picture.
    b.SetString(3, "map");
    Run(state, b);
}
BENCHMARK(BM_DispersionLayerPicture);

void BM_DispersionLayerFromLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerDispersion);
    // The layer is found by this name. Property 2 is 0.5 as in the picture benchmark, so the two
    // differ only in their source.
    b.demo->AddLayerWhite()->SetName("grey");
    b.SetFloat(2, 0.5f);
    b.SetString(3, "grey");
    Run(state, b);
}
BENCHMARK(BM_DispersionLayerFromLayer);

void BM_BlurYLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerBlurY);
    Run(state, b);
}
BENCHMARK(BM_BlurYLayer);

void BM_BlurXLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerBlurX);
    Run(state, b);
}
BENCHMARK(BM_BlurXLayer);

// Centre, angle, radius: the default close-up, a rotated mid zoom, a wide
// view where each target pixel steps over more than a source pixel. Second
// argument: 1 for the plain form, 0 for the best one.
void BM_RotozoomTVLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerRotozoomTV);
    const float views[][4] = {{0, 0, 0, 2}, {256, 128, 0.7f, 128}, {100, 50, 2.0f, 500}};
    const auto& v = views[state.range(0)];
    // The four numbers go to properties 2 to 5; view 1 sets them to 256, 128, 0.7 and 128.
    for (int i = 0; i < 4; ++i)
        b.SetFloat(2 + size_t(i), v[i]);
    // The switch outlasts this benchmark, so it is turned on again after Run; otherwise later
    // benchmarks would also run with AVX2 off.
    OMZ_CpuAllowAvx2(state.range(1) == 0);
    Run(state, b);
    OMZ_CpuAllowAvx2(true);
}
BENCHMARK(BM_RotozoomTVLayer)->ArgsProduct({{0, 1, 2}, {0, 1}});

void BM_ParticlesLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerParticles);
    // Only property 2 is set; the others keep what the factory gave them.
    b.SetFloat(2, 1.3f);
    Run(state, b);
}
BENCHMARK(BM_ParticlesLayer);

} // namespace
