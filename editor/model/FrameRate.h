#pragma once
// Frames painted per second over the last second, for showing while the
// demo plays.
#include <deque>

class FrameRate {
public:
    static constexpr double kWindowSeconds = 1.0;

    // A frame painted at now (any steady clock, in seconds, increasing).
    void Frame(double now);
    // Frames a second over the frames of the last kWindowSeconds; 0 until
    // two frames came in.
    double PerSecond() const;
    // Forgets the frames (a pause: the rate starts again when playing does).
    void Reset() { m_times.clear(); }

private:
    std::deque<double> m_times;
};
