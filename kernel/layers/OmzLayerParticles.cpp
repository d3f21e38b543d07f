#include "layers/OmzLayerParticles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "demo/OmzClassRegistry.h"
#include "foundation/OmzCpu.h"
#include "foundation/OmzMath.h"
#include "foundation/OmzTrunc.h"
#include "surface/BlendLanes8.h"
#include "surface/OmzSurface.h"

namespace {

const int kMaxDotRadius = 100;
// Largest squared distance scale a dot can reach: (dx^2 + dy^2) * size^2 at
// size 1 and the full radius on both axes.
const int kMaxFalloff = 2 * kMaxDotRadius * kMaxDotRadius;
// Dots are yellow: red and green go to 255, blue to 0.
const uint32_t kDotColourRed = 255, kDotColourGreen = 255, kDotColourBlue = 0;

// Intensity of a dot of size s at falloff q before truncation: 127 in the
// flat core up to q = 39, then a Gaussian-like rim.
float DotIntensity(int q, float s)
{
    if (q <= 39)
        return 127.0f;
    const float exponent = float(-512 * (q - 39)) * s * s * s * s / 5000.0f;
    return 127.0f * OMZ_Expf(exponent);
}

// Opacity (0..255) from the intensity; 2 or less leaves a pixel alone.
uint32_t DotOpacity(float intensity, float s)
{
    return ((uint32_t(int(float(int(intensity)) * s)) & 0xFFu) * 255u) >> 8;
}

// A pixel shows when trunc(I * s) >= 4. The rim only falls with q, so once
// I * s is clearly below 4 (far more than rounding could undo) no larger
// falloff shows either.
const float kInvisibleRim = 3.9f;

// Falloff of a squared distance: trunc(d2 * s * s), never above kMaxFalloff
// for the dot's own offsets.
inline int Falloff(int d2, float s) { return int(float(d2) * s * s); }

// floor(sqrt(n)) for n >= 0.
int64_t IntSqrt(int64_t n)
{
    int64_t r = int64_t(std::sqrt(double(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

inline uint32_t Toward(uint32_t channel, uint32_t colour, uint32_t a)
{
    return (channel * (255u - a) + colour * a) >> 8;
}

inline uint32_t BlendDot(uint32_t p, uint32_t a)
{
    return Toward((p >> 16) & 0xFFu, kDotColourRed, a) << 16 | Toward((p >> 8) & 0xFFu, kDotColourGreen, a) << 8 |
           Toward(p & 0xFFu, kDotColourBlue, a);
}

// Yellow as a pixel: the colour the dots blend toward.
const uint32_t kDotColour = kDotColourRed << 16 | kDotColourGreen << 8 | kDotColourBlue;

// count pixels of one row of a dot, the first dx0 columns right of the
// centre (negative: left), dy2 the squared distance of the row; opacity by
// falloff, 2 or less leaves a pixel alone.
void DotRow(uint32_t* pixels, int count, int dx0, int dy2, float s, const uint8_t* opacity)
{
    for (int i = 0; i < count; ++i) {
        const int dx = dx0 + i;
        const uint32_t a = opacity[Falloff(dx * dx + dy2, s)];
        if (a > 2)
            pixels[i] = BlendDot(pixels[i], a);
    }
}

#ifdef OMZ_X86_SIMD
// The same eight pixels at a time; the last group masks off the lanes past
// the end. opacity must have three readable bytes past every falloff looked
// up (each lane reads four bytes and keeps the first).
OMZ_TARGET_AVX2 void DotRowAvx2(uint32_t* pixels, int count, int dx0, int dy2, float s, const uint8_t* opacity)
{
    const __m256 scale = _mm256_set1_ps(s);
    const __m256i dy2s = _mm256_set1_epi32(dy2);
    const __m256i visible = _mm256_set1_epi32(2), lowByte = _mm256_set1_epi32(0xFF);
    const __m256i colour = _mm256_set1_epi32(int(kDotColour));
    __m256i dx = _mm256_add_epi32(_mm256_set1_epi32(dx0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (int i = 0; i < count; i += 8, dx = _mm256_add_epi32(dx, _mm256_set1_epi32(8))) {
        const int left = count - i;
        const __m256i inRow = omz_lanes8::FirstLanes8(left);
        // trunc(float(d2) * s * s), multiplied in the same order as Falloff.
        const __m256i d2 = _mm256_add_epi32(_mm256_mullo_epi32(dx, dx), dy2s);
        const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(d2), scale), scale));
        const __m256i a = _mm256_and_si256(
            _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(opacity), q, inRow, 1),
            lowByte);
        const __m256i draw = _mm256_and_si256(inRow, _mm256_cmpgt_epi32(a, visible));
        if (_mm256_testz_si256(draw, draw))
            continue;
        const __m256i target = omz_lanes8::LoadGroup8(pixels + i, left, inRow);
        omz_lanes8::StoreGroup8(pixels + i, left, target, omz_lanes8::Blend8(target, colour, a), draw);
    }
}
#endif

} // namespace

COmzLayerParticles::Placement COmzLayerParticles::PlaceParticle(int index, float angle)
{
    const float t = float(index) + angle;
    const float z = float(OMZ_Sin(1.5 * t) * OMZ_Cos(0.9 * t) * 256 + 512);
    const float x = float(OMZ_Cos(double(t)) * OMZ_Sin(0.7 * t) * 256 * 2);
    const float y = float(OMZ_Cos(0.3 * t) * OMZ_Cos(1.3 * t) * 256);
    Placement p;
    p.x = OMZ_TruncToInt(x * 256.0f / z + 256.0f);
    p.y = OMZ_TruncToInt(y * 256.0f / z + 128.0f);
    float s = (z - 256.0f) / 512.0f;
    if (!(s > 0.0f)) // also a NaN angle
        s = 0.0f;
    if (s > 1.0f)
        s = 1.0f;
    p.size = s;
    return p;
}

void COmzLayerParticles::DrawDot(OMZ_Surface* target, int x, int y, float size)
{
    if (!target || target->PixelCount() == 0)
        return;
    float s = size;
    if (!(s > 0.0f))
        s = 0.0f;
    if (s > 1.0f)
        s = 1.0f;
    const int radius = int(float(kMaxDotRadius) * s);

    // Opacity by falloff, computed once per dot for the falloffs it reaches;
    // beyond the last visible falloff every pixel is left alone.
    // Three spare bytes: the eight-lane row reads four bytes per falloff.
    uint8_t opacity[kMaxFalloff + 4];
    const int maxQ = Falloff(2 * radius * radius, s);
    int lastVisible = -1;
    for (int q = 0; q <= maxQ; ++q) {
        const float intensity = DotIntensity(q, s);
        opacity[q] = uint8_t(DotOpacity(intensity, s));
        if (opacity[q] > 2)
            lastVisible = q;
        else if (q > 39 && intensity * s < kInvisibleRim)
            break;
    }
    if (lastVisible < 0)
        return;
    // Largest squared distance whose falloff is still visible (the falloff
    // never decreases with the distance).
    int lo = 0, hi = 2 * radius * radius;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (Falloff(mid, s) <= lastVisible)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int64_t reach = lo;

    // Rows and columns that land on the surface (64-bit: centres may lie
    // anywhere).
    const bool avx2 = OMZ_CpuHasAvx2();
    const int64_t y0 = std::max<int64_t>(int64_t(y) - radius, 0);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + radius, target->height - 1);
    for (int64_t py = y0; py <= y1; ++py) {
        const int64_t dy = py - y;
        if (dy * dy > reach)
            continue;
        const int64_t span = std::min<int64_t>(IntSqrt(reach - dy * dy), radius); // the square's sides
        const int64_t x0 = std::max<int64_t>(int64_t(x) - span, 0);
        const int64_t x1 = std::min<int64_t>(int64_t(x) + span, target->width - 1);
        if (x0 > x1)
            continue;
        uint32_t* pixels = target->pixels + ptrdiff_t(py) * target->width + x0;
        // Offsets stay within the radius, so they and the distances fit an int.
        const int count = int(x1 - x0 + 1), dx0 = int(x0 - x), dy2 = int(dy * dy);
#ifdef OMZ_X86_SIMD
        if (avx2) {
            DotRowAvx2(pixels, count, dx0, dy2, s, opacity);
            continue;
        }
#endif
        DotRow(pixels, count, dx0, dy2, s, opacity);
    }
}

COmzLayerParticles::COmzLayerParticles(COmzDemo* demo) : COmzLayer(demo)
{
    m_pAngle = CreateFloat(PROP_ANGLE, 0.0f, 0.0f, 6.28f);
}

bool COmzLayerParticles::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    if (!out)
        return false;
    const float angle = m_pAngle->GetValue();
    for (int i = 0; i < kParticleCount; ++i) {
        const Placement p = PlaceParticle(i, angle);
        DrawDot(out, p.x, p.y, p.size);
    }
    return false;
}

OMZ_REGISTER_LAYER(COmzLayerParticles, "AddLayerParticles", "Particles %d");
