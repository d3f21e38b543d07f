// Max and Min: every target pixel takes the brightest (Max) or darkest (Min)
// source pixel of a window of 2rx columns by 2ry rows around it; brightness
// is R + G + B and the whole source pixel is copied.
//
// Both directions are sliding windows over a sequence of entries, entry i
// held in slot i mod L of a ring of L entries: each source column slides over
// its rows (L = 2ry), each target row over the column answers (L = 2rx). A
// window keeps a current extreme: a new entry takes over only when strictly
// better, and when the extreme's own slot is overwritten the extreme becomes
// the first best entry in slot order. The column rings start as rows
// -ry..ry-1 and the first update writes row ry-1 over slot 0, so near the top
// the window misses its first row; the demos' look depends on it.
//
// Rather than rescanning a whole ring when its extreme leaves, each window
// is cut into blocks of L consecutive entries, entry z of a block sitting in
// slot 0. A window then holds the start of the current block (slots 0..s)
// and the end of the previous one (slots s+1..L-1): the first best of the
// former is kept as the block goes, and when a block starts the previous
// block's slots 1..L-1 are turned in place into "first best from this slot
// on". The first best in slot order is then one comparison away, so every
// step costs O(1) with selects instead of branches on the pixels.
//
// Several windows run side by side in the lanes of one vector, all at the
// same slot: first a group of source columns sliding down their rows, giving
// the column answers stored column by column; then a group of target rows
// sliding along those answers. The lane code is written once with vector
// extensions and compiled twice: eight lanes for AVX2, four for the plain
// instruction set.
#include "foundation/OmzCpu.h"
#include "surface/LaneVectors.h"
#include "surface/OmzSurface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace omz_lanes;

const int kMaxRadius = 100;
const int kMaxRing = 2 * kMaxRadius;

// Brighter for Max, darker for Min; kOutside is what lies off the source.
struct Brighter {
    static constexpr int32_t kOutside = -1;
    template <class V>
    static OMZ_LANES_INLINE V Better(V a, V b) { return a > b; }
};
struct Darker {
    static constexpr int32_t kOutside = 768;
    template <class V>
    static OMZ_LANES_INLINE V Better(V a, V b) { return a < b; }
};

// Scratch state shared by Max and Min, rebuilt by every call: the ring of
// the windows in flight, the column answers (column c's rows at c * rows),
// and the finished target rows in flight, pixel x of row k at x * lanes + k.
template <class V>
struct Ring {
    V index[kMaxRing];
    V bright[kMaxRing];
    V pixel[kMaxRing];
};
Ring<Vec8> sRing8;
Ring<Vec4> sRing4;
Ring<Vec8>& RingFor(Vec8) { return sRing8; }
Ring<Vec4>& RingFor(Vec4) { return sRing4; }
std::vector<int32_t> sAnswerBright, sAnswerPixel, sRows;

// The windows' state: the current extreme and the first best of the
// current block so far.
template <class V>
struct Windows {
    V bestIndex, bestBright, bestPixel;
    V blockIndex, blockBright, blockPixel;
};

template <class V>
OMZ_LANES_INLINE V BrightnessOf(V p)
{
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
}

// Fills the windows with their first len entries (indices 0..len-1), of
// which the first `off` lie off the source.
template <class Order, class V, class EntryAt>
OMZ_LANES_INLINE void Start(Ring<V>& r, int len, int off, Windows<V>& w, EntryAt entryAt)
{
    const V outsideBright = Splat<V>(Order::kOutside), outsidePixel = Splat<V>(0);
    // Off-source entries never beat the first one.
    int i = 0;
    for (; i < off && i < len; ++i) {
        r.index[i] = Splat<V>(i);
        r.bright[i] = outsideBright;
        r.pixel[i] = outsidePixel;
    }
    if (i > 0) {
        w.blockIndex = Splat<V>(0);
        w.blockBright = outsideBright;
        w.blockPixel = outsidePixel;
    }
    for (; i < len; ++i) {
        V bright, pixel;
        entryAt(i, bright, pixel);
        r.index[i] = Splat<V>(i);
        r.bright[i] = bright;
        r.pixel[i] = pixel;
        const V leads = i == 0 ? Splat<V>(-1) : Order::Better(bright, w.blockBright);
        w.blockBright = Select(leads, bright, w.blockBright);
        w.blockPixel = Select(leads, pixel, w.blockPixel);
        w.blockIndex = Select(leads, Splat<V>(i), w.blockIndex);
    }
    w.bestIndex = w.blockIndex;
    w.bestBright = w.blockBright;
    w.bestPixel = w.blockPixel;
}

