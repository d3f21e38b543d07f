/*
 * Keeps a sliding window of frame times and divides the number of intervals by the time they span.
 */
#include "FrameRate.h"

void FrameRate::Frame(double now)
{
    m_times.push_back(now);
    // Two times stay even beyond the window, so frames 2 s apart still give 0.5.
    while (m_times.size() > 2 && now - m_times.front() > kWindowSeconds)
        m_times.pop_front();
}

double FrameRate::PerSecond() const
{
    if (m_times.size() < 2)
        return 0.0;
    const double span = m_times.back() - m_times.front();
    return span > 0.0 ? static_cast<double>(m_times.size() - 1) / span : 0.0;
}
