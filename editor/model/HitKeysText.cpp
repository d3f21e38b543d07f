/*
 * Builds two status texts: one reports what writing keys changed, the other turns a number of rows
 * into beats.
 */
#include "HitKeysText.h"

#include <cstdio>

#include "CountText.h"

std::string HitKeysStatus(const HitKeysWrite& write)
{
    const std::string what = CountText(write.hits, "hit") + " of the " + write.band + " band on " + write.property +
                             ", " + write.span;
    if (!write.changed)
        return "nothing changed: the keys from " + what + " are already there";
    return CountText(write.keys, "key") + " from " + what;
}

std::string RestRowsText(int rows, int rowsPerBeat)
{
    // Avoids a division by zero: 2 rows at 0 rows per beat count as 2 beats.
    if (rowsPerBeat < 1)
        rowsPerBeat = 1;
    char beats[32];
    std::snprintf(beats, sizeof beats, "%g", double(rows) / rowsPerBeat);
    return "= " + std::string(beats) + (rows == rowsPerBeat ? " beat" : " beats") + " at " +
           CountText(rowsPerBeat, "row") + " per beat";
}
