#pragma once
// Where the game reads time from. The program runs on the kernel stopwatch;
// tests put in a clock they move by hand, so a whole throw plays out without
// waiting for real time.

class GameClock {
public:
    virtual ~GameClock();
    // Seconds since an arbitrary fixed origin, never decreasing.
    virtual double Now() = 0;
    // Lets about one millisecond pass.
    virtual void SleepOneMillisecond() = 0;
};

// The real time: the kernel's OMZ_Chrono and a 1 ms sleep of the thread.
GameClock& SystemClock();

// A stopwatch in seconds since its last Reset, read from a GameClock. It
// starts at construction, like the kernel stopwatch.
class GameChrono {
public:
    explicit GameChrono(GameClock& clock);
    void Reset();
    double GetTime();

private:
    GameClock* m_pClock;
    double m_dStart;
};
