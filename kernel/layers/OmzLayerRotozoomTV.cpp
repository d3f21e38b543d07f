#include "layers/OmzLayerRotozoomTV.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "demo/OmzClassRegistry.h"
#include "foundation/OmzCpu.h"
#include "foundation/OmzMath.h"
#include "foundation/OmzTrunc.h"
#include "surface/OmzSurface.h"

#ifdef OMZ_X86_SIMD
#include <immintrin.h>
#endif

namespace {

// How one channel of a row colour is made at one horizontal phase: the
// channel of the pixel itself or of its neighbour (mask bits set), times a
// weight in 1/256 (256 = taken whole, 0 = dark).
struct StripeWeights {
    uint32_t neighbourMask;
    uint32_t red, green, blue;
};

// The same weights as 16-bit lanes in pixel byte order (blue, green, red,
// alpha = 0): four for the pixel itself, four for its neighbour; each
// channel has a weight on one side only.
struct alignas(16) StripeLanes {
    uint16_t self[4];
    uint16_t neighbour[4];
};

// Scan-line weights by vertical phase g as 16-bit lanes: four lanes for the
// row itself, four for the next row. At g <= 170 the row is taken whole
// (256/256), beyond it mixes k = 3 (g - 170) 255ths of the next one.
struct alignas(16) ScanLanes {
    uint16_t weights[8];
};

// Brightening and darkening ramps over a 63-phase stripe starting at s.
int Limit255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
uint32_t Up(int f, int s) { return uint32_t(Limit255((f - s) * 255 / 63)); }
uint32_t Down(int f, int s) { return uint32_t(Limit255(255 + (s - f) * 255 / 63)); }

const uint32_t kWhole = 256;
const uint32_t kRedMask = 0xFF0000u, kGreenMask = 0x00FF00u, kBlueMask = 0x0000FFu;

// Even rows: red, green, blue stripes; the last one borrows the right
// neighbour's red.
StripeWeights EvenRowWeights(int f)
{
    if (f < 63)
        return {0, kWhole, Up(f, 0), 0};
    if (f < 127)
        return {0, Down(f, 63), kWhole, Up(f, 63)};
    if (f < 191)
        return {0, 0, Down(f, 127), kWhole};
    return {kRedMask, Up(f, 191), 0, Down(f, 191)};
}

// Odd rows: the same stripes half a pixel later; the first ones come from the
// left neighbour's green and blue.
StripeWeights OddRowWeights(int f)
{
    if (f < 63)
        return {kGreenMask | kBlueMask, 0, Down(f, 0), kWhole};
    if (f < 127)
        return {kBlueMask, Up(f, 63), 0, Down(f, 63)};
    if (f < 191)
        return {0, kWhole, Up(f, 127), 0};
    return {0, Down(f, 191), kWhole, Up(f, 191)};
}

StripeLanes LanesOf(const StripeWeights& w)
{
    const uint16_t blue = uint16_t(w.blue), green = uint16_t(w.green), red = uint16_t(w.red);
    const bool nb = (w.neighbourMask & kBlueMask) != 0, ng = (w.neighbourMask & kGreenMask) != 0,
               nr = (w.neighbourMask & kRedMask) != 0;
    return StripeLanes{{uint16_t(nb ? 0 : blue), uint16_t(ng ? 0 : green), uint16_t(nr ? 0 : red), 0},
                       {uint16_t(nb ? blue : 0), uint16_t(ng ? green : 0), uint16_t(nr ? red : 0), 0}};
}

// The same stripes by segment of the phase (0 .. 3 from f = 0, 63, 127 and
// 191) and row parity, with r = Up(f, start of the segment): each channel is
// dark, whole, r or 255 - r, taken from the pixel or its neighbour.
enum Ramp { kDark, kFull, kRise, kFall };
struct StripePattern {
    Ramp red, green, blue;
    uint32_t neighbourMask;
};
const StripePattern kPatterns[2][4] = {
    {{kFull, kRise, kDark, 0},
     {kFall, kFull, kRise, 0},
     {kDark, kFall, kFull, 0},
     {kRise, kDark, kFall, kRedMask}},
    {{kDark, kFall, kFull, kGreenMask | kBlueMask},
     {kRise, kDark, kFall, kBlueMask},
     {kFull, kRise, kDark, 0},
     {kFall, kFull, kRise, 0}},
};

// A ramp as (r & mask) ^ flip: 0, 256, r or r ^ 255 = 255 - r (r <= 255).
uint32_t RampMask(Ramp k) { return k == kRise || k == kFall ? 255u : 0u; }
uint32_t RampFlip(Ramp k) { return k == kFull ? 256u : (k == kFall ? 255u : 0u); }

// Stripe weights by row parity and horizontal phase, scan-line weights by
// vertical phase.
struct StripeTable {
    StripeWeights w[2][256];
    StripeLanes lanes[2][256];
    ScanLanes scan[256];
    // The patterns by segment + 4 * parity as eight 32-bit lanes: ramp masks
    // and flips of blue (low half) and red (high half), of green, and the
    // channels taken from the neighbour.
    alignas(32) uint32_t redBlueMask[8], redBlueFlip[8], greenMask[8], greenFlip[8], neighbourMask[8];
    StripeTable()
    {
        for (int i = 0; i < 8; ++i) {
            const StripePattern& p = kPatterns[i / 4][i % 4];
            redBlueMask[i] = RampMask(p.blue) | RampMask(p.red) << 16;
            redBlueFlip[i] = RampFlip(p.blue) | RampFlip(p.red) << 16;
            greenMask[i] = RampMask(p.green);
            greenFlip[i] = RampFlip(p.green);
            neighbourMask[i] = p.neighbourMask;
        }
        for (int f = 0; f < 256; ++f) {
            w[0][f] = EvenRowWeights(f);
            w[1][f] = OddRowWeights(f);
            lanes[0][f] = LanesOf(w[0][f]);
            lanes[1][f] = LanesOf(w[1][f]);
            const uint16_t k = uint16_t(f > 170 ? 3 * (f - 170) : 0);
            const uint16_t self = uint16_t(f > 170 ? 255 - k : 256);
            scan[f] = ScanLanes{{self, self, self, self, k, k, k, k}};
        }
    }
};

const StripeTable& Stripes()
{
    static const StripeTable table;
    return table;
}

// Whole source coordinates run from -32768 to 32767; the neighbours one
// step beyond. Table index = coordinate + kTileOffset.
const int kTileOffset = 32769;
const int kTileSize = 2 * 32768 + 2;

void FillTile(std::vector<uint16_t>& table, int n)
{
    table.resize(kTileSize);
    // |c| mod n counted up from c = 0 in both directions, without divisions.
    uint32_t m = 0;
    for (int c = 0; c <= kTileOffset; ++c) {
        table[size_t(kTileOffset - c)] = uint16_t(m);
        if (kTileOffset + c < kTileSize)
            table[size_t(kTileOffset + c)] = uint16_t(m);
        if (++m == uint32_t(n))
            m = 0;
    }
}

// The colour of one source row at one horizontal position: the pixel and
// the neighbour its parity looks at, through the stripe weights.
inline uint32_t RowColour(uint32_t self, uint32_t neighbour, const StripeWeights& w)
{
    const uint32_t c = (self & ~w.neighbourMask) | (neighbour & w.neighbourMask);
    const uint32_t r = (((c >> 16) & 0xFFu) * w.red) >> 8;
    const uint32_t g = (((c >> 8) & 0xFFu) * w.green) >> 8;
    const uint32_t b = ((c & 0xFFu) * w.blue) >> 8;
    return r << 16 | g << 8 | b;
}

// Scan-line fade: k/255 of the next row's colour. Each sum stays below
// 65536, so red and blue are mixed side by side in one word.
inline uint32_t MixRows(uint32_t a, uint32_t b, uint32_t k)
{
    const uint32_t j = 255 - k;
    const uint32_t redBlue = ((j * (a & 0xFF00FFu) + k * (b & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    const uint32_t green = ((j * (a & 0xFF00u) + k * (b & 0xFF00u)) >> 8) & 0xFF00u;
    return redBlue | green;
}

// Step of (to - from) * 256 source pixels in 16.16, saturated.
inline uint32_t StepOf(float from, float to) { return uint32_t(OMZ_TruncToInt((to - from) * 256.0f)); }

// 16.16 walk over the source: positions wrap like 32-bit integers.
struct Walk {
    uint32_t u, v;
    uint32_t colU, colV;
    uint32_t rowU, rowV;
};

// The pixel of the source colour at (tx, ty): the stripes of its row and,
// by the scan-line weights of g, of the next row (ty1), from the pixel and
// the left or right neighbour each row's parity looks at.
#ifdef __SSE2__
// Two pixels as 16-bit lanes: a in the low four, b in the high four.
inline __m128i PixelLanes(uint32_t a, uint32_t b)
{
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b))),
                             _mm_setzero_si128());
}

