#include "PngDeflate.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit writer stores 64-bit words as they lie in memory");

namespace {

constexpr size_t kChunk = size_t(1) << 17;  // input bytes per Huffman block
constexpr size_t kStoredMax = 65535;        // bytes per stored block
constexpr size_t kWindow = 32768;           // farthest a match can reach back
constexpr size_t kMinMatch = 3;  // deflate's shortest
// The shortest match looked for. Shorter repeats, mostly in noisy parts of
// a picture, cost nearly as many bits as their literals and break them into
// more runs: on the bundled demo's frames 7 gives both the smallest files
// and the fastest encoding (3 is 4% larger and about 45% slower).
constexpr uint32_t kShortest = 7;
constexpr uint32_t kStarts = 17 - kShortest;  // where one can start in sixteen bytes
constexpr size_t kMaxMatch = 258;
constexpr int kLitLenSymbols = 286;  // 256 bytes, end of block, 29 lengths
constexpr int kDistSymbols = 30;
constexpr int kCodeLenSymbols = 19;
constexpr int kEndOfBlock = 256;

// A block's tokens are pairs of uint32: how many literals come before a
// match (they are read from the input when the block is written), then
// the match: bits 0-8 its length symbol (257-285), 9-13 its distance
// symbol, 14-18 the length's extra bits and 19-31 the distance's.
struct Tables {
    uint8_t lengthExtra[29];
    uint16_t lengthBase[29];
    uint8_t distExtra[kDistSymbols];
    uint16_t distBase[kDistSymbols];
    uint32_t lengthToken[kMaxMatch + 1];  // indexed by length, from 3

    Tables()
    {
        int base = 3;
        for (int k = 0; k < 28; ++k) {
            lengthExtra[k] = uint8_t(k < 8 ? 0 : (k - 4) / 4);
            lengthBase[k] = uint16_t(base);
            for (int i = 0; i < (1 << lengthExtra[k]); ++i)
                lengthToken[base + i] = uint32_t(257 + k) | uint32_t(i) << 14;
            base += 1 << lengthExtra[k];
        }
        // 258 has a symbol of its own (the last one of 284 is not used).
        lengthExtra[28] = 0;
        lengthBase[28] = 258;
        lengthToken[258] = 285;
        lengthToken[0] = lengthToken[1] = lengthToken[2] = 0;
        base = 1;
        for (int d = 0; d < kDistSymbols; ++d) {
            distExtra[d] = uint8_t(d < 4 ? 0 : (d - 2) / 2);
            distBase[d] = uint16_t(base);
            base += 1 << distExtra[d];
        }
    }

    uint32_t DistanceToken(size_t distance) const
    {
        int d = kDistSymbols - 1;
        while (distBase[d] > distance)
            --d;
        return uint32_t(d) << 9 | uint32_t(distance - distBase[d]) << 19;
    }
};

const Tables& Table()
{
    static const Tables tables;
    return tables;
}

// Bits packed from the lowest up, as deflate orders them. Put may add up
// to 56 bits after a Flush; Flush stores 8 bytes whatever the count, so
// the output needs 8 bytes of room past its end.
class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : m_start(out), m_out(out) {}
    void Put(uint64_t bits, int count)
    {
        m_bits |= bits << m_count;
        m_count += count;
    }
    void Flush()
    {
        std::memcpy(m_out, &m_bits, 8);
        m_out += m_count >> 3;
        m_bits >>= m_count & ~7;
        m_count &= 7;
    }
    void AlignToByte()
    {
        Put(0, (8 - (m_count & 7)) & 7);
        Flush();
    }
    // Whole bytes, after AlignToByte.
    void Bytes(const uint8_t* data, size_t size)
    {
        if (size)
            std::memcpy(m_out, data, size);
        m_out += size;
    }
    size_t Written() const { return size_t(m_out - m_start); }

private:
    uint8_t* m_start;
    uint8_t* m_out;
    uint64_t m_bits = 0;
    int m_count = 0;
};

