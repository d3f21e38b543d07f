#pragma once
// The text of the player's status line: where playing is (bar, beat, time
// against the length), the tempo, the frame rate, and what happens at the
// end, e.g. "BAR 21  BEAT 80.00  00:34 / 00:59  138 BPM  60 FPS  PAUSED  END: QUIT".
// Bars are of four beats; a demo whose end is unknown shows "--:--" and no
// end action. Within a section (a marker at or before the beat) the line
// starts with its name: "DROP  BAR 5 ...".
#include <string>

#include "demo/OmzMarkers.h"

struct PlayerStatus {
    float beat = 0.0f;
    float bpm = 138.0f;
    float endBeat = 0.0f; // 0: unknown
    double fps = 0.0;
    bool paused = false;
    bool loop = false;
    std::string section; // the current marker's name; empty: none
};

// The name of the section playing at the beat: the last marker at or before
// it; empty before the first marker.
std::string SectionAt(const OMZ_MarkerList& markers, float beat);

std::string StatusLine(const PlayerStatus& status);