inline uint32_t TVSample(const uint32_t* row, const uint32_t* next, uint32_t ty, uint32_t ty1, uint32_t tx,
                         uint32_t left, uint32_t right, uint32_t f, uint32_t g, const StripeTable& st)
{
    const uint32_t p0 = ty & 1u, p1 = ty1 & 1u;
    const __m128i self = PixelLanes(row[tx], next[tx]);
    const __m128i neighbour = PixelLanes(row[p0 ? left : right], next[p1 ? left : right]);
    const __m128i w0 = _mm_load_si128(reinterpret_cast<const __m128i*>(&st.lanes[p0][f]));
    const __m128i w1 = _mm_load_si128(reinterpret_cast<const __m128i*>(&st.lanes[p1][f]));
    // Both rows' stripe colours, (c * w) >> 8 with 256 = whole; a channel
    // is weighted on the pixel or on the neighbour, never both.
    const __m128i stripes = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(self, _mm_unpacklo_epi64(w0, w1)),
                                                         _mm_mullo_epi16(neighbour, _mm_unpackhi_epi64(w0, w1))),
                                           8);
    // Scan-line mix; every sum stays below 65536.
    const __m128i scaled =
        _mm_mullo_epi16(stripes, _mm_load_si128(reinterpret_cast<const __m128i*>(st.scan[g].weights)));
    const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(scaled, _mm_srli_si128(scaled, 8)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
}
#else
inline uint32_t TVSample(const uint32_t* row, const uint32_t* next, uint32_t ty, uint32_t ty1, uint32_t tx,
                         uint32_t left, uint32_t right, uint32_t f, uint32_t g, const StripeTable& st)
{
    const uint32_t parity = ty & 1u;
    const uint32_t colour = RowColour(row[tx], row[parity ? left : right], st.w[parity][f]);
    if (g <= 170)
        return colour;
    const uint32_t parity1 = ty1 & 1u;
    const uint32_t below = RowColour(next[tx], next[parity1 ? left : right], st.w[parity1][f]);
    return MixRows(colour, below, 3 * (g - 170));
}
#endif

