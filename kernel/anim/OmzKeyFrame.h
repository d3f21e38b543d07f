#pragma once
// Key frames between beats. Time stays in beats; a document's key grid
// divides a beat into 1, 2, 3, 4, 6, 8, 12, 16, 24 or 32 rows, and keys sit
// on rows. Frames are counted in ticks of 1/96 beat, 96 being the least
// common multiple of every grid: a key on a row of any grid has an exact
// integer frame, so keys compare, sort and shift exactly, and changing the
// grid never moves a key. Doubles would make 1/3 inexact and let the sum of
// two shifts differ from one shift. Beats are converted to ticks only at the
// interface's edges; whole frames stay what they always were.
#include <cstdint>
#include <string>

const int OMZ_TICKS_PER_BEAT = 96;
// Key frames run from INT32_MIN to INT32_MAX beats, as whole frames did.
const int64_t OMZ_MIN_KEY_TICKS = int64_t(INT32_MIN) * OMZ_TICKS_PER_BEAT;
const int64_t OMZ_MAX_KEY_TICKS = int64_t(INT32_MAX) * OMZ_TICKS_PER_BEAT;

// The frame in beats of a tick count: exact for whole frames and for rows of
// the grids whose rows are powers of two, the nearest double otherwise.
double OMZ_TicksToFrame(int64_t ticks);
// The whole beats of a tick count, rounded down, and the ticks past them
// (0 to 95): -0.5 beat is -1 and 48.
void OMZ_SplitTicks(int64_t ticks, int64_t& whole, int32_t& part);
// The nearest tick of a frame in beats (4.333333 and 13 / 3.0 both give the
// tick of 4 1/3). False when the frame is not a number or lies outside the
// key frames.
bool OMZ_FrameToTicks(double frame, int64_t& ticks);
// The ticks of the keys whose frames lie in [min(a, b), max(a, b)]: a bound
// within a thousandth of a tick of a tick counts as that tick. False when
// no key frame lies in the range or a bound is not a number.
bool OMZ_FrameRangeTicks(double a, double b, int64_t& low, int64_t& high);

// Whether rows is one of the grids.
bool OMZ_IsRowsPerBeat(int rows);
// The "rowsPerBeat" text of a document: false, leaving rows alone, unless
// it is wholly one of the grids.
bool OMZ_ReadRowsPerBeat(const std::string& text, int& rows);
// Where setting a value at beat puts its key: the row holding the beat,
// rows counted from beat 0 toward the beat (so for a negative beat toward
// zero), saturating at the key frames' ends. With one row a beat that is
// the beat truncated toward zero, NaN giving 0, as it always was. A beat
// that is a row's own frame as a float (the float of 4 1/6 lies just below
// 4 1/6) is that row. An invalid grid counts as one row.
int64_t OMZ_GridRowTicks(float beat, int rowsPerBeat);

// The "frame" text of a key: whole frames as integers ("4", "-3"), others
// as decimals of at most six places ("4.5", "4.25", "4.333333", "-0.5"),
// which a reader that takes the leading integer reads as the beat's whole
// part.
std::string OMZ_KeyFrameText(int64_t ticks);

enum class OMZ_KeyFrameRead {
    Exact,    // an integer, or a number within a thousandth of a tick of one
    Snapped,  // a number between ticks: put at the nearest
    NotAFrame // not wholly a finite number: its leading integer, as atoi reads it
};
// Reads a key's "frame" text into ticks; numbers outside the key frames
// saturate at their ends.
OMZ_KeyFrameRead OMZ_ReadKeyFrame(const char* text, int64_t& ticks);