// Huffman code lengths for freq[0, n): none longer than maxBits, unused
// symbols 0, and always a complete code (decoders reject incomplete ones),
// so fewer than two used symbols get a second one.
void BuildLengths(const uint32_t* freq, int n, int maxBits, uint8_t* lengths)
{
    int used[kLitLenSymbols];
    int count = 0;
    for (int s = 0; s < n; ++s) {
        lengths[s] = 0;
        if (freq[s])
            used[count++] = s;
    }
    if (count < 2) {
        const int a = count ? used[0] : 0;
        lengths[a] = 1;
        lengths[a == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(used, used + count, [&](int a, int b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });

    // Leaves 0..count-1 by weight; joined nodes follow, and since they are
    // made in order of weight, two queues replace a heap.
    uint64_t weight[2 * kLitLenSymbols];
    int parent[2 * kLitLenSymbols];
    int depth[2 * kLitLenSymbols];
    for (int k = 0; k < count; ++k)
        weight[k] = freq[used[k]];
    int leaf = 0, joined = count, next = count;
    auto take = [&] { return leaf < count && (joined == next || weight[leaf] <= weight[joined]) ? leaf++ : joined++; };
    while (next < 2 * count - 1) {
        const int a = take();
        const int b = take();
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = next;
        ++next;
    }
    depth[next - 1] = 0;
    for (int j = next - 2; j >= 0; --j)
        depth[j] = depth[parent[j]] + 1;

    // Clip to maxBits, then restore the Kraft sum to exactly one (counted in
    // units of 2^-maxBits): lengthen rare codes while it is over, shorten
    // the longest codes while it is under. Shortening a longest code never
    // overshoots: its weight is the smallest, and the gap is at least that.
    const int64_t full = int64_t(1) << maxBits;
    int64_t kraft = 0;
    int len[kLitLenSymbols];
    for (int k = 0; k < count; ++k) {
        len[k] = std::min(depth[k], maxBits);
        kraft += full >> len[k];
    }
    while (kraft > full) {
        int pick = -1;  // the rarest of the longest codes below maxBits
        for (int k = 0; k < count; ++k)
            if (len[k] < maxBits && (pick < 0 || len[k] > len[pick]))
                pick = k;
        ++len[pick];
        kraft -= full >> len[pick];
    }
    while (kraft < full) {
        int pick = 0;  // the most frequent of the longest codes
        for (int k = 1; k < count; ++k)
            if (len[k] >= len[pick])
                pick = k;
        kraft += full >> len[pick];
        --len[pick];
    }
    for (int k = 0; k < count; ++k)
        lengths[used[k]] = uint8_t(len[k]);
}

// Canonical codes for the lengths, bit-reversed for the bit writer.
void AssignCodes(const uint8_t* lengths, int n, uint16_t* codes)
{
    int perLength[16] = {};
    for (int s = 0; s < n; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    int next[16] = {};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < n; ++s) {
        const int bits = lengths[s];
        int c = bits ? next[bits]++ : 0, reversed = 0;
        for (int b = 0; b < bits; ++b, c >>= 1)
            reversed = reversed << 1 | (c & 1);
        codes[s] = uint16_t(reversed);
    }
}

// How many bytes from a equal those from b, at most most.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t most)
{
    size_t len = 0;
    while (len + 8 <= most) {
        uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (x != y)
            return len + size_t(__builtin_ctzll(x ^ y) >> 3);
        len += 8;
    }
    while (len < most && a[len] == b[len])
        ++len;
    return len;
}

struct Block {
    uint32_t litFreq[kLitLenSymbols];
    uint32_t distFreq[kDistSymbols];
    size_t matches = 0;
    size_t lastLiterals = 0;  // after the last match
};

// Room for the token pairs of a chunk: a match covers three bytes or more.
constexpr size_t kTokens = 2 * (kChunk / kMinMatch + 1);

// Bit k set when p[k] equals p[k - distance], for k from 0 to 15.
uint32_t EqualBytes(const uint8_t* p, size_t distance)
{
#ifdef __SSE2__
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - distance));
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(here, there)));
#else
    uint32_t equal = 0;
    for (int k = 0; k < 16; ++k)
        equal |= uint32_t(p[k] == p[k - ptrdiff_t(distance)]) << k;
    return equal;
#endif
}

// Where in sixteen bytes with these equal bits a match of kShortest can start.
uint32_t MatchStarts(uint32_t equal)
{
    uint32_t starts = equal;
    for (uint32_t k = 1; k < kShortest; ++k)
        starts &= equal >> k;
    return starts & ((1u << kStarts) - 1);
}