// What the pixels of a target row read: the source, its tile tables (at
// coordinate 0) and the weights.
struct Source {
    const uint32_t* pixels;
    int width, height;
    const uint16_t* columns;
    const uint16_t* rows;
    const StripeTable& stripes;
};

// Pixels i0 .. width - 1 of a target row, from (u, v) one step before i0.
inline void RenderPixels(const Source& s, uint32_t* out, int i0, int width, uint32_t u, uint32_t v, const Walk& walk)
{
    const uint32_t lastY = uint32_t(s.height) - 1;
    for (int i = i0; i < width; ++i) {
        u += walk.colU;
        v += walk.colV;
        // |h|, |h + 1| and |h - 1| modulo the width, |v >> 16| modulo the height.
        const uint16_t* column = s.columns + (int32_t(u) >> 16);
        const uint32_t tx = column[0], right = column[1], left = column[-1];
        const uint32_t ty = s.rows[int32_t(v) >> 16];
        const uint32_t ty1 = ty == lastY ? 0 : ty + 1;
        out[i] = TVSample(s.pixels + ptrdiff_t(ty) * s.width, s.pixels + ptrdiff_t(ty1) * s.width, ty, ty1, tx, left,
                          right, (u >> 8) & 0xFFu, (v >> 8) & 0xFFu, s.stripes);
    }
}

