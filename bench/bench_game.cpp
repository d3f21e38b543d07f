// Cost of one game frame: a full-screen copy, three or four sprites, twelve
// z-buffered triangles and a z-buffer clear, in the idle, charging and
// throwing states.
#include <benchmark/benchmark.h>

#include "OmzGame.h"
#include "surface/OmzSurface.h"

namespace {

class BenchClock : public GameClock {
public:
    double Now() override { return now; }
    void SleepOneMillisecond() override { now += 0.001; }
    double now = 0.0;
};

// Where the pictures are: the working directory, beside this program, or
// beside the Game program in the build tree.
std::vector<std::string> PictureDirs()
{
    std::vector<std::string> dirs = DefaultGameDataDirs();
    if (dirs.size() > 1)
        dirs.push_back(dirs[1] + "/game");
    return dirs;
}

// A game past its title.
struct ReadyGame {
    ReadyGame() : game(clock, PictureDirs())
    {
        clock.now = COmzGame::kTitleSeconds + 1.0;
        game.RunFrame();
    }
    BenchClock clock;
    COmzGame game;
};

void BM_RunFrameIdleWithResult(benchmark::State& state)
{
    ReadyGame ready;
    ready.game.m_bHideResult = false;
    for (auto _ : state) {
        ready.game.RunFrame();
        benchmark::DoNotOptimize(ready.game.m_pScreen->pixels[0]);
    }
}
BENCHMARK(BM_RunFrameIdleWithResult)->Unit(benchmark::kMicrosecond);

void BM_RunFrameCharging(benchmark::State& state)
{
    ReadyGame ready;
    ready.game.m_bCharging = true;
    for (auto _ : state) {
        ready.game.RunFrame();
        benchmark::DoNotOptimize(ready.game.m_pScreen->pixels[0]);
    }
}
BENCHMARK(BM_RunFrameCharging)->Unit(benchmark::kMicrosecond);

void BM_RunFrameThrowing(benchmark::State& state)
{
    ReadyGame ready;
    for (auto _ : state) {
        if (!ready.game.m_bThrowing)
            ready.game.Launch(1.0f);
        ready.game.RunFrame();
        benchmark::DoNotOptimize(ready.game.m_pScreen->pixels[0]);
    }
}
BENCHMARK(BM_RunFrameThrowing)->Unit(benchmark::kMicrosecond);

} // namespace
