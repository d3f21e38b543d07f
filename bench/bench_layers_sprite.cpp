// One frame of the sprite and video layers on the 512 x 256 demo frame with a
// 256 x 256 picture, per frame pixel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OmzKernel.h"

namespace {

const int kWidth = 512, kHeight = 256, kPixels = kWidth * kHeight;

// List positions of the sprite's properties.
enum SpriteProp { kAlpha = 2, kCenterX, kCenterY, kAngle, kZoom, kBilinear, kWave, kAmplitude, kOffset, kImage, kMask };

void FillFrame(OMZ_Surface* s)
{
    uint32_t seed = 12345;
    for (int i = 0; i < s->PixelCount(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        s->pixels[i] = seed >> 8;
    }
}

// Writes a 256 x 256 24-bit BMP of noise and returns its path.
std::string WriteNoisePicture(const char* name)
{
    const int side = 256;
    const uint32_t dataSize = side * side * 3;
    unsigned char header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    header[26] = 1;
    header[28] = 24;
    std::vector<unsigned char> data(dataSize);
    uint32_t seed = 99;
    for (unsigned char& c : data) {
        seed = seed * 1664525u + 1013904223u;
        c = uint8_t(seed >> 24);
    }
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/omz_bench_sprite_" + name + ".bmp";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(header, 1, sizeof header, f);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return path;
}

// A demo with a 256 x 256 picture as image resource "pic", as video
// resource "clip", and one layer from the given factory centred on the
// frame, drawing onto a frame of noise.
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
        FillFrame(out);
        back->Clear();
        AddPicture(static_cast<COmzResPicture*>(demo->AddResImage()), "pic");
        AddPicture(static_cast<COmzResPicture*>(demo->AddResVideo()), "clip");
        layer = static_cast<COmzLayer*>((demo->*factory)());
        SetFloat(kCenterX, kWidth / 2.0f);
        SetFloat(kCenterY, kHeight / 2.0f);
        SetString(kImage, "pic");
    }
    ~Bench()
    {
        back->Release();
        out->Release();
        demo->Release();
    }
    void AddPicture(COmzResPicture* r, const char* name)
    {
        const std::string path = WriteNoisePicture(name);
        r->SetName(name);
        r->GetFilenameProperty()->SetValue(path);
        r->Update();
        std::remove(path.c_str());
    }
    void SetFloat(size_t index, float v)
    {
        static_cast<COmzProp<float>*>(layer->GetProperties().at(index))->SetDefaultValue(v);
        COmzPropBase::SetFrame(COmzPropBase::m_siFrame + 1.0f);
    }
    void SetBool(size_t index, bool v) { static_cast<COmzPropBool*>(layer->GetProperties().at(index))->SetDefaultValue(v); }
    void SetString(size_t index, const char* v)
    {
        static_cast<COmzPropString*>(layer->GetProperties().at(index))->SetValue(v);
    }
};

void Run(benchmark::State& state, Bench& b)
{
    b.layer->Draw(b.out, b.back); // first frame: masks copied, surfaces made
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.layer->Draw(b.out, b.back));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * kPixels,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Waved grid (162 triangles), bilinear or nearest texel.
void BM_SpriteWaved(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerSprite);
    b.SetBool(kBilinear, state.range(0) != 0);
    b.SetFloat(kAngle, 0.3f);
    b.SetFloat(kOffset, 1.7f);
    Run(state, b);
}
BENCHMARK(BM_SpriteWaved)->Arg(1)->Arg(0);

// Two triangles, bilinear or nearest texel.
void BM_SpriteQuad(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerSprite);
    b.SetBool(kWave, false);
    b.SetBool(kBilinear, state.range(0) != 0);
    b.SetFloat(kAngle, 0.3f);
    Run(state, b);
}
BENCHMARK(BM_SpriteQuad)->Arg(1)->Arg(0);

// An image mask: copied on the first frame only.
void BM_SpriteWavedImageMask(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerSprite);
    b.SetString(kMask, "pic");
    Run(state, b);
}
BENCHMARK(BM_SpriteWavedImageMask);

// A layer mask, rendered at the picture's size every frame.
void BM_SpriteWavedLayerMask(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerSprite);
    b.demo->AddLayerWhite()->SetName("grey");
    b.SetString(kMask, "grey");
    Run(state, b);
}
BENCHMARK(BM_SpriteWavedLayerMask);

// The picture is another layer rendered into a 512 x 256 surface each frame.
void BM_SpriteWavedFromLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerSprite);
    b.demo->AddLayerWhite()->SetName("grey");
    b.SetString(kImage, "grey");
    Run(state, b);
}
BENCHMARK(BM_SpriteWavedFromLayer);

void BM_VideoLayer(benchmark::State& state)
{
    Bench b(&COmzDemo::AddLayerVideo);
    b.SetString(kImage, "clip");
    b.SetFloat(kCenterX, 200.0f);
    Run(state, b);
}
BENCHMARK(BM_VideoLayer);

} // namespace