#ifdef OMZ_X86_SIMD
// The stripe patterns in registers.
struct Patterns8 {
    __m256i redBlueMask, redBlueFlip, greenMask, greenFlip, neighbourMask;
};

// Stripe colours of eight pixels of one row each: blue and red as the low
// and high halves of a lane, green alone, each (c * w) >> 8 like RowColour.
struct Stripes8 {
    __m256i redBlue, green;
};

// pattern: segment + 4 * parity per lane; r: the ramp, rr: r in both halves.
OMZ_TARGET_AVX2 inline __attribute__((always_inline)) Stripes8 RowStripes8(__m256i self, __m256i neighbour,
                                                                            __m256i pattern, __m256i r, __m256i rr,
                                                                            const Patterns8& p)
{
    const __m256i c = _mm256_blendv_epi8(self, neighbour, _mm256_permutevar8x32_epi32(p.neighbourMask, pattern));
    const __m256i redBlueW = _mm256_xor_si256(_mm256_and_si256(rr, _mm256_permutevar8x32_epi32(p.redBlueMask, pattern)),
                                              _mm256_permutevar8x32_epi32(p.redBlueFlip, pattern));
    const __m256i greenW = _mm256_xor_si256(_mm256_and_si256(r, _mm256_permutevar8x32_epi32(p.greenMask, pattern)),
                                            _mm256_permutevar8x32_epi32(p.greenFlip, pattern));
    // Products up to 255 * 256 fit the 16-bit halves.
    const __m256i redBlue = _mm256_and_si256(c, _mm256_set1_epi32(0x00FF00FF));
    const __m256i green = _mm256_and_si256(_mm256_srli_epi32(c, 8), _mm256_set1_epi32(0xFF));
    return {_mm256_srli_epi16(_mm256_mullo_epi16(redBlue, redBlueW), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(green, greenW), 8)};
}

// |a| modulo n for a in -32769 .. 32769 and n >= 1, as the tile tables hold
// it. The float quotient is within 1/64 of the true one, so it is at most
// one off either way; q n <= |a| + n stays in range.
OMZ_TARGET_AVX2 inline __attribute__((always_inline)) __m256i Modulo8(__m256i a, __m256i n, __m256 inverse)
{
    const __m256i m = _mm256_abs_epi32(a);
    const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(m), inverse));
    const __m256i t = _mm256_sub_epi32(m, _mm256_mullo_epi32(q, n));
    const __m256i t1 = _mm256_add_epi32(t, _mm256_and_si256(_mm256_srai_epi32(t, 31), n));
    return _mm256_sub_epi32(t1, _mm256_andnot_si256(_mm256_cmpgt_epi32(n, t1), n));
}

// t + 1 modulo n for t < n.
OMZ_TARGET_AVX2 inline __attribute__((always_inline)) __m256i Next8(__m256i t, __m256i n)
{
    const __m256i next = _mm256_add_epi32(t, _mm256_set1_epi32(1));
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(next, n), next);
}