// Tokens for data[begin, end), greedy: at each byte the longer of the
// repeat three bytes back and the repeat one row back, if either is
// kShortest long. Sixteen bytes are compared at once to skip literals.
// Matches reach back before begin but not past end.
void Tokenize(const uint8_t* data, size_t begin, size_t end, size_t rowDistance, uint32_t* tokens, Block& block)
{
    const Tables& t = Table();
    std::memset(block.litFreq, 0, sizeof block.litFreq);
    std::memset(block.distFreq, 0, sizeof block.distFreq);
    const uint32_t pixelToken = t.DistanceToken(3);
    const uint32_t rowToken = rowDistance ? t.DistanceToken(rowDistance) : 0;
    // Four counts per byte value, for nearby equal bytes (filtered rows
    // have many zeros) not to wait on each other's increments.
    uint32_t counts[4][256] = {};
    size_t n = 0;
    size_t literals = begin;  // start of the literals not yet in a token
    size_t i = begin;
    // Literals are counted as the scan passes them, without a branch per
    // byte.
    auto match = [&](uint32_t token) {
        tokens[2 * n] = uint32_t(i - literals);
        tokens[2 * n + 1] = token;
        ++n;
        ++block.litFreq[token & 511];
        ++block.distFreq[(token >> 9) & 31];
    };
    while (i < end) {
        if (i + 16 <= end && i >= 3) {
            // Sixteen bytes against those 3 and one row back: the literals
            // before the first possible match are counted and skipped, and
            // the matches measured from the same bits where they end within
            // the sixteen.
            const uint32_t pixel = EqualBytes(data + i, 3);
            const uint32_t row = rowDistance && i >= rowDistance ? EqualBytes(data + i, rowDistance) : 0;
            const uint32_t starts = MatchStarts(pixel) | MatchStarts(row);
            const uint32_t skip = starts ? uint32_t(__builtin_ctz(starts)) : kStarts;
#pragma GCC unroll 16
            for (uint32_t k = 0; k < kStarts; ++k)
                counts[k & 3][data[i + k]] += k < skip;
            i += skip;
            if (!starts)
                continue;
            const size_t most = std::min(end - i, kMaxMatch);
            const size_t window = 16 - skip;  // at most most, as i + 16 <= end
            size_t pixelLen = size_t(__builtin_ctz(~(pixel >> skip)));
            size_t rowLen = size_t(__builtin_ctz(~(row >> skip)));
            if (pixelLen == window)
                pixelLen += MatchLength(data + i + window, data + i + window - 3, most - window);
            if (rowLen == window)
                rowLen += MatchLength(data + i + window, data + i + window - rowDistance, most - window);
            const bool byRow = rowLen > pixelLen;
            const size_t len = byRow ? rowLen : pixelLen;
            match(t.lengthToken[len] | (byRow ? rowToken : pixelToken));
            i += len;
            literals = i;
            continue;
        }
        const size_t most = std::min(end - i, kMaxMatch);
        size_t len = 0;
        uint32_t distance = 0;
        if (most >= kMinMatch) {
            if (i >= 3) {
                len = MatchLength(data + i, data + i - 3, most);
                distance = pixelToken;
            }
            if (rowDistance && i >= rowDistance && len < most) {
                const size_t rowLen = MatchLength(data + i, data + i - rowDistance, most);
                if (rowLen > len) {
                    len = rowLen;
                    distance = rowToken;
                }
            }
        }
        if (len >= kShortest) {
            match(t.lengthToken[len] | distance);
            i += len;
            literals = i;
        } else {
            ++counts[0][data[i]];
            ++i;
        }
    }
    block.lastLiterals = i - literals;
    for (int b = 0; b < 256; ++b)
        block.litFreq[b] = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
    block.matches = n;
}

// Stored blocks for data[begin, end), the last one final if last.
void WriteStored(BitWriter& w, const uint8_t* data, size_t begin, size_t end, bool last)
{
    do {
        const size_t size = std::min(end - begin, kStoredMax);
        const bool final = last && begin + size == end;
        w.Put(final ? 1 : 0, 3);
        w.AlignToByte();
        const uint8_t header[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(~size), uint8_t(~size >> 8)};
        w.Bytes(header, 4);
        w.Bytes(data + begin, size);
        begin += size;
    } while (begin < end);
}

// Bits WriteStored takes at most.
uint64_t StoredBits(size_t size)
{
    const uint64_t blocks = size == 0 ? 1 : (size + kStoredMax - 1) / kStoredMax;
    return blocks * (3 + 7 + 32) + uint64_t(size) * 8;
}

