#include "HeardBeat.h"

#include <algorithm>
#include <cmath>

#include "PlaybackClock.h"
#include "demo/OmzDemo.h"

double HeardBeat(const PlaybackClock& clock, COmzDemo& demo)
{
    const double beat = clock.Beat();
    if (!clock.FollowsMusic())
        return beat;
    const double music = demo.BassGetTime();
    // Past the slack the clock moves the music back: the clock is right.
    const double seconds = std::fabs(music - beat) * 60.0 / std::max(1.0, double(clock.Bpm()));
    if (!std::isfinite(music) || seconds > PlaybackClock::MusicSlackSeconds())
        return beat;
    return music;
}
