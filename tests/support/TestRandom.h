#pragma once
// Deterministic pseudo-random fixtures: numbers and noise surfaces.
#include <cstdint>
#include <memory>

#include "OmzKernel.h"
#include "support/TestFiles.h"

namespace omztest {

struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * float(Next() >> 8) / float(1 << 24); }
    int Below(int n) { return int((Next() >> 8) % uint32_t(n)); }
};

// A w x h surface of random pixels, alpha byte included.
inline std::unique_ptr<OMZ_Surface> NoiseSurface(int w, int h, uint32_t seed)
{
    std::unique_ptr<OMZ_Surface> s(MakeSurface(w, h, 0));
    Lcg rng{seed};
    for (int64_t i = 0; i < int64_t(w) * h; ++i)
        s->pixels[i] = rng.Next();
    return s;
}

} // namespace omztest
