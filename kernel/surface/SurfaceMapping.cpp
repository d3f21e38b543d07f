// Affine texture-mapped triangles: the blending and the copying Mapping.
#include "foundation/OmzCpu.h"
#include "surface/BlendLanes8.h"
#include "surface/MappingBilinear.h"
#include "surface/MappingLanes8.h"
#include "surface/OmzSurface.h"
#include "surface/TriangleSetup.h"

using omz_mapping::Span;
using omz_mapping::Vertex;

namespace {

// Opacities up to 2 leave the target untouched, and so does any level below 3.
const int kMinVisibleOpacity = 3;

// The texture as the inner loops read it; (u, v) in 16.16 is inside when
// 0 <= u >> 16 < w and 0 <= v >> 16 < h.
struct Texture {
    const uint32_t* pixels;
    int w, h;
    uint64_t uEnd, vEnd;

    explicit Texture(const OMZ_Surface& s)
        : pixels(s.pixels), w(s.pixels ? s.width : 0), h(s.pixels ? s.height : 0),
          uEnd(uint64_t(w) << 16), vEnd(uint64_t(h) << 16)
    {
    }
    bool Contains(int64_t u, int64_t v) const { return uint64_t(u) < uEnd && uint64_t(v) < vEnd; }
    uint32_t Texel(int64_t u, int64_t v) const { return pixels[(v >> 16) * w + (u >> 16)]; }
};

// (target * (255 - a) + sample * a) >> 8 for blue, green and red; top byte 0.
// Two channels share one multiply: each lane stays below 2^16.
inline uint32_t Blend(uint32_t target, uint32_t sample, uint32_t a)
{
    const uint32_t ia = 255 - a;
    const uint32_t rb = (((target & 0xFF00FFu) * ia + (sample & 0xFF00FFu) * a) >> 8) & 0xFF00FFu;
    const uint32_t g = (((target & 0xFF00u) * ia + (sample & 0xFF00u) * a) >> 8) & 0xFF00u;
    return rb | g;
}

// Plain forms: pixels x..s.x1 with (u, v) the 16.16 texture position at x.
template <bool Bilinear, bool UseAlpha>
void BlendPixels(uint32_t* row, const Span& s, int x, int64_t u, int64_t v, const Texture& tex, int level)
{
    const int64_t du = s.step[0], dv = s.step[1];
    for (; x <= s.x1; ++x, u += du, v += dv) {
        if (!tex.Contains(u, v))
            continue;
        const uint32_t sample =
            Bilinear ? omz_mapping::SampleBilinearFixed(tex.pixels, tex.w, tex.h, u, v) : tex.Texel(u, v);
        const int a = UseAlpha ? int((sample >> 24) * uint32_t(level)) >> 8 : level;
        if (a < kMinVisibleOpacity)
            continue;
        row[x] = Blend(row[x], sample, uint32_t(a));
    }
}

template <bool Bilinear>
void CopyPixels(uint32_t* row, const Span& s, int x, int64_t u, int64_t v, const Texture& tex)
{
    const int64_t du = s.step[0], dv = s.step[1];
    for (; x <= s.x1; ++x, u += du, v += dv) {
        if (!tex.Contains(u, v))
            continue;
        // The bilinear sample has a zero top byte; the plain texel keeps its own.
        row[x] = Bilinear ? omz_mapping::SampleBilinearFixed(tex.pixels, tex.w, tex.h, u, v) & 0x00FFFFFFu
                          : tex.Texel(u, v);
    }
}

// What a span does with each sample: copy it, or blend it at the layer's
// level, or at the level scaled by the sample's own alpha.
enum class SpanRule { Copy, Blend, BlendAlpha };

template <bool Bilinear, SpanRule Rule>
void Pixels(uint32_t* row, const Span& s, int x, int64_t u, int64_t v, const Texture& tex, int level)
{
    if (Rule == SpanRule::Copy)
        CopyPixels<Bilinear>(row, s, x, u, v, tex);
    else
        BlendPixels<Bilinear, Rule == SpanRule::BlendAlpha>(row, s, x, u, v, tex, level);
}

#ifdef OMZ_X86_SIMD
using omz_lanes8::Blend8;
using omz_mapping::SpanFits32;

// Samples blended over a group's target pixels at a fixed level; bilinear
// blends straight from their 16-bit channels, before they are packed.
struct OverTarget8 {
    __m256i target;
    __m256i level, inverse; // level and 255 - level in 16-bit lanes
    __m256i levels;         // level in 32-bit lanes, for plain texels