// The source pixels at row + tx and row + neighbour of eight lanes. Where
// every neighbour is next to its pixel, both come in one 64-bit read from
// the lower of the two (four lanes a gather); an edge where the tiling wraps
// takes one 32-bit gather each.
struct Pair8 {
    __m256i self, neighbour;
};
OMZ_TARGET_AVX2 inline __attribute__((always_inline)) Pair8 FetchPixels8(const int* pixels, __m256i row, __m256i tx,
                                                                         __m256i neighbour)
{
    const __m256i lower = _mm256_min_epi32(tx, neighbour);
    const __m256i apart = _mm256_sub_epi32(_mm256_max_epi32(tx, neighbour), lower);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(apart, _mm256_set1_epi32(1)))) != 0xFF)
        return {_mm256_i32gather_epi32(pixels, _mm256_add_epi32(row, tx), 4),
                _mm256_i32gather_epi32(pixels, _mm256_add_epi32(row, neighbour), 4)};
    // Lanes 0, 1, 4, 5 in one gather and 2, 3, 6, 7 in the other, so that
    // taking the first or second halves of both puts the lanes back in order.
    const __m256i at = _mm256_permutevar8x32_epi32(_mm256_add_epi32(row, lower), _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const long long* base = reinterpret_cast<const long long*>(pixels);
    const __m256 a = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(at), 4));
    const __m256 b = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(at, 1), 4));
    const __m256i first = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i second = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i selfFirst = _mm256_cmpeq_epi32(tx, lower);
    return {_mm256_blendv_epi8(second, first, selfFirst), _mm256_blendv_epi8(first, second, selfFirst)};
}

// Where the eight lanes of a group lie within one tile of the source along
// one axis: whole coordinates c0 (first lane) to c7 (last lane), stepping
// linearly without wrapping, all on one side of 0, and their tile positions
// t0 and t7 (|c| modulo n) differ by exactly as much, so that no lane crosses
// a tile edge. Then every lane's position is t0 + sign * (c - c0).
struct TileRun {
    bool one;      // the lanes lie within one tile
    int sign;      // +1 where the positions grow with c, -1 where they shrink
    int32_t start; // position = sign > 0 ? c - start : start - c
    int32_t low, high; // the smallest and largest position
};

inline TileRun TileRunOf(uint32_t first, uint32_t step, const uint16_t* tile)
{
    TileRun run{false, 1, 0, 0, 0};
    const int64_t last = int64_t(int32_t(first)) + 7 * int64_t(int32_t(step));
    if (last < INT32_MIN || last > INT32_MAX)
        return run;
    const int32_t c0 = int32_t(first) >> 16, c7 = int32_t(last) >> 16;
    const int32_t t0 = tile[c0], t7 = tile[c7];
    if (c0 >= 0 && c7 >= 0)
        run.sign = 1;
    else if (c0 <= 0 && c7 <= 0)
        run.sign = -1;
    else
        return run;
    if (t7 - t0 != run.sign * (c7 - c0))
        return run;
    run.one = true;
    run.start = run.sign > 0 ? c0 - t0 : c0 + t0;
    run.low = t0 < t7 ? t0 : t7;
    run.high = t0 < t7 ? t7 : t0;
    return run;
}

// Positions sign * (c - start) of the lanes' whole coordinates c.
OMZ_TARGET_AVX2 inline __m256i TilePositions8(__m256i c, const TileRun& run)
{
    const __m256i start = _mm256_set1_epi32(run.start);
    return run.sign > 0 ? _mm256_sub_epi32(c, start) : _mm256_sub_epi32(start, c);
}