// Turns slots 1..len-1 of the block just finished into suffix bests; ties
// keep the lower slot.
template <class Order, class V>
OMZ_LANES_INLINE void CloseBlock(Ring<V>& r, int len)
{
    V index = r.index[len - 1], bright = r.bright[len - 1], pixel = r.pixel[len - 1];
    for (int s = len - 2; s >= 1; --s) {
        const V keep = ~Order::Better(bright, r.bright[s]);
        index = Select(keep, r.index[s], index);
        bright = Select(keep, r.bright[s], bright);
        pixel = Select(keep, r.pixel[s], pixel);
        r.index[s] = index;
        r.bright[s] = bright;
        r.pixel[s] = pixel;
    }
}

// Entry (bright, pixel) of index t (tv, in every lane) enters slot s =
// t mod len, over the entry of t - len (CloseBlock must have run first when s is 0).
template <class Order, class V>
OMZ_LANES_INLINE void Slide(Ring<V>& r, int len, Windows<V>& w, V tv, int s, V bright, V pixel)
{
    const V leads = s == 0 ? Splat<V>(-1) : Order::Better(bright, w.blockBright);
    w.blockBright = Select(leads, bright, w.blockBright);
    w.blockPixel = Select(leads, pixel, w.blockPixel);
    w.blockIndex = Select(leads, tv, w.blockIndex);
    r.index[s] = tv;
    r.bright[s] = bright;
    r.pixel[s] = pixel;

    // If the extreme left: the current block's first best unless the rest of
    // the previous block holds a strictly better one.
    V nextIndex = w.blockIndex, nextBright = w.blockBright, nextPixel = w.blockPixel;
    if (s + 1 < len) {
        const V older = Order::Better(r.bright[s + 1], w.blockBright);
        nextIndex = Select(older, r.index[s + 1], nextIndex);
        nextBright = Select(older, r.bright[s + 1], nextBright);
        nextPixel = Select(older, r.pixel[s + 1], nextPixel);
    }
    // Otherwise the new entry takes over when strictly better.
    const V takes = Order::Better(bright, w.bestBright);
    const V left = w.bestIndex == tv - len;
    w.bestIndex = Select(left, nextIndex, Select(takes, tv, w.bestIndex));
    w.bestBright = Select(left, nextBright, Select(takes, bright, w.bestBright));
    w.bestPixel = Select(left, nextPixel, Select(takes, pixel, w.bestPixel));
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

template <class Order, class V>
OMZ_LANES_INLINE void ExtremeFilter(OMZ_Surface& target, const OMZ_Surface& src, int rx, int ry)
{
    const int kLanes = int(sizeof(V) / sizeof(int32_t));
    rx = Clamp(rx, 1, kMaxRadius);
    ry = Clamp(ry, 1, kMaxRadius);
    const int colLen = 2 * ry;
    const int rowLen = 2 * rx;
    const int width = target.width, height = target.height;
    const int srcWidth = src.PixelCount() ? src.width : 0;
    const int srcHeight = src.PixelCount() ? src.height : 0;
    // Rows of column answers, a whole number of lane groups.
    const int rows = (height + kLanes - 1) / kLanes * kLanes;

    // Only columns some target pixel looks at need an answer.
    int columns = rx + width - 1;
    if (columns > srcWidth)
        columns = srcWidth;
    const size_t answers = size_t(columns) * size_t(rows);
    if (sAnswerBright.size() < answers) {
        sAnswerBright.resize(answers);
        sAnswerPixel.resize(answers);
    }
    const size_t rowsInFlight = size_t(width + kLanes) * kLanes;
    if (sRows.size() < rowsInFlight)
        sRows.resize(rowsInFlight);
    int32_t* const answerBright = sAnswerBright.data();
    int32_t* const answerPixel = sAnswerPixel.data();
    int32_t* const finished = sRows.data();
    const V outsideBright = Splat<V>(Order::kOutside), outsidePixel = Splat<V>(0);
    Ring<V>& ring = RingFor(V{});
    Windows<V> w = {};

    // Columns c0 .. c0 + lanes - 1 slide down their rows; column c starts
    // with source rows -ry .. ry-1 as entries 0 .. 2ry-1, and answers row y
    // after taking source row y + ry - 1 as entry 2ry + y. The answers of a
    // tile of rows go out transposed, each column's rows in one store.
    for (int c0 = 0; c0 < columns; c0 += kLanes) {
        const int lanes = columns - c0 < kLanes ? columns - c0 : kLanes;
        auto sourceRow = [&](int row, V& bright, V& pixel) {
            if (row < 0 || row >= srcHeight) {
                bright = outsideBright;
                pixel = outsidePixel;
                return;
            }
            const uint32_t* in = src.pixels + ptrdiff_t(row) * srcWidth + c0;
            if (lanes == kLanes) {
                pixel = Load<V>(in);
            } else {
                int32_t part[kMaxLanes] = {};
                std::memcpy(part, in, size_t(lanes) * sizeof(uint32_t));
                pixel = Load<V>(part);
            }
            bright = BrightnessOf(pixel);
        };
        Start<Order>(ring, colLen, ry, w, [&](int i, V& b, V& p) { sourceRow(i - ry, b, p); });
        V tileBright[kMaxLanes], tilePixel[kMaxLanes];
        int phase = 0;
        V t = Splat<V>(colLen);
        for (int y = 0; y < rows; ++y) {
            if (phase == 0)
                CloseBlock<Order>(ring, colLen);
            V bright, pixel;
            sourceRow(y + ry - 1, bright, pixel);
            Slide<Order>(ring, colLen, w, t, phase, bright, pixel);
            t += 1;
            if (++phase == colLen)
                phase = 0;
            const int k = y % kLanes;
            tileBright[k] = w.bestBright;
            tilePixel[k] = w.bestPixel;
            if (k == kLanes - 1) {
                Transpose(tileBright);
                Transpose(tilePixel);
                const size_t at = size_t(c0) * size_t(rows) + size_t(y + 1 - kLanes);
                for (int c = 0; c < lanes; ++c) {
                    Store(answerBright + at + size_t(c) * size_t(rows), tileBright[c]);
                    Store(answerPixel + at + size_t(c) * size_t(rows), tilePixel[c]);
                }
            }
        }
    }

    // Target rows y0 .. y0 + lanes - 1 slide along the column answers:
    // column c is entry c + rx.
    for (int y0 = 0; y0 < height; y0 += kLanes) {
        auto answer = [&](int c, V& bright, V& pixel) {
            if (c < 0 || c >= columns) {
                bright = outsideBright;
                pixel = outsidePixel;
                return;
            }
            bright = Load<V>(answerBright + size_t(c) * size_t(rows) + size_t(y0));
            pixel = Load<V>(answerPixel + size_t(c) * size_t(rows) + size_t(y0));
        };
        Start<Order>(ring, rowLen, rx, w, [&](int i, V& b, V& p) { answer(i - rx, b, p); });
        Store(finished, w.bestPixel);
        int slot = 0;
        V t = Splat<V>(rowLen);
        for (int x = 1; x < width; ++x) {
            if (slot == 0)
                CloseBlock<Order>(ring, rowLen);
            V bright, pixel;
            answer(rx + x - 1, bright, pixel);
            Slide<Order>(ring, rowLen, w, t, slot, bright, pixel);
            t += 1;
            Store(finished + size_t(x) * kLanes, w.bestPixel);
            if (++slot == rowLen)
                slot = 0;
        }
        // Back to rows: whole tiles transposed, the rest pixel by pixel.
        const int lanes = height - y0 < kLanes ? height - y0 : kLanes;
        uint32_t* const out = target.pixels + ptrdiff_t(y0) * width;
        int x0 = 0;
        for (; x0 + kLanes <= width; x0 += kLanes) {
            V tile[kMaxLanes];
            for (int i = 0; i < kLanes; ++i)
                tile[i] = Load<V>(finished + size_t(x0 + i) * kLanes);
            Transpose(tile);
            for (int k = 0; k < lanes; ++k)
                Store(out + ptrdiff_t(k) * width + x0, tile[k]);
        }
        for (int k = 0; k < lanes; ++k)
            for (int x = x0; x < width; ++x)
                out[ptrdiff_t(k) * width + x] = uint32_t(finished[size_t(x) * kLanes + size_t(k)]);
    }
}

template <class Order>
void ExtremeFilterPlain(OMZ_Surface& target, const OMZ_Surface& src, int rx, int ry)
{
    ExtremeFilter<Order, Vec4>(target, src, rx, ry);
}

template <class Order>
__attribute__((target("avx2"))) void ExtremeFilterAvx2(OMZ_Surface& target, const OMZ_Surface& src, int rx, int ry)
{
    ExtremeFilter<Order, Vec8>(target, src, rx, ry);
}

template <class Order>
void RunExtremeFilter(OMZ_Surface& target, const OMZ_Surface& src, int rx, int ry)
{
    if (OMZ_CpuHasAvx2())
        ExtremeFilterAvx2<Order>(target, src, rx, ry);
    else
        ExtremeFilterPlain<Order>(target, src, rx, ry);
}

} // namespace

void OMZ_Surface::Max(OMZ_Surface* src, int rx, int ry)
{
    if (src && PixelCount())
        RunExtremeFilter<Brighter>(*this, *src, rx, ry);
}

void OMZ_Surface::Min(OMZ_Surface* src, int rx, int ry)
{
    if (src && PixelCount())
        RunExtremeFilter<Darker>(*this, *src, rx, ry);
}
