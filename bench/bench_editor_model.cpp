// The editor's undo: one step back on the bundled demo and on a document of
// 1,000 keyed 3D object layers (the demo is rebuilt from the text snapshot).
#include <benchmark/benchmark.h>

#include <string>

#include "EditorDocument.h"
#include "anim/OmzPropId.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"

namespace {

const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);

// The source tree is found from this file's own path.
std::string BundledDemoPath()
{
    const std::string self = __FILE__;
    const std::string bench = self.substr(0, self.find_last_of('/'));
    return bench.substr(0, bench.find_last_of('/')) + "/data/demo/demo.xml";
}

// Times Undo alone; Redo (and, with drawFrame, the first frame after the
// undo, when resources read their files again) is left out or in.
void TimeUndo(benchmark::State& state, EditorDocument& doc, bool drawFrame)
{
    doc.SetBeat(8.0f);
    doc.SetNumber(ObjectRef::Layer(0), 2, 42.0);
    if (!doc.CanUndo()) {
        state.SkipWithError("the edit made no undo step");
        return;
    }
    for (auto _ : state) {
        doc.Undo();
        if (drawFrame)
            doc.Demo().DrawFrame(8.0f);
        state.PauseTiming();
        doc.Redo();
        if (drawFrame)
            doc.Demo().DrawFrame(8.0f);
        state.ResumeTiming();
    }
}

void BM_UndoBundledDemo(benchmark::State& state)
{
    EditorDocument doc;
    std::string error;
    if (!doc.Open(BundledDemoPath(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TimeUndo(state, doc, state.range(0) != 0);
}
BENCHMARK(BM_UndoBundledDemo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UndoThousandLayers(benchmark::State& state)
{
    EditorDocument doc;
    doc.BeginChange();
    for (int i = 0; i < 1000; ++i) {
        const ObjectRef layer = doc.Add("AddLayerObject3D");
        for (int p = 0; p < doc.PropertyCount(layer); ++p) {
            PropInfo info;
            if (!doc.Property(layer, p, info) || info.kind == PropKind::String || info.kind == PropKind::Bool)
                continue;
            for (int k = 0; k < 4; ++k) {
                doc.SetBeat(float(k * 8));
                doc.SetNumber(layer, p, k * 12.5);
            }
        }
    }
    doc.EndChange();
    TimeUndo(state, doc, false);
}
BENCHMARK(BM_UndoThousandLayers)->Unit(benchmark::kMillisecond);

} // namespace