// Eight pixels at a time with gathers; the last width % 8 by RenderPixels.
// Source pixel indices must fit 32-bit lanes.
OMZ_TARGET_AVX2 void RenderRowsAvx2(const Source& s, uint32_t* dst, int width, int height, const Walk& walk)
{
    const StripeTable& st = s.stripes;
    const Patterns8 patterns{_mm256_load_si256(reinterpret_cast<const __m256i*>(st.redBlueMask)),
                             _mm256_load_si256(reinterpret_cast<const __m256i*>(st.redBlueFlip)),
                             _mm256_load_si256(reinterpret_cast<const __m256i*>(st.greenMask)),
                             _mm256_load_si256(reinterpret_cast<const __m256i*>(st.greenFlip)),
                             _mm256_load_si256(reinterpret_cast<const __m256i*>(st.neighbourMask))};
    const int* pixels = reinterpret_cast<const int*>(s.pixels);
    const __m256i one = _mm256_set1_epi32(1), byte = _mm256_set1_epi32(0xFF);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i srcWidth = _mm256_set1_epi32(s.width), srcHeight = _mm256_set1_epi32(s.height);
    const __m256 inverseWidth = _mm256_set1_ps(1.0f / float(s.width));
    const __m256 inverseHeight = _mm256_set1_ps(1.0f / float(s.height));
    const __m256i laneSteps = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    const __m256i colU = _mm256_set1_epi32(int(walk.colU)), colV = _mm256_set1_epi32(int(walk.colV));
    const __m256i groupU = _mm256_slli_epi32(colU, 3), groupV = _mm256_slli_epi32(colV, 3);
    uint32_t rowU = walk.u, rowV = walk.v;
    for (int j = 0; j < height; ++j) {
        rowU += walk.rowU;
        rowV += walk.rowV;
        uint32_t* out = dst + ptrdiff_t(j) * width;
        // u and v of the group's pixels, wrapping like the plain walk.
        __m256i u = _mm256_add_epi32(_mm256_set1_epi32(int(rowU)), _mm256_mullo_epi32(colU, laneSteps));
        __m256i v = _mm256_add_epi32(_mm256_set1_epi32(int(rowV)), _mm256_mullo_epi32(colV, laneSteps));
        // u and v of the group's first lane, as the lanes hold them.
        uint32_t firstU = rowU + walk.colU, firstV = rowV + walk.colV;
        int i = 0;
        for (; i <= width - 8; i += 8, firstU += 8 * walk.colU, firstV += 8 * walk.colV) {
            const __m256i h = _mm256_srai_epi32(u, 16), hv = _mm256_srai_epi32(v, 16);
            __m256i tx, ty, ty1, right, left;
            const TileRun columns = TileRunOf(firstU, walk.colU, s.columns);
            const TileRun rows = TileRunOf(firstV, walk.colV, s.rows);
            if (columns.one && columns.low >= 1 && columns.high <= s.width - 2 && rows.one &&
                rows.high <= s.height - 2) {
                // Within one tile, away from its edges: no lane's neighbours
                // or next row wrap. The neighbour on the side of growing h is
                // one position further along the tile.
                tx = TilePositions8(h, columns);
                const __m256i sign = _mm256_set1_epi32(columns.sign);
                right = _mm256_add_epi32(tx, sign);
                left = _mm256_sub_epi32(tx, sign);
                ty = TilePositions8(hv, rows);
                ty1 = _mm256_add_epi32(ty, one);
            } else {
                // What the tile tables hold: |h| and |hv| modulo the sizes;
                // the neighbours one up or down from tx, by the side of 0 h
                // is on.
                tx = Modulo8(h, srcWidth, inverseWidth);
                ty = Modulo8(hv, srcHeight, inverseHeight);
                const __m256i up = Next8(tx, srcWidth);
                const __m256i down = _mm256_add_epi32(_mm256_sub_epi32(tx, one),
                                                      _mm256_and_si256(_mm256_cmpeq_epi32(tx, zero), srcWidth));
                right = _mm256_blendv_epi8(up, down, _mm256_cmpgt_epi32(zero, h));
                left = _mm256_blendv_epi8(up, down, _mm256_cmpgt_epi32(h, zero));
                ty1 = Next8(ty, srcHeight);
            }
            // Odd rows look at the left neighbour, even ones at the right.
            const __m256i p0 = _mm256_and_si256(ty, one), p1 = _mm256_and_si256(ty1, one);
            const __m256i n0 = _mm256_blendv_epi8(right, left, _mm256_sub_epi32(zero, p0));
            const __m256i row0 = _mm256_mullo_epi32(ty, srcWidth);
            const Pair8 pixels0 = FetchPixels8(pixels, row0, tx, n0);
            // Segment of f and its ramp r = Up(f, start) = min(x * 255 / 63,
            // 255) with x = f - start <= 64: x * 255 / 63 = 4 x + x / 21, and
            // x / 21 = (49 x) >> 10 for every such x.
            const __m256i f = _mm256_and_si256(_mm256_srli_epi32(u, 8), byte);
            const __m256i past63 = _mm256_cmpgt_epi32(f, _mm256_set1_epi32(62));
            const __m256i past127 = _mm256_cmpgt_epi32(f, _mm256_set1_epi32(126));
            const __m256i past191 = _mm256_cmpgt_epi32(f, _mm256_set1_epi32(190));
            const __m256i segment =
                _mm256_sub_epi32(zero, _mm256_add_epi32(_mm256_add_epi32(past63, past127), past191));
            const __m256i sixtyFour = _mm256_set1_epi32(64);
            const __m256i start = _mm256_add_epi32(
                _mm256_and_si256(past63, _mm256_set1_epi32(63)),
                _mm256_add_epi32(_mm256_and_si256(past127, sixtyFour), _mm256_and_si256(past191, sixtyFour)));
            const __m256i x = _mm256_sub_epi32(f, start);
            const __m256i r = _mm256_min_epi32(
                _mm256_add_epi32(_mm256_slli_epi32(x, 2),
                                 _mm256_srli_epi32(_mm256_mullo_epi16(x, _mm256_set1_epi32(49)), 10)),
                byte);
            const __m256i rr = _mm256_or_si256(r, _mm256_slli_epi32(r, 16));
            const Stripes8 s0 =
                RowStripes8(pixels0.self, pixels0.neighbour, _mm256_or_si256(segment, _mm256_slli_epi32(p0, 2)), r, rr, patterns);
            // Scan line: beyond g = 170 k = 3 (g - 170) 255ths of the next row.
            const __m256i g = _mm256_and_si256(_mm256_srli_epi32(v, 8), byte);
            const __m256i mixes = _mm256_cmpgt_epi32(g, _mm256_set1_epi32(170));
            __m256i redBlue = s0.redBlue, green = s0.green;
            if (!_mm256_testz_si256(mixes, mixes)) {
                const __m256i n1 = _mm256_blendv_epi8(right, left, _mm256_sub_epi32(zero, p1));
                const __m256i row1 = _mm256_mullo_epi32(ty1, srcWidth);
                const Pair8 pixels1 = FetchPixels8(pixels, row1, tx, n1);
                const Stripes8 s1 = RowStripes8(pixels1.self, pixels1.neighbour, _mm256_or_si256(segment, _mm256_slli_epi32(p1, 2)),
                                                r, rr, patterns);
                // This row's weight 256 - k - 1 past 170, 256 (whole) before;
                // every sum stays below 65536.
                const __m256i d = _mm256_sub_epi32(g, _mm256_set1_epi32(170));
                const __m256i k = _mm256_and_si256(mixes, _mm256_add_epi32(d, _mm256_add_epi32(d, d)));
                const __m256i self =
                    _mm256_sub_epi32(_mm256_set1_epi32(256), _mm256_and_si256(mixes, _mm256_add_epi32(k, one)));
                const __m256i k2 = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
                const __m256i self2 = _mm256_or_si256(self, _mm256_slli_epi32(self, 16));
                redBlue = _mm256_srli_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(s0.redBlue, self2), _mm256_mullo_epi16(s1.redBlue, k2)), 8);
                green = _mm256_srli_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(s0.green, self), _mm256_mullo_epi16(s1.green, k)), 8);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_or_si256(redBlue, _mm256_slli_epi32(green, 8)));
            u = _mm256_add_epi32(u, groupU);
            v = _mm256_add_epi32(v, groupV);
        }
        RenderPixels(s, out, i, width, rowU + uint32_t(i) * walk.colU, rowV + uint32_t(i) * walk.colV, walk);
    }
}
#endif

