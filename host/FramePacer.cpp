#include "FramePacer.h"

#include <algorithm>
#include <thread>

FramePacer::FramePacer(double framesPerSecond) { SetRate(framesPerSecond); }

void FramePacer::SetRate(double framesPerSecond)
{
    m_dRate = std::max(framesPerSecond, 1.0);
    m_period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_dRate));
    Restart();
}

void FramePacer::Restart() { m_next = Clock::now(); }

double FramePacer::Wait()
{
    const Clock::time_point start = Clock::now();
    m_next += m_period;
    if (m_next < start - m_period) {
        m_next = start;
        return 0.0;
    }
    // sleep_until wakes at or after the deadline; the schedule itself stays
    // exact, so the oversleep of one frame is taken from the next.
    if (m_next > start)
        std::this_thread::sleep_until(m_next);
    return std::chrono::duration<double>(Clock::now() - start).count();
}