// The chunk data[begin, end) as one block, dynamic Huffman or stored,
// whichever is smaller.
void WriteChunk(BitWriter& writer, const uint8_t* data, size_t begin, size_t end, const uint32_t* tokens, Block& block,
                bool last)
{
    const Tables& t = Table();
    block.litFreq[kEndOfBlock] = 1;
    uint8_t litLen[kLitLenSymbols], distLen[kDistSymbols];
    // 14 bits at most rather than deflate's 15, for four literals to fit
    // between two flushes of the bit writer.
    BuildLengths(block.litFreq, kLitLenSymbols, 14, litLen);
    BuildLengths(block.distFreq, kDistSymbols, 15, distLen);
    int hlit = kLitLenSymbols, hdist = kDistSymbols;
    while (litLen[hlit - 1] == 0)
        --hlit;
    while (distLen[hdist - 1] == 0)
        --hdist;

    // Both lengths lists as one sequence, run-length coded with 16 (repeat
    // the previous length 3-6 times), 17 (3-10 zeros) and 18 (11-138 zeros).
    uint8_t sequence[kLitLenSymbols + kDistSymbols];
    std::memcpy(sequence, litLen, size_t(hlit));
    std::memcpy(sequence + hlit, distLen, size_t(hdist));
    const size_t total = size_t(hlit + hdist);
    uint8_t clSymbol[kLitLenSymbols + kDistSymbols], clExtra[kLitLenSymbols + kDistSymbols];
    uint32_t clFreq[kCodeLenSymbols] = {};
    size_t items = 0;
    auto add = [&](int symbol, size_t extra) {
        clSymbol[items] = uint8_t(symbol);
        clExtra[items++] = uint8_t(extra);
        ++clFreq[symbol];
    };
    for (size_t i = 0; i < total;) {
        const uint8_t value = sequence[i];
        size_t run = 1;
        while (i + run < total && sequence[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            while (run >= 11) {
                const size_t r = std::min<size_t>(run, 138);
                add(18, r - 11);
                run -= r;
            }
            if (run >= 3) {
                add(17, run - 3);
                run = 0;
            }
        } else {
            add(value, 0);
            --run;
            while (run >= 3) {
                const size_t r = std::min<size_t>(run, 6);
                add(16, r - 3);
                run -= r;
            }
        }
        for (; run > 0; --run)
            add(value, 0);
    }
    static const uint8_t kOrder[kCodeLenSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    static const uint8_t kClExtra[kCodeLenSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    uint8_t clLen[kCodeLenSymbols];
    BuildLengths(clFreq, kCodeLenSymbols, 7, clLen);
    int hclen = kCodeLenSymbols;
    while (hclen > 4 && clLen[kOrder[hclen - 1]] == 0)
        --hclen;

    uint64_t bits = 3 + 5 + 5 + 4 + 3 * uint64_t(hclen);
    for (int s = 0; s < kCodeLenSymbols; ++s)
        bits += uint64_t(clFreq[s]) * (clLen[s] + kClExtra[s]);
    for (int s = 0; s < kLitLenSymbols; ++s)
        bits += uint64_t(block.litFreq[s]) * (litLen[s] + (s > kEndOfBlock ? t.lengthExtra[s - 257] : 0));
    for (int s = 0; s < kDistSymbols; ++s)
        bits += uint64_t(block.distFreq[s]) * (distLen[s] + t.distExtra[s]);
    if (bits >= StoredBits(end - begin)) {
        WriteStored(writer, data, begin, end, last);
        return;
    }
    // A copy the compiler can keep in registers: its own stores could
    // otherwise change the writer, as far as it knows.
    BitWriter w = writer;

    uint16_t litCode[kLitLenSymbols], distCode[kDistSymbols], clCode[kCodeLenSymbols];
    AssignCodes(litLen, kLitLenSymbols, litCode);
    AssignCodes(distLen, kDistSymbols, distCode);
    AssignCodes(clLen, kCodeLenSymbols, clCode);
    w.Put((last ? 1 : 0) | 2 << 1, 3);
    w.Put(uint64_t(hlit - 257) | uint64_t(hdist - 1) << 5 | uint64_t(hclen - 4) << 10, 14);
    w.Flush();
    for (int k = 0; k < hclen; ++k) {
        w.Put(clLen[kOrder[k]], 3);
        w.Flush();
    }
    for (size_t k = 0; k < items; ++k) {
        const int s = clSymbol[k];
        w.Put(clCode[s] | uint64_t(clExtra[k]) << clLen[s], clLen[s] + kClExtra[s]);
        w.Flush();
    }
    // Literals as code and length in one word, written four per flush
    // (7 + 4 * 14 <= 63 bits). Past the end of a run a literal is read from
    // within the run and replaced by entry 256, which weighs nothing, so no
    // branch depends on the count.
    uint32_t lit[257];
    for (int b = 0; b < 256; ++b)
        lit[b] = litCode[b] | uint32_t(litLen[b]) << 16;
    lit[256] = 0;
    const uint8_t* next = data + begin;
    auto literals = [&](size_t count) __attribute__((always_inline)) {
        for (size_t done = 0; done < count; done += 4) {
            const uint8_t* const p = next + done;
            const size_t left = count - done;
            const uint32_t b1 = p[left > 1 ? 1 : 0], b2 = p[left > 2 ? 2 : 0], b3 = p[left > 3 ? 3 : 0];
            const uint32_t a = lit[p[0]];
            const uint32_t b = lit[left > 1 ? b1 : 256];
            const uint32_t c = lit[left > 2 ? b2 : 256];
            const uint32_t e = lit[left > 3 ? b3 : 256];
            const int na = int(a >> 16), nb = na + int(b >> 16), nc = nb + int(c >> 16);
            w.Put((a & 0xFFFF) | uint64_t(b & 0xFFFF) << na | uint64_t(c & 0xFFFF) << nb |
                      uint64_t(e & 0xFFFF) << nc,
                  nc + int(e >> 16));
            w.Flush();
        }
        next += count;
    };
    for (size_t k = 0; k < block.matches; ++k) {
        literals(tokens[2 * k]);
        const uint32_t token = tokens[2 * k + 1];
        const uint32_t s = token & 511;
        const uint32_t d = (token >> 9) & 31;
        const uint32_t extra = (token >> 14) & 31;
        uint64_t v = litCode[s];
        int n = litLen[s];
        v |= uint64_t(extra) << n;
        n += t.lengthExtra[s - 257];
        v |= uint64_t(distCode[d]) << n;
        n += distLen[d];
        v |= uint64_t(token >> 19) << n;
        n += t.distExtra[d];
        w.Put(v, n);
        w.Flush();
        next += t.lengthBase[s - 257] + extra;
    }
    literals(block.lastLiterals);
    w.Put(litCode[kEndOfBlock], litLen[kEndOfBlock]);
    w.Flush();
    writer = w;
}

// Adler-32 of data (RFC 1950), sixteen bytes at a time: across n vectors
// from (a, b), b grows by 16na, by 16 times the sum of every vector's
// predecessors' bytes, and by each byte weighted 16 down to 1.
uint32_t Adler32(const uint8_t* data, size_t size)
{
    constexpr uint32_t kMod = 65521;
    constexpr size_t kBlock = 5552;  // keeps the 32-bit vector sums from overflowing
    uint64_t a = 1, b = 0;
    while (size > 0) {
        size_t block = std::min(size, kBlock);
        size -= block;
#ifdef __SSE2__
        const size_t vectors = block / 16;
        if (vectors) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i first = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i second = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i sums = zero, before = zero, weighted = zero;
            for (size_t v = 0; v < vectors; ++v, data += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
                before = _mm_add_epi32(before, sums);
                sums = _mm_add_epi32(sums, _mm_sad_epu8(x, zero));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), first));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), second));
            }
            uint32_t lanes[3][4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[1]), before);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
            b += 16 * vectors * a;
            for (int k = 0; k < 4; ++k) {
                a += lanes[0][k];
                b += 16 * uint64_t(lanes[1][k]) + lanes[2][k];
            }
            block -= vectors * 16;
        }
