/*
 * Measures elapsed seconds as the difference between two readings of a nanosecond counter.
 */
#include "foundation/OmzChrono.h"

#include <chrono>

namespace {
int64_t ReadCounter()
{
    // The cast fixes the unit whatever the clock's own tick, to match m_llFrequency: 1500000000
    // counts make 1.5 s.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

OMZ_Chrono::OMZ_Chrono() : m_llCurrent(ReadCounter()), m_llFrequency(1000000000LL)
{
    m_dStart = static_cast<double>(m_llCurrent);
}

OMZ_Chrono::~OMZ_Chrono() = default;

void OMZ_Chrono::Reset()
{
    m_llCurrent = ReadCounter();
    m_dStart = static_cast<double>(m_llCurrent);
}

double OMZ_Chrono::GetTime()
{
    m_llCurrent = ReadCounter();
    return (static_cast<double>(m_llCurrent) - m_dStart) / static_cast<double>(m_llFrequency);
}