void RenderRows(const Source& s, uint32_t* dst, int width, int height, const Walk& walk)
{
#ifdef OMZ_X86_SIMD
    // Gathers index the source with 32-bit lanes.
    if (OMZ_CpuHasAvx2() && int64_t(s.width) * s.height <= INT32_MAX) {
        RenderRowsAvx2(s, dst, width, height, walk);
        return;
    }
#endif
    uint32_t rowU = walk.u, rowV = walk.v;
    for (int j = 0; j < height; ++j) {
        rowU += walk.rowU;
        rowV += walk.rowV;
        RenderPixels(s, dst + ptrdiff_t(j) * width, 0, width, rowU, rowV, walk);
    }
}

} // namespace

void COmzLayerRotozoomTV::TileTables::Prepare(int sourceWidth, int sourceHeight)
{
    if (sourceWidth != width || column.empty()) {
        FillTile(column, sourceWidth);
        width = sourceWidth;
    }
    if (sourceHeight != height || row.empty()) {
        FillTile(row, sourceHeight);
        height = sourceHeight;
    }
}

void COmzLayerRotozoomTV::Render(const OMZ_Surface* source, OMZ_Surface* target, float p0x, float p0y, float p1x,
                                 float p1y, float p2x, float p2y)
{
    TileTables tables;
    Render(source, target, p0x, p0y, p1x, p1y, p2x, p2y, tables);
}