#endif
        for (; block > 0; --block) {
            a += *data++;
            b += a;
        }
        a %= kMod;
        b %= kMod;
    }
    return uint32_t(b << 16 | a);
}

} // namespace

size_t DeflateZlibBound(size_t size)
{
    // Stored blocks at worst: 5 bytes (plus a partly used byte) each, one
    // per 64 KB and one more per chunk; 2 + 4 bytes of zlib header and
    // trailer; 8 bytes the bit writer may store past the end.
    const size_t blocks = size / kStoredMax + size / kChunk + 1;
    return size + 6 * blocks + 6 + 8 + 8;
}

size_t DeflateZlib(const uint8_t* data, size_t size, size_t rowBytes, uint8_t* out)
{
    thread_local std::vector<uint32_t> tokens;
    if (tokens.size() < kTokens)
        tokens.resize(kTokens);
    const size_t rowDistance = rowBytes > 3 && rowBytes <= kWindow ? rowBytes : 0;

    out[0] = 0x78;  // deflate, 32 KB window
    out[1] = 0x01;  // fastest compression; 0x7801 is a multiple of 31
    BitWriter w(out + 2);
    Block block;
    size_t begin = 0;
    do {
        const size_t end = begin + std::min(size - begin, kChunk);
        Tokenize(data, begin, end, rowDistance, tokens.data(), block);
        WriteChunk(w, data, begin, end, tokens.data(), block, end == size);
        begin = end;
    } while (begin < size);
    w.AlignToByte();

    const uint32_t adler = Adler32(data, size);
    uint8_t* tail = out + 2 + w.Written();
    tail[0] = uint8_t(adler >> 24);
    tail[1] = uint8_t(adler >> 16);
    tail[2] = uint8_t(adler >> 8);
    tail[3] = uint8_t(adler);
    return 2 + w.Written() + 4;
}
