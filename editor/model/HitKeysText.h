#pragma once
// The texts of "Hits to keys": what a write did, and how long the way back
// to rest lasts in beats (rows are as long as the document's rows per beat
// make them: at 1 row per beat, 2 rows are 2 beats).
#include <string>

struct HitKeysWrite {
    bool changed = false; // the document's text differs after the write
    int keys = 0;
    int hits = 0;
    std::string band;
    std::string property;
    std::string span; // "beats 1 to 8 (the loop)"
};

std::string HitKeysStatus(const HitKeysWrite& write);

// "= 0.5 beats at 4 rows per beat".
std::string RestRowsText(int rows, int rowsPerBeat);