void COmzLayerRotozoomTV::Render(const OMZ_Surface* source, OMZ_Surface* target, float p0x, float p0y, float p1x,
                                 float p1y, float p2x, float p2y, TileTables& tables)
{
    if (!source || !target || source == target || source->PixelCount() == 0 || target->PixelCount() == 0)
        return;
    Walk walk;
    walk.colU = StepOf(p0x, p1x);
    walk.colV = StepOf(p0y, p1y);
    walk.rowU = StepOf(p0x, p2x);
    walk.rowV = StepOf(p0y, p2y);
    walk.u = uint32_t(OMZ_TruncToInt(p0x * 65536.0f));
    walk.v = uint32_t(OMZ_TruncToInt(p0y * 65536.0f));
    tables.Prepare(source->width, source->height);
    const Source s{source->pixels, source->width, source->height, tables.column.data() + kTileOffset,
                   tables.row.data() + kTileOffset, Stripes()};
    RenderRows(s, target->pixels, target->width, target->height, walk);
}

COmzLayerRotozoomTV::COmzLayerRotozoomTV(COmzDemo* demo) : COmzLayer(demo)
{
    m_pCenterX = CreateFloat(PROP_CENTER_X, 0.0f);
    m_pCenterY = CreateFloat(PROP_CENTER_Y, 0.0f);
    m_pAngle = CreateFloat(PROP_ANGLE, 0.0f, 0.0f, 6.28f);
    m_pRadius = CreateFloat(PROP_RADIUS, 2.0f, 0.1f, 128.0f);
}

bool COmzLayerRotozoomTV::Draw(OMZ_Surface* out, OMZ_Surface* back)
{
    if (!out || !back || back == out || out->PixelCount() == 0 || back->PixelCount() == 0)
        return false;
    const float a = m_pAngle->GetValue();
    const float r = m_pRadius->GetValue();
    const float cx = m_pCenterX->GetValue();
    const float cy = m_pCenterY->GetValue();
    const float p0x = cx + r * OMZ_Cosf(a), p0y = cy + r * OMZ_Sinf(a);
    const float p1x = cx + r * OMZ_Cosf(a + 1.57f), p1y = cy + r * OMZ_Sinf(a + 1.57f);
    const float p2x = cx + r * OMZ_Cosf(a + 4.71f), p2y = cy + r * OMZ_Sinf(a + 4.71f);
    Render(out, back, p0x, p0y, p1x, p1y, p2x, p2y, m_Tables);
    return true;
}

void COmzLayerRotozoomTV::DrawEditMarks(OMZ_Surface* target) { DrawCenterMarks(target, m_pCenterX, m_pCenterY); }

void COmzLayerRotozoomTV::BeginDrag(float x, float y) { BeginCenterDrag(x, y, m_pCenterX, m_pCenterY); }

void COmzLayerRotozoomTV::Drag(float x, float y, unsigned) { CenterDrag(x, y, m_pCenterX, m_pCenterY); }

OMZ_REGISTER_LAYER(COmzLayerRotozoomTV, "AddLayerRotozoomTV", "TV %d");
