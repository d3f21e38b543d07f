#pragma once
// Drawing a demo's frames as a player does, for benchmarks: in order at 60
// frames a second between two beats, round and round.
#include <benchmark/benchmark.h>

#include "DemoSession.h"
#include "OfflineRenderer.h"
#include "demo/OmzDemo.h"
#include "surface/OmzSurface.h"

// Returns how many frames lie between the beats.
inline int64_t DrawFramesRoundAndRound(benchmark::State& state, DemoSession& session, float from, float to)
{
    const FrameSpan span = FramesForBeats(from, to, 60.0, session.Bpm());
    int64_t n = span.first;
    for (auto _ : state) {
        session.Demo().DrawFrame(FrameBeat(n, 60.0, session.Bpm()));
        benchmark::DoNotOptimize(session.Demo().GetSurfaceOut()->pixels[0]);
        if (++n == span.end)
            n = span.first;
    }
    return span.Count();
}
