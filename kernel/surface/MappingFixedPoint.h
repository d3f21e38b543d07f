#pragma once
// 16.16 fixed point as the triangle fillers carry it, and the guarded
// float-to-integer conversions the fillers need.
//
// The fillers keep every stepped attribute (u, v, depth) in a 64-bit integer
// holding a 16.16 value. A value that fits 32 bits is converted exactly as a
// 32-bit 16.16 filler would convert it (multiply by 65536, truncate toward
// zero), so ordinary triangles step bit for bit like a 32-bit filler; the wider
// integer only means that huge values neither wrap nor overflow.
#include <cstdint>

namespace omz_mapping {

const float kFixedOne = 65536.0f;

// True when f (already scaled by 65536) truncates to a signed 32-bit integer.
// False for NaN and infinities.
inline bool FitsFixed32(float f) { return f >= -2147483648.0f && f < 2147483648.0f; }

// Largest magnitude kept for a stepped value and for a step. Spans are at most
// 2^30 pixels long (no surface holds more pixels), so a start within
// kStartLimit plus up to 2^30 steps within kStepLimit stays inside 64 bits.
const int64_t kStartLimit = int64_t(1) << 62;
const int64_t kStepLimit = int64_t(1) << 31;

// Truncates toward zero into [-limit, limit]; NaN gives nanValue.
inline int64_t SaturateFixed(float f, int64_t limit, int64_t nanValue)
{
    if (!(f == f))
        return nanValue;
    if (f >= float(limit))
        return limit;
    if (f <= -float(limit))
        return -limit;
    return int64_t(f);
}

// A NaN attribute lands far below zero: outside every texture and never a
// drawable depth.
inline int64_t FixedStart(float scaled) { return SaturateFixed(scaled, kStartLimit, -kStartLimit); }
// A step that does not fit 32 bits is held at +-2^31: one such step moves any
// value out of every texture and out of the depth range.
inline int64_t FixedStep(float scaled) { return SaturateFixed(scaled, kStepLimit, 0); }

} // namespace omz_mapping