    OMZ_TARGET_AVX2 __m256i Blocks(const omz_mapping::Words8& w) const
    {
        // Each channel's (target * (255 - level) + sample * level) <= 65025.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i low = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(target, zero), inverse),
                             _mm256_mullo_epi16(w.low, level)),
            8);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(target, zero), inverse),
                             _mm256_mullo_epi16(w.high, level)),
            8);
        return _mm256_and_si256(_mm256_packus_epi16(low, high), _mm256_set1_epi32(0x00FFFFFF));
    }
    OMZ_TARGET_AVX2 __m256i Texels(__m256i texels) const { return Blend8(target, texels, levels); }
};

// The same at level 255, where the target drops out: each channel is
// (sample * 255) >> 8, that is sample - 1, or 0 for 0.
struct FullLevel8 {
    OMZ_TARGET_AVX2 __m256i Blocks(const omz_mapping::Words8& w) const
    {
        return Texels(_mm256_packus_epi16(w.low, w.high));
    }
    OMZ_TARGET_AVX2 __m256i Texels(__m256i texels) const
    {
        return _mm256_and_si256(_mm256_subs_epu8(texels, _mm256_set1_epi8(1)), _mm256_set1_epi32(0x00FFFFFF));
    }
};

// What every span of one triangle shares: the texture and the level in
// lanes, set up once per triangle.
struct SpanLanes8 {
    omz_mapping::TextureLanes8 texture;
    __m256i levels, level16, inverse16; // the level in 32-bit lanes, the level and 255 - level in 16-bit ones
    int level;
    int rowPixels; // the target's width

    OMZ_TARGET_AVX2 SpanLanes8(const Texture& tex, int level, int rowPixels)
        : texture(omz_mapping::MakeTextureLanes8(tex.pixels, tex.w, tex.h)), levels(_mm256_set1_epi32(level)),
          level16(_mm256_set1_epi16(short(level))), inverse16(_mm256_set1_epi16(short(255 - level))), level(level),
          rowPixels(rowPixels)
    {
    }
};

// Eight pixels at a time while u and v fit 32-bit lanes (else the plain
// form); the last group of a span leaves the pixels past its end as they
// were. Same tests, in the same order, as the plain form.
template <bool Bilinear, SpanRule Rule>
OMZ_TARGET_AVX2 void SpanAvx2(uint32_t* row, const Span& s, const Texture& tex, const SpanLanes8& lanes)
{
    const int level = lanes.level;
    if (!SpanFits32(s, 0) || !SpanFits32(s, 1)) {
        Pixels<Bilinear, Rule>(row, s, s.x0, s.start[0], s.start[1], tex, level);
        return;
    }
    const omz_mapping::TextureLanes8& texture = lanes.texture;
    const __m256i levels = lanes.levels, level16 = lanes.level16, inverse16 = lanes.inverse16;
    const __m256i invisible = _mm256_set1_epi32(kMinVisibleOpacity - 1);
    const __m256i du8 = omz_mapping::Stride8(s.step[0]), dv8 = omz_mapping::Stride8(s.step[1]);
    __m256i u = omz_mapping::Ramp8(s.start[0], s.step[0]);
    __m256i v = omz_mapping::Ramp8(s.start[1], s.step[1]);
    omz_mapping::GroupEnds8 ends(s.start[0], s.start[1], s.step[0], s.step[1]);
    for (int x = s.x0; x <= s.x1; x += 8, u = _mm256_add_epi32(u, du8), v = _mm256_add_epi32(v, dv8),
             ends.Advance(8 * s.step[0], 8 * s.step[1])) {
        const int left = s.x1 - x + 1;
        const __m256i inSpan = omz_lanes8::FirstLanes8(left);
        // A group within the row is read and written whole, its pixels past
        // the span's end written back as they were read; only at the row's
        // end are the loads and stores masked.
        const int room = lanes.rowPixels - x;
        const bool inside = omz_mapping::GroupInside8<Bilinear>(texture, ends);
        __m256i draw = inSpan;
        if (!inside) {
            draw = _mm256_and_si256(inSpan, omz_mapping::InsideTexture8(texture, u, v));
            if (_mm256_testz_si256(draw, draw))
                continue;
        }
        const __m256i target = omz_lanes8::LoadGroup8(row + x, room, inSpan);
        __m256i colour;
        if (Rule == SpanRule::Blend && level == 255) {
            const FullLevel8 full;
            colour = inside ? omz_mapping::SampleInside8<Bilinear>(texture, u, v, ends, full)
                            : omz_mapping::Sample8<Bilinear>(texture, u, v, draw, full);
        } else if (Rule == SpanRule::Blend) {
            const OverTarget8 over{target, level16, inverse16, levels};
            colour = inside ? omz_mapping::SampleInside8<Bilinear>(texture, u, v, ends, over)
                            : omz_mapping::Sample8<Bilinear>(texture, u, v, draw, over);
        } else {
            const __m256i sample = inside ? omz_mapping::SampleInside8<Bilinear>(texture, u, v, ends)
                                          : omz_mapping::Sample8<Bilinear>(texture, u, v, draw);
            if (Rule == SpanRule::Copy) {
                colour = Bilinear ? _mm256_and_si256(sample, _mm256_set1_epi32(0x00FFFFFF)) : sample;
            } else {
                // (alpha * level) >> 8: the product stays below 2^16, so a
                // 16-bit multiply gives it in each 32-bit lane.
                const __m256i a = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(sample, 24), levels), 8);
                draw = _mm256_and_si256(draw, _mm256_cmpgt_epi32(a, invisible));
                colour = Blend8(target, sample, a);
            }
        }
        omz_lanes8::StoreGroup8(row + x, room, target, colour, draw);
    }
}
#endif

