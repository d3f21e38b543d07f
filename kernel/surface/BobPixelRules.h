#pragma once
// Pixel rules of the bob family. Every bob is one placement (top-left,
// centred, or zoomed into a rectangle) combined with one skip test and one
// write rule; the members in SurfaceBobs.cpp and SurfaceBobZoom.cpp name their
// combination in a single line.
//
// The rules are written branch-free (compare, then select) so the row loops
// that apply them can be vectorised by the compiler. They are the exact
// arithmetic existing demos were drawn with, quirks included: the alpha blend
// divides by 256 instead of 255 and the scaled channel keeps only bits 8-15
// of the product.
#include <cstdint>

namespace omzbob {

inline uint32_t Red(uint32_t p) { return (p >> 16) & 0xFFu; }
inline uint32_t Green(uint32_t p) { return (p >> 8) & 0xFFu; }
inline uint32_t Blue(uint32_t p) { return p & 0xFFu; }
inline uint32_t Alpha(uint32_t p) { return p >> 24; }
// Packs three channels (each 0..255) with a zero alpha byte.
inline uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

inline uint32_t Min255(uint32_t c) { return c < 255u ? c : 255u; }
inline uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }
inline uint32_t SubClamped(uint32_t a, uint32_t b) { return a > b ? a - b : 0u; }

// ---- Skip tests: a skipped source pixel leaves the target pixel unchanged ----

// Near-black is transparent: red, green and blue all at most 10; alpha ignored.
struct SkipKey {
    static bool Skips(uint32_t s) { return (Red(s) <= 10u) & (Green(s) <= 10u) & (Blue(s) <= 10u); }
};
struct SkipZero {
    static bool Skips(uint32_t s) { return s == 0u; }
};
// Zero, or alpha byte 128 or more (the pixel read as a signed value is <= 0).
struct SkipNonPositive {
    static bool Skips(uint32_t s) { return uint32_t(s - 1u) >= 0x7FFFFFFFu; }
};
struct SkipNone {
    static bool Skips(uint32_t) { return false; }
};

// ---- Write rules: new target pixel from the old one (d) and the source (s) ----

// The level scales a channel in 1/256 units and only bits 8-15 of the product
// are kept, so levels wrap: bits 8-15 of c * level depend only on level mod
// 65536, which keeps the product within 32 bits for any int level.
struct Level {
    explicit Level(int level) : factor(uint32_t(level) & 0xFFFFu) {}
    uint32_t Scale(uint32_t c) const { return ((c * factor) >> 8) & 0xFFu; }
    uint32_t factor;
};

struct WriteReplace {
    uint32_t operator()(uint32_t, uint32_t s) const { return s; }
};
struct WriteAdd {
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Min255(Red(d) + Red(s)), Min255(Green(d) + Green(s)), Min255(Blue(d) + Blue(s)));
    }
};
struct WriteScale {
    Level level;
    uint32_t operator()(uint32_t, uint32_t s) const
    {
        return Rgb(level.Scale(Red(s)), level.Scale(Green(s)), level.Scale(Blue(s)));
    }
};
struct WriteAddScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Min255(Red(d) + level.Scale(Red(s))), Min255(Green(d) + level.Scale(Green(s))),
                   Min255(Blue(d) + level.Scale(Blue(s))));
    }
};
struct WriteSubScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(SubClamped(Red(d), level.Scale(Red(s))), SubClamped(Green(d), level.Scale(Green(s))),
                   SubClamped(Blue(d), level.Scale(Blue(s))));
    }
};
// Lighten: keeps the brighter of the target and the scaled source per channel.
struct WriteIncScaled {
    Level level;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        return Rgb(Max(Red(d), level.Scale(Red(s))), Max(Green(d), level.Scale(Green(s))),
                   Max(Blue(d), level.Scale(Blue(s))));
    }
};
// Source alpha a: (s * a + d * (255 - a)) >> 8 per channel. A transparent
// source still darkens the target by 255/256.
struct WriteAlpha {
    static uint32_t Mix(uint32_t sc, uint32_t dc, uint32_t a) { return (sc * a + dc * (255u - a)) >> 8; }
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        const uint32_t a = Alpha(s);
        return Rgb(Mix(Red(s), Red(d), a), Mix(Green(s), Green(d), a), Mix(Blue(s), Blue(d), a));
    }
};

// One member's rule: the skip test decides, the write rule computes.
template <class Skip, class Write>
struct Rule {
    Write write;
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        const uint32_t written = write(d, s);
        return Skip::Skips(s) ? d : written;
    }
};

template <class Skip, class Write>
Rule<Skip, Write> MakeRule(Write write)
{
    return Rule<Skip, Write>{write};
}

} // namespace omzbob
