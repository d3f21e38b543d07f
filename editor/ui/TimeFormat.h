#pragma once
// Positions in a demo are beats; users also read them as bars (four beats)
// and as time at the music's tempo.
#include <string>

constexpr int kBeatsPerBar = 4;

// "mm:ss.ff" (hundredths) of a beat position at bpm beats per minute;
// negative positions read as 00:00.00.
std::string FormatTime(float beat, float bpm);
// "bar.beat.row", each counted from 1 as musicians do, of the row of the key grid holding
// the beat: with 4 rows a beat, beat 9.5 is "3.2.3".
std::string FormatBarBeatRow(float beat, int rowsPerBeat);
// "mm:ss", whole seconds down, of a beat position at bpm; "--:--" for a
// negative one (nothing to show).
std::string FormatMinutes(float beat, float bpm);
// Seconds of a beat position at bpm beats per minute.
double BeatSeconds(float beat, float bpm);