// Draws the triangle's spans with the eight-lane form, or the plain one.
// The texture has pixels.
#ifdef OMZ_X86_SIMD
template <bool Bilinear, SpanRule Rule>
OMZ_TARGET_AVX2 void TriangleAvx2(OMZ_Surface& target, const Vertex (&corners)[3], const Texture& tex, int level)
{
    uint32_t* const pixels = target.pixels;
    const int w = target.width;
    const SpanLanes8 lanes(tex, level, w);
    omz_mapping::WalkTriangle<2>(corners[0], corners[1], corners[2], target.width, target.height, [&](const Span& s) {
        SpanAvx2<Bilinear, Rule>(pixels + int64_t(s.y) * w, s, tex, lanes);
    });
}
#endif

template <bool Bilinear, SpanRule Rule>
void Triangle(OMZ_Surface& target, const Vertex (&corners)[3], const Texture& tex, int level)
{
#ifdef OMZ_X86_SIMD
    if (OMZ_CpuHasAvx2()) {
        TriangleAvx2<Bilinear, Rule>(target, corners, tex, level);
        return;
    }
#endif
    uint32_t* const pixels = target.pixels;
    const int w = target.width;
    omz_mapping::WalkTriangle<2>(corners[0], corners[1], corners[2], target.width, target.height, [&](const Span& s) {
        Pixels<Bilinear, Rule>(pixels + int64_t(s.y) * w, s, s.x0, s.start[0], s.start[1], tex, level);
    });
}

} // namespace

void OMZ_Surface::Mapping(OMZ_Surface* texture, float xA, float yA, float xB, float yB, float xC, float yC, float uA,
                          float vA, float uB, float vB, float uC, float vC, int bilinear, bool useTextureAlpha,
                          int level)
{
    if (level < kMinVisibleOpacity || !texture || !pixels || !texture->pixels)
        return;
    // Levels above 255 would turn the blend weights negative.
    if (level > 255)
        level = 255;
    const Texture tex(*texture);
    const Vertex corners[3] = {{xA, yA, {uA, vA, 0.0f}}, {xB, yB, {uB, vB, 0.0f}}, {xC, yC, {uC, vC, 0.0f}}};
    if (bilinear) {
        if (useTextureAlpha)
            Triangle<true, SpanRule::BlendAlpha>(*this, corners, tex, level);
        else
            Triangle<true, SpanRule::Blend>(*this, corners, tex, level);
    } else {
        if (useTextureAlpha)
            Triangle<false, SpanRule::BlendAlpha>(*this, corners, tex, level);
        else
            Triangle<false, SpanRule::Blend>(*this, corners, tex, level);
    }
}

void OMZ_Surface::Mapping(OMZ_Surface* texture, float xA, float yA, float xB, float yB, float xC, float yC, float uA,
                          float vA, float uB, float vB, float uC, float vC, int bilinear)
{
    if (!texture || !pixels || !texture->pixels)
        return;
    const Texture tex(*texture);
    const Vertex corners[3] = {{xA, yA, {uA, vA, 0.0f}}, {xB, yB, {uB, vB, 0.0f}}, {xC, yC, {uC, vC, 0.0f}}};
    if (bilinear)
        Triangle<true, SpanRule::Copy>(*this, corners, tex, 0);
    else
        Triangle<false, SpanRule::Copy>(*this, corners, tex, 0);
}
