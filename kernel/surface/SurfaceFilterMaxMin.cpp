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
// step costs O(1) with no loop that depends on the pixels.
#include "surface/OmzSurface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Entry {
    int32_t bright;
    uint32_t pixel;
};

// A ring slot: the entry of sequence index `index` (slot = index mod L), or,
// for slots of the previous block, the first best entry from that slot on.
struct Slot {
    int32_t index;
    Entry entry;
};

struct Window {
    int32_t bestIndex;   // the current extreme
    Entry best;
    int32_t blockIndex;  // first best entry of the current block so far
    Entry blockBest;
};

const int kMaxRadius = 100;
const int kMaxRing = 2 * kMaxRadius;
const int kFrameColumns = 512;

// Scratch state shared by Max and Min, rebuilt by every call: one window and
// one ring per source column, rings stored slot by slot (slot s of column c
// at s * columns + c) so that a row of updates walks memory in order.
// Sources wider than the frame use the growable buffers instead.
Slot sFrameRings[kMaxRing * kFrameColumns];
Window sFrameWindows[kFrameColumns];
std::vector<Slot> sWideRings;
std::vector<Window> sWideWindows;

struct ColumnState {
    Slot* rings;
    Window* windows;
};

ColumnState StateFor(int columns)
{
    if (columns <= kFrameColumns)
        return {sFrameRings, sFrameWindows};
    const size_t ringSize = size_t(kMaxRing) * size_t(columns);
    if (sWideRings.size() < ringSize)
        sWideRings.resize(ringSize);
    if (sWideWindows.size() < size_t(columns))
        sWideWindows.resize(size_t(columns));
    return {sWideRings.data(), sWideWindows.data()};
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline Entry MakeEntry(uint32_t p)
{
    return {int32_t(((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu)), p};
}

// Brighter for Max, darker for Min; kOutside is what lies off the source.
struct Brighter {
    static constexpr int32_t kOutside = -1;
    static bool Better(int32_t a, int32_t b) { return a > b; }
};
struct Darker {
    static constexpr int32_t kOutside = 768;
    static bool Better(int32_t a, int32_t b) { return a < b; }
};

// A window's ring: slot s at ring[s * stride].
struct Ring {
    Slot* slots;
    ptrdiff_t stride;
    Slot& operator[](int s) const { return slots[s * stride]; }
};

// Fills a window with its first len entries (indices 0..len-1, one block).
template <class Order, class EntryAt>
inline void Start(const Ring& ring, int len, Window& w, EntryAt entryAt)
{
    for (int i = 0; i < len; ++i) {
        const Entry e = entryAt(i);
        ring[i] = {i, e};
        if (i == 0 || Order::Better(e.bright, w.blockBest.bright)) {
            w.blockBest = e;
            w.blockIndex = i;
        }
    }
    w.best = w.blockBest;
    w.bestIndex = w.blockIndex;
}

// Turns slots 1..len-1 of the block just finished into suffix bests; ties
// keep the lower slot.
template <class Order>
inline void CloseBlock(const Ring& ring, int len)
{
    Slot run = ring[len - 1];
    for (int s = len - 2; s >= 1; --s) {
        const Slot here = ring[s];
        const bool keep = !Order::Better(run.entry.bright, here.entry.bright);
        run.index = keep ? here.index : run.index;
        run.entry.bright = keep ? here.entry.bright : run.entry.bright;
        run.entry.pixel = keep ? here.entry.pixel : run.entry.pixel;
        ring[s] = run;
    }
}

// Entry e of index t enters slot s = t mod len, over the entry of t - len
// (CloseBlock must have run first when s is 0).
template <class Order>
inline void Slide(const Ring& ring, int len, Window& w, int32_t t, int s, Entry e)
{
    // Selects rather than branches: which way they go depends on the pixels.
    const bool leadsBlock = s == 0 || Order::Better(e.bright, w.blockBest.bright);
    w.blockBest.bright = leadsBlock ? e.bright : w.blockBest.bright;
    w.blockBest.pixel = leadsBlock ? e.pixel : w.blockBest.pixel;
    w.blockIndex = leadsBlock ? t : w.blockIndex;
    ring[s] = {t, e};
    if (w.bestIndex == t - len) {
        // The first best in slot order: the current block's unless the rest
        // of the previous block holds a strictly better one.
        if (s + 1 < len && Order::Better(ring[s + 1].entry.bright, w.blockBest.bright)) {
            w.best = ring[s + 1].entry;
            w.bestIndex = ring[s + 1].index;
        } else {
            w.best = w.blockBest;
            w.bestIndex = w.blockIndex;
        }
    } else {
        const bool takesOver = Order::Better(e.bright, w.best.bright);
        w.best.bright = takesOver ? e.bright : w.best.bright;
        w.best.pixel = takesOver ? e.pixel : w.best.pixel;
        w.bestIndex = takesOver ? t : w.bestIndex;
    }
}

template <class Order>
void ExtremeFilter(OMZ_Surface& target, const OMZ_Surface& src, int rx, int ry)
{
    rx = Clamp(rx, 1, kMaxRadius);
    ry = Clamp(ry, 1, kMaxRadius);
    const int colLen = 2 * ry;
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

    // Column c starts with source rows -ry .. ry-1 as entries 0 .. 2ry-1.
    for (int c = 0; c < columns; ++c)
        Start<Order>(Ring{st.rings + c, columns}, colLen, st.windows[c], [&](int i) {
            const int row = i - ry;
            return row >= 0 && row < srcHeight ? MakeEntry(src.pixels[ptrdiff_t(row) * srcWidth + c]) : outside;
        });

    Slot rowSlots[kMaxRing];
    const Ring rowRing{rowSlots, 1};
    Window rowWindow;
    int phase = 0;
    for (int y = 0; y < height; ++y) {
        // Every column slides down to source row y + ry - 1 (entry 2ry + y).
        // All columns share their slot numbers, so their blocks close together,
        // slot by slot across the row of columns.
        if (phase == 0)
            for (int s = colLen - 2; s >= 1; --s) {
                Slot* slot = st.rings + ptrdiff_t(s) * columns;
                const Slot* next = slot + columns;
                for (int c = 0; c < columns; ++c) {
                    const Slot here = slot[c], after = next[c];
                    const bool keep = !Order::Better(after.entry.bright, here.entry.bright);
                    slot[c].index = keep ? here.index : after.index;
                    slot[c].entry.bright = keep ? here.entry.bright : after.entry.bright;
                    slot[c].entry.pixel = keep ? here.entry.pixel : after.entry.pixel;
                }
            }
        const int srcRow = y + ry - 1;
        const uint32_t* in = srcRow < srcHeight ? src.pixels + ptrdiff_t(srcRow) * srcWidth : nullptr;
        const int32_t t = colLen + y;
        for (int c = 0; c < columns; ++c)
            Slide<Order>(Ring{st.rings + c, columns}, colLen, st.windows[c], t, phase,
                         in ? MakeEntry(in[c]) : outside);
        if (++phase == colLen)
            phase = 0;

        // The row slides over the column answers: column c is entry c + rx.
        auto answer = [&](int c) { return c >= 0 && c < columns ? st.windows[c].best : outside; };
        uint32_t* out = target.pixels + ptrdiff_t(y) * width;
        Start<Order>(rowRing, rowLen, rowWindow, [&](int i) { return answer(i - rx); });
        out[0] = rowWindow.best.pixel;
        // Column rx + x - 1 lies on the source for x < inside.
        const int inside = columns - rx + 1;
        int slot = 0;
        for (int x = 1; x < width; ++x) {
            if (slot == 0)
                CloseBlock<Order>(rowRing, rowLen);
            const Entry e = x < inside ? st.windows[rx + x - 1].best : outside;
            Slide<Order>(rowRing, rowLen, rowWindow, rowLen + x - 1, slot, e);
            out[x] = rowWindow.best.pixel;
            if (++slot == rowLen)
                slot = 0;
        }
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
