/*
 * Keeps a sliding window of tap times and turns the median gap between them into beats per minute.
 */
#include "TapTempo.h"

#include <algorithm>

bool TapTempo::Tap(double seconds, double& bpm)
{
    // Written as a negation so that a NaN time also restarts the count, like a repeated or earlier
    // one. The gaps kept are thus above 0, as the division below needs.
    if (!m_taps.empty() && !(seconds - m_taps.back() > 0.0 && seconds - m_taps.back() <= kPauseSeconds))
        m_taps.clear();
    m_taps.push_back(seconds);
    if (static_cast<int>(m_taps.size()) > kKeptTaps)
        m_taps.erase(m_taps.begin());
    if (static_cast<int>(m_taps.size()) < kMinTaps)
        return false;
    std::vector<double> intervals;
    for (size_t i = 1; i < m_taps.size(); ++i)
        intervals.push_back(m_taps[i] - m_taps[i - 1]);
    std::sort(intervals.begin(), intervals.end());
    const size_t n = intervals.size();
    // Gaps of 0.5, 0.5 and 0.8 s give 0.5, so 120 BPM.
    const double median = n % 2 ? intervals[n / 2] : (intervals[n / 2 - 1] + intervals[n / 2]) * 0.5;
    bpm = 60.0 / median;
    return true;
}
