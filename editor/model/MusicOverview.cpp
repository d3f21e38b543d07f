/*
 * Reduces stereo sound to peak and loudness entries per block, then answers questions about spans
 * of it from levels that halve in count. FromFile passes decoded chunks to Add, whose filters and
 * sums carry on from one call to the next, and EndBlock turns each full block into a level 0
 * entry. Finish has to follow the last Add: it closes the partial block, builds the coarser levels
 * and measures the range of each band. Span then picks a level to suit the width asked for.
 */
#include "MusicOverview.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/AudioDecode.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// Clamps before scaling, so a filter that overshoots full scale stores 65535 instead of wrapping
// round; 0.5 becomes 32768.
uint16_t Fraction(double v)
{
    return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

// Two entries as one: the peak of both, the RMS over both.
MusicOverview::Entry Merge(const MusicOverview::Entry& a, const MusicOverview::Entry& b)
{
    // Entries hold roots, so they are squared before averaging: 30000 and 0 give 21213, not 15000.
    // The arithmetic is in double because the square of 65535 does not fit an int.
    auto rms = [](uint16_t x, uint16_t y) {
        return static_cast<uint16_t>(std::lround(std::sqrt((double(x) * x + double(y) * y) * 0.5)));
    };
    return MusicOverview::Entry{std::max(a.peak, b.peak), rms(a.rms, b.rms), rms(a.low, b.low), rms(a.mid, b.mid),
                                rms(a.high, b.high)};
}
} // namespace

MusicOverview::Biquad MusicOverview::Biquad::LowPass(double hz)
{
    // The square root of a half is the section's Q, which keeps the pass band flat and puts hz 3
    // dB down. Dividing everything by a0 lets Run do without that coefficient.
    const double w = 2.0 * kPi * hz / 44100.0, alpha = std::sin(w) / (2.0 * std::sqrt(0.5)), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    Biquad q;
    q.b0 = static_cast<float>((1.0 - c) / 2.0 / a0);
    q.b1 = static_cast<float>((1.0 - c) / a0);
    q.b2 = q.b0;
    q.a1 = static_cast<float>(-2.0 * c / a0);
    q.a2 = static_cast<float>((1.0 - alpha) / a0);
    return q;
}

MusicOverview::Biquad MusicOverview::Biquad::HighPass(double hz)
{
    const double w = 2.0 * kPi * hz / 44100.0, alpha = std::sin(w) / (2.0 * std::sqrt(0.5)), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    Biquad q;
    // The three b coefficients sum to zero, so a constant offset in the sound is removed; the a
    // coefficients are those of LowPass.
    q.b0 = static_cast<float>((1.0 + c) / 2.0 / a0);
    q.b1 = static_cast<float>(-(1.0 + c) / a0);
    q.b2 = q.b0;
    q.a1 = static_cast<float>(-2.0 * c / a0);
    q.a2 = static_cast<float>((1.0 - alpha) / a0);
    return q;
}

bool MusicOverview::FromFile(const std::string& path, const std::atomic<bool>& cancel, MusicOverview& out,
                             std::string& error)
{
    out = MusicOverview();
    std::unique_ptr<OMZ_AudioDecoder> decoder = OMZ_AudioDecoder::Open(path, error);
    if (!decoder || !decoder->Prepare(error))
        return false;
    constexpr int kChunk = 4096;
    std::vector<int16_t> buffer(size_t(kChunk) * 2);
    while (out.m_frames < OMZ_AudioPcm::kMaxFrames) {
        // Checked once per chunk, so a cancel waits for one read at most. It leaves out partly
        // filled and without its coarser levels.
        if (cancel.load()) {
            error = "cancelled";
            return false;
        }
        const int n = decoder->Read(buffer.data(), kChunk);
        if (n <= 0)
            break;
        out.Add(buffer.data(), n);
    }
    out.Finish();
    return true;
}

