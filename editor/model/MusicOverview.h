#pragma once
// A summary of a music track for drawing it over the beats at any zoom.
//
// Level 0 holds, per block of 256 frames, the peak and the RMS of the sound
// (left and right mixed) and the RMS of three bands where the drums stand
// out: low under 200 Hz (kick drums), mid 200 to 2000 Hz (snares, voices),
// high over 5 kHz (hats, cymbals). Each further level halves the count: an
// entry sums two of the level below (the peak their maximum, the RMS over
// both). A span of frames is read from the coarsest level with four blocks or
// more in it, so a zoom never goes back to the sound.
//
// Values are fractions of full scale kept in 16 bits: 10 bytes a block, about
// 0.8 MB for a 4-minute track with every level.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a span of the track holds, each 0 to 1 of full scale.
struct MusicSpan {
    float peak = 0.0f;
    float rms = 0.0f;
    float low = 0.0f, mid = 0.0f, high = 0.0f; // RMS of each band
};

class MusicOverview {
public:
    static constexpr int kBlockFrames = 256;
    struct Entry {
        uint16_t peak, rms, low, mid, high;
    };

    // Decodes the file (a sound file or a tracker module, as the music plays
    // it) and summarises it. False with a reason when it cannot be decoded or
    // cancel was set meanwhile (reason "cancelled").
    static bool FromFile(const std::string& path, const std::atomic<bool>& cancel, MusicOverview& out,
                         std::string& error);

    // Adds decoded frames (interleaved 16-bit stereo at 44100 Hz), then
    // Finish makes the coarser levels.
    void Add(const int16_t* stereo, int frames);
    void Finish();

    int64_t Frames() const { return m_frames; }
    int LevelCount() const { return static_cast<int>(m_levels.size()); }
    const std::vector<Entry>& Level(int level) const { return m_levels[static_cast<size_t>(level)]; }
    // The loudest block of each band, for scaling the bands to be seen.
    MusicSpan Loudest() const { return m_loudest; }
    // Each band's usual level and its strongest, over spans of four blocks
    // (23 ms: a block alone is shorter than a period of a low tone, and its
    // RMS swings with the phase): the median of the spans that are not
    // silent, and the loudest span. A bass line that never stops sits at the
    // usual level; its kicks rise to the strongest.
    MusicSpan Usual() const { return m_usual; }
    MusicSpan Strongest() const { return m_strongest; }
    // How brightly a band's value is shown, 0 to 1, scaled to that band's
    // own range (Usual to Strongest): most of the brightness goes to what
    // rises above the usual level, a little shows the level itself. A band
    // that stays under 1% of full scale throughout is not raised (it would
    // show the noise floor).
    static float BandShade(float value, float usual, float strongest);
    // Memory held by the summary.
    size_t Bytes() const;

    // The summary of frames [first, last): at least the block holding first;
    // zero past the end.
    MusicSpan Span(double first, double last) const;

    static float Value(uint16_t v) { return static_cast<float>(v) * (1.0f / 65535.0f); }

private:
    // A second-order section (RBJ cookbook), direct form I.
    struct Biquad {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        static Biquad LowPass(double hz);
        static Biquad HighPass(double hz);
        float Run(float x)
        {
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    void EndBlock();
    void FindBandRanges();

    std::vector<std::vector<Entry>> m_levels;
    int64_t m_frames = 0;
    MusicSpan m_loudest;
    MusicSpan m_usual, m_strongest;
    Biquad m_low[2], m_mid[2], m_high[2];
    // The block being summed.
    int m_blockFill = 0;
    float m_peak = 0.0f;
    double m_sum = 0.0, m_lowSum = 0.0, m_midSum = 0.0, m_highSum = 0.0;
    bool m_bPrimed = false;
};
