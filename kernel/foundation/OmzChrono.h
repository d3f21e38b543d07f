#pragma once
// Stopwatch in seconds since the last Reset, on the monotonic clock.
#include <cstdint>

class OMZ_Chrono {
public:
    // Starts the stopwatch: GetTime before any Reset measures from construction.
    OMZ_Chrono();
    virtual ~OMZ_Chrono();

    void Reset();
    double GetTime();

private:
    double m_dStart;
    int64_t m_llCurrent;
    int64_t m_llFrequency;
};