void MusicOverview::Add(const int16_t* stereo, int frames)
{
    if (!m_bPrimed) {
        // Two sections each: 24 dB an octave keeps the bands apart.
        for (Biquad& q : m_low)
            q = Biquad::LowPass(200.0);
        // The mid band has one section at each edge, so the order of the two does not matter to
        // the result.
        m_mid[0] = Biquad::HighPass(200.0);
        m_mid[1] = Biquad::LowPass(2000.0);
        for (Biquad& q : m_high)
            q = Biquad::HighPass(5000.0);
        // Level 0 has to exist before the first EndBlock appends to it.
        m_levels.assign(1, {});
        m_bPrimed = true;
    }
    for (int i = 0; i < frames; ++i) {
        // The mean of left and right scaled to -1 to 1: 16384 on both sides gives 0.5, while
        // opposite samples cancel out.
        const float x = (static_cast<float>(stereo[2 * i]) + static_cast<float>(stereo[2 * i + 1])) * (0.5f / 32768.0f);
        const float low = m_low[1].Run(m_low[0].Run(x));
        const float mid = m_mid[1].Run(m_mid[0].Run(x));
        const float high = m_high[1].Run(m_high[0].Run(x));
        m_peak = std::max(m_peak, std::fabs(x));
        m_sum += double(x) * x;
        m_lowSum += double(low) * low;
        m_midSum += double(mid) * mid;
        m_highSum += double(high) * high;
        // The fill count outlives the call, so blocks do not depend on how the caller cuts its
        // chunks.
        if (++m_blockFill == kBlockFrames)
            EndBlock();
    }
    m_frames += frames;
    // Silence would leave the sections' states decaying through subnormal
    // numbers, which are slow: they are let go at 1e-20 instead.
    for (Biquad* q : {&m_low[0], &m_low[1], &m_mid[0], &m_mid[1], &m_high[0], &m_high[1]})
        for (float* s : {&q->x1, &q->x2, &q->y1, &q->y2})
            if (std::fabs(*s) < 1e-20f)
                *s = 0.0f;
}

void MusicOverview::EndBlock()
{
    // The actual fill, not kBlockFrames: Finish may close a shorter last block, which would look
    // too quiet if divided by 256. It must not be zero.
    const double n = m_blockFill;
    const Entry e{Fraction(m_peak), Fraction(std::sqrt(m_sum / n)), Fraction(std::sqrt(m_lowSum / n)),
                  Fraction(std::sqrt(m_midSum / n)), Fraction(std::sqrt(m_highSum / n))};
    m_levels[0].push_back(e);
    m_loudest.peak = std::max(m_loudest.peak, Value(e.peak));
    m_loudest.rms = std::max(m_loudest.rms, Value(e.rms));
    m_loudest.low = std::max(m_loudest.low, Value(e.low));
    m_loudest.mid = std::max(m_loudest.mid, Value(e.mid));
    m_loudest.high = std::max(m_loudest.high, Value(e.high));
    m_blockFill = 0;
    m_peak = 0.0f;
    m_sum = m_lowSum = m_midSum = m_highSum = 0.0;
}

float MusicOverview::BandShade(float value, float usual, float strongest)
{
    const float top = std::max(strongest, 0.01f);
    // A band that hardly moves (a held tone) is still shown lit at its top.
    const float floor = std::min(usual, 0.5f * top);
    // With usual 0.2 and strongest 0.4, a value of 0.2 gives 0.125 and one of 0.3 gives 0.25 *
    // 0.75 + 0.75 * 0.5 = 0.5625. The floor is at most half of top, so the divisor stays positive.
    const float whole = std::clamp(value / top, 0.0f, 1.0f);
    const float above = std::clamp((value - floor) / (top - floor), 0.0f, 1.0f);
    return 0.25f * whole + 0.75f * above;
}

