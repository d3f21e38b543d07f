#pragma once
// The beat a maker hears now, which is what a hand on a controller follows:
// the music's own position, which the audio output places behind what it
// has been handed by its buffered frames (its latency), while the clock
// runs on real time ahead of it. Without music (or one far off the clock,
// about to be moved back to it) the clock's beat is all there is.
class COmzDemo;
class PlaybackClock;

double HeardBeat(const PlaybackClock& clock, COmzDemo& demo);
