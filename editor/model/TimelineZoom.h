#pragma once
// The timeline's horizontal scale in pixels per beat: one range for the
// slider, typed values, the mouse wheel and a view restored from disk.
namespace TimelineZoom {
constexpr float kMinimum = 2.0f;
constexpr float kMaximum = 400.0f;
constexpr float kDefault = 14.0f;

// The scale within the range; kDefault for one that is not a number.
float Clamp(float pixelsPerBeat);
// The scale after wheel notches (positive: in) from pixelsPerBeat.
float Wheel(float pixelsPerBeat, float notches);
} // namespace TimelineZoom
