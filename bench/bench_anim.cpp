// Property evaluation: the cached path a layer takes on every draw, and a
// fresh evaluation on a short and on a long float track.
#include <benchmark/benchmark.h>

#include "OmzKernel.h"

static void FillTrack(COmzProp<float>& p, int keys)
{
    for (int k = 0; k < keys; ++k)
        p.AddKey(k * 10, OMZ_FloatToWord(static_cast<float>((k * 37) % 101)));
}

static void BM_GetValueCached(benchmark::State& state)
{
    COmzProp<float> p(nullptr, PROP_ZOOM);
    FillTrack(p, static_cast<int>(state.range(0)));
    COmzPropBase::SetFrame(1234.5f);
    p.GetValue();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.GetValue());
}
BENCHMARK(BM_GetValueCached)->Arg(4)->Arg(10000);

// A new frame every call, spread over the whole track.
static void BM_GetValueNewFrame(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    COmzProp<float> p(nullptr, PROP_ZOOM);
    FillTrack(p, keys);
    const float span = static_cast<float>(keys * 10);
    float frame = 0.0f;
    for (auto _ : state) {
        frame += 7.3f;
        if (frame >= span)
            frame -= span;
        COmzPropBase::SetFrame(frame);
        benchmark::DoNotOptimize(p.GetValue());
    }
}
BENCHMARK(BM_GetValueNewFrame)->Arg(4)->Arg(10000);

// A track loaded out of order cannot be searched by halves: the linear walk.
static void BM_GetValueAtUnordered(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    OMZ_XmlDocument doc;
    OMZ_XmlElement prop = doc.CreateElement("Prop9");
    OMZ_XmlElement track = doc.CreateElement("track");
    // Ascending keys, then one key back at frame 5.
    for (int k = 0; k <= keys; ++k) {
        OMZ_XmlElement key = doc.CreateElement("key");
        key.SetAttributeInt("frame", k == keys ? 5 : k * 10);
        key.SetAttribute("value", "1");
        track.AppendChild(key);
    }
    prop.AppendChild(track);
    COmzProp<float> p(nullptr, PROP_ZOOM);
    p.Load(prop);
    const float span = static_cast<float>(keys * 10);
    float frame = 0.0f;
    for (auto _ : state) {
        frame += 7.3f;
        if (frame >= span)
            frame -= span;
        benchmark::DoNotOptimize(p.GetValueAt(frame));
    }
}
BENCHMARK(BM_GetValueAtUnordered)->Arg(4)->Arg(10000);

static void BM_SaveLoadObject(benchmark::State& state)
{
    COmzProp<float>* p = new COmzProp<float>(nullptr, PROP_ZOOM);
    p->AddRef();
    FillTrack(*p, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        OMZ_XmlDocument doc;
        OMZ_XmlElement e = doc.CreateElement("Prop9");
        p->Save(doc, e);
        doc.AppendChild(e);
        OMZ_XmlDocument back;
        back.LoadXml(doc.GetXml());
        COmzProp<float> q(nullptr, PROP_ZOOM);
        q.Load(back.GetDocumentElement());
        benchmark::DoNotOptimize(q.GetTrack().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    p->Release();
}
BENCHMARK(BM_SaveLoadObject)->Arg(1000);