void MusicOverview::FindBandRanges()
{
    // Spans quieter than 1% of the loudest block are the silence around
    // the music.
    const std::vector<Entry>& spans = m_levels[static_cast<size_t>(std::min(2, LevelCount() - 1))];
    // Compared with a span's overall RMS for every band, so a span where one band is silent still
    // counts while the music plays. The test is strict: a wholly silent track has no spans left
    // and its ranges stay zero.
    const uint16_t quiet = Fraction(m_loudest.rms * 0.01);
    std::vector<uint16_t> values;
    values.reserve(spans.size());
    auto range = [&](uint16_t Entry::*band, float& usual, float& strongest) {
        values.clear();
        for (const Entry& e : spans)
            if (e.rms > quiet)
                values.push_back(e.*band);
        usual = strongest = 0.0f;
        if (values.empty())
            return;
        // Puts just the middle value in place, which is cheaper than sorting; for an even count it
        // is the upper of the two middle ones.
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        usual = Value(values[values.size() / 2]);
        strongest = Value(*std::max_element(values.begin(), values.end()));
    };
    range(&Entry::peak, m_usual.peak, m_strongest.peak);
    range(&Entry::rms, m_usual.rms, m_strongest.rms);
    range(&Entry::low, m_usual.low, m_strongest.low);
    range(&Entry::mid, m_usual.mid, m_strongest.mid);
    range(&Entry::high, m_usual.high, m_strongest.high);
}

void MusicOverview::Finish()
{
    // With nothing added, one empty level keeps the accesses to m_levels[0] and back() below
    // valid.
    if (!m_bPrimed)
        m_levels.assign(1, {});
    if (m_blockFill > 0)
        EndBlock();
    m_levels[0].shrink_to_fit();
    while (m_levels.back().size() > 1) {
        // This reference points into m_levels, so it must not be used after the push_back, which
        // may move the levels.
        const std::vector<Entry>& fine = m_levels.back();
        // Rounds up so that a lone last entry is carried over unchanged: 5 entries become 3, then
        // 2, then 1.
        std::vector<Entry> coarse((fine.size() + 1) / 2);
        for (size_t i = 0; i < coarse.size(); ++i)
            coarse[i] = 2 * i + 1 < fine.size() ? Merge(fine[2 * i], fine[2 * i + 1]) : fine[2 * i];
        m_levels.push_back(std::move(coarse));
    }
    FindBandRanges();
}

size_t MusicOverview::Bytes() const
{
    size_t bytes = sizeof(*this) + m_levels.capacity() * sizeof(m_levels[0]);
    for (const std::vector<Entry>& level : m_levels)
        bytes += level.capacity() * sizeof(Entry);
    return bytes;
}

MusicSpan MusicOverview::Span(double first, double last) const
{
    MusicSpan span;
    // Written as a negation so that a NaN start also returns the zero span.
    if (m_levels.empty() || m_levels[0].empty() || !(first >= 0.0) || first >= double(m_frames))
        return span;
    // The coarsest level whose blocks fit the span four times: its edges
    // are then off by a quarter of it at most.
    int level = 0;
    const double frames = last - first;
    // For 5000 frames, level 2 fits (1024 * 4 = 4096) and level 3 does not (2048 * 4 = 8192), so
    // blocks of 1024 frames are read.
    while (level + 1 < LevelCount() && double(kBlockFrames << (level + 1)) * 4.0 <= frames)
        ++level;
    const std::vector<Entry>& entries = m_levels[static_cast<size_t>(level)];
    const double size = double(kBlockFrames << level);
    const size_t begin = static_cast<size_t>(first / size);
    size_t end = std::min(entries.size(), static_cast<size_t>(std::ceil(last / size)));
    // An empty span still reads one block, which also keeps the count in n above zero.
    end = std::max(end, begin + 1);
    double sum = 0.0, low = 0.0, mid = 0.0, high = 0.0;
    uint16_t peak = 0;
    for (size_t i = begin; i < end; ++i) {
        const Entry& e = entries[i];
        peak = std::max(peak, e.peak);
        sum += double(e.rms) * e.rms;
        low += double(e.low) * e.low;
        mid += double(e.mid) * e.mid;
        high += double(e.high) * e.high;
    }
    const double n = double(end - begin) * 65535.0 * 65535.0;
    span.peak = Value(peak);
    span.rms = static_cast<float>(std::sqrt(sum / n));
    span.low = static_cast<float>(std::sqrt(low / n));
    span.mid = static_cast<float>(std::sqrt(mid / n));
    span.high = static_cast<float>(std::sqrt(high / n));
    return span;
}
