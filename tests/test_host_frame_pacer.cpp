// The shared frame pacer: deadlines on a schedule, and a restart instead of
// a rush after a stall. Only lower bounds of time are checked (a loaded
// machine may always sleep longer).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FramePacer.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(FramePacer, TenFramesTakeTenPeriods)
{
    FramePacer pacer(200.0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        pacer.Wait();
    EXPECT_GE(SecondsSince(start), 10 / 200.0 - 0.001);
}

TEST(FramePacer, AStallRestartsTheScheduleInsteadOfRushing)
{
    FramePacer pacer(100.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // six periods late
    EXPECT_EQ(pacer.Wait(), 0.0);
    // The next frame waits a whole period again, not a burst of catch-up frames.
    const auto start = std::chrono::steady_clock::now();
    pacer.Wait();
    pacer.Wait();
    EXPECT_GE(SecondsSince(start), 2 / 100.0 - 0.001);
}

TEST(FramePacer, RatesBelowOneAreOne)
{
    FramePacer pacer(0.0);
    EXPECT_EQ(pacer.Rate(), 1.0);
    pacer.SetRate(-5.0);
    EXPECT_EQ(pacer.Rate(), 1.0);
    pacer.SetRate(30.0);
    EXPECT_EQ(pacer.Rate(), 30.0);
}
