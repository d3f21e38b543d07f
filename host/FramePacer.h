#pragma once
// Holds a drawing loop to a steady frame rate: Wait sleeps until the next
// frame's deadline. Deadlines follow a schedule (start + n / rate), so
// rounded sleeps do not add up; a frame more than one period late restarts
// the schedule instead of rushing to catch up.
#include <chrono>

class FramePacer {
public:
    explicit FramePacer(double framesPerSecond = 60.0);

    // Changes the rate and restarts the schedule from now. Rates below 1 are
    // taken as 1.
    void SetRate(double framesPerSecond);
    double Rate() const { return m_dRate; }
    // Starts the schedule again from now (after a pause or a long stall).
    void Restart();
    // Sleeps until the next deadline. Returns the seconds slept.
    double Wait();

private:
    using Clock = std::chrono::steady_clock;

    double m_dRate;
    Clock::duration m_period;
    Clock::time_point m_next;
};
