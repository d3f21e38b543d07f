// Max and Min: every target pixel takes the brightest (Max) or darkest (Min)
// source pixel of a window of 2rx columns by 2ry rows around it; brightness
// is R + G + B and the whole source pixel is copied.
//
// Each source column keeps a ring of its last 2ry entries and the slot of its
// current extreme; each target row keeps a ring of the last 2rx column
// answers and its current extreme. An extreme is rescanned (first one in slot
// order wins) only when its slot is overwritten; otherwise a new entry takes
// over only when strictly better. The rings start as rows -ry..ry-1, and the
// first update of every column writes row ry-1 over slot 0, which is what the
// demos' look near the top rows depends on.
#include "surface/OmzSurface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Entry {
    int32_t bright;
    uint32_t pixel;
};

const int kMaxRadius = 100;
const int kMaxRing = 2 * kMaxRadius;
const int kFrameColumns = 512;

// Scratch state shared by Max and Min, rebuilt by every call. The rings are
// stored slot by slot (ring[slot * columns + column]) so that the update of a
// whole row walks memory in order. Sources wider than the frame use the
// growable buffers instead.
Entry sFrameRing[kMaxRing * kFrameColumns];
Entry sFrameBest[kFrameColumns];
int sFrameBestSlot[kFrameColumns];
std::vector<Entry> sWideRing;
std::vector<Entry> sWideBest;
std::vector<int> sWideBestSlot;

struct ColumnState {
    Entry* ring;
    Entry* best;
    int* bestSlot;
};

ColumnState StateFor(int columns)
{
    if (columns <= kFrameColumns)
        return {sFrameRing, sFrameBest, sFrameBestSlot};
    const size_t ringSize = size_t(kMaxRing) * size_t(columns);
    if (sWideRing.size() < ringSize)
        sWideRing.resize(ringSize);
    if (sWideBest.size() < size_t(columns)) {
        sWideBest.resize(size_t(columns));
        sWideBestSlot.resize(size_t(columns));
    }
    return {sWideRing.data(), sWideBest.data(), sWideBestSlot.data()};
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline Entry MakeEntry(uint32_t p)
{
    return {int32_t(((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu)), p};
}

// Brighter for Max, darker for Min; Outside is what lies off the source.
struct Brighter {
    static constexpr int32_t kOutside = -1;
    static bool Better(int32_t a, int32_t b) { return a > b; }
};
struct Darker {
    static constexpr int32_t kOutside = 768;
    static bool Better(int32_t a, int32_t b) { return a < b; }
};

// Index of the first strictly best entry of n entries spaced by stride.
template <class Order>
int FirstBest(const Entry* entries, int n, ptrdiff_t stride)
{
    int best = 0;
    int32_t value = entries[0].bright;
    for (int k = 1; k < n; ++k) {
        const int32_t v = entries[ptrdiff_t(k) * stride].bright;
        if (Order::Better(v, value)) {
            value = v;
            best = k;
        }
    }
    return best;
}

template <class Order>
void ExtremeFilter(OMZ_Surface& target, const OMZ_Surface& src, int rx, int ry)
{
    rx = Clamp(rx, 1, kMaxRadius);
    ry = Clamp(ry, 1, kMaxRadius);
    const int ringLen = 2 * ry;
    const int rowLen = 2 * rx;
    const int width = target.width, height = target.height;
    const int srcWidth = src.PixelCount() ? src.width : 0;
    const int srcHeight = src.PixelCount() ? src.height : 0;
    const Entry outside = {Order::kOutside, 0u};

    // Only columns some target pixel looks at need a state.
    int columns = rx + width - 1;
    if (columns > srcWidth)
        columns = srcWidth;
    const ColumnState st = StateFor(columns);

    for (int c = 0; c < columns; ++c) {
        for (int k = 0; k < ringLen; ++k) {
            const int row = k - ry;
            st.ring[ptrdiff_t(k) * columns + c] =
                row >= 0 && row < srcHeight ? MakeEntry(src.pixels[ptrdiff_t(row) * srcWidth + c]) : outside;
        }
        const int slot = FirstBest<Order>(st.ring + c, ringLen, columns);
        st.bestSlot[c] = slot;
        st.best[c] = st.ring[ptrdiff_t(slot) * columns + c];
    }

    Entry window[kMaxRing];
    int phase = 0;
    for (int y = 0; y < height; ++y) {
        // Column updates: source row y + ry - 1 goes into slot `phase`.
        const int srcRow = y + ry - 1;
        const uint32_t* in = srcRow < srcHeight ? src.pixels + ptrdiff_t(srcRow) * srcWidth : nullptr;
        Entry* slotRow = st.ring + ptrdiff_t(phase) * columns;
        for (int c = 0; c < columns; ++c) {
            const Entry e = in ? MakeEntry(in[c]) : outside;
            slotRow[c] = e;
            if (st.bestSlot[c] == phase) {
                const int slot = FirstBest<Order>(st.ring + c, ringLen, columns);
                st.bestSlot[c] = slot;
                st.best[c] = st.ring[ptrdiff_t(slot) * columns + c];
            } else if (Order::Better(e.bright, st.best[c].bright)) {
                st.best[c] = e;
                st.bestSlot[c] = phase;
            }
        }

        // Row sweep over the column answers.
        auto answer = [&](int c) { return c >= 0 && c < columns ? st.best[c] : outside; };
        uint32_t* out = target.pixels + ptrdiff_t(y) * width;
        for (int k = 0; k < rowLen; ++k)
            window[k] = answer(k - rx);
        int best = FirstBest<Order>(window, rowLen, 1);
        out[0] = window[best].pixel;
        int slot = 0;
        for (int x = 1; x < width; ++x) {
            window[slot] = answer(rx + x - 1);
            if (slot == best)
                best = FirstBest<Order>(window, rowLen, 1);
            else if (Order::Better(window[slot].bright, window[best].bright))
                best = slot;
            out[x] = window[best].pixel;
            if (++slot == rowLen)
                slot = 0;
        }
        if (++phase == ringLen)
            phase = 0;
    }
}

} // namespace

void OMZ_Surface::Max(OMZ_Surface* src, int rx, int ry)
{
    if (src && PixelCount())
        ExtremeFilter<Brighter>(*this, *src, rx, ry);
}

void OMZ_Surface::Min(OMZ_Surface* src, int rx, int ry)
{
    if (src && PixelCount())
        ExtremeFilter<Darker>(*this, *src, rx, ry);
}
