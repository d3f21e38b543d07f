/*
 * Wraps the kernel stopwatch as one shared clock and derives resettable stopwatches from it by
 * subtracting a stored start reading.
 */
#include "GameClock.h"

#include <chrono>
#include <thread>

#include "foundation/OmzChrono.h"

GameClock::~GameClock() = default;

namespace {
class KernelClock : public GameClock {
public:
    // The stopwatch is never reset: its reading is the time since start-up.
    double Now() override { return m_chrono.GetTime(); }
    void SleepOneMillisecond() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

private:
    OMZ_Chrono m_chrono;
};
} // namespace

GameClock& SystemClock()
{
    // Built on the first call and returned by each later one, so stopwatches on it share one
    // origin.
    static KernelClock clock;
    return clock;
}

GameChrono::GameChrono(GameClock& clock) : m_pClock(&clock), m_dStart(clock.Now()) {}

void GameChrono::Reset() { m_dStart = m_pClock->Now(); }

double GameChrono::GetTime() { return m_pClock->Now() - m_dStart; }
