// Writes the bundled demo's music: a short original piece synthesised here,
// 34 bars of 4/4 at 138 BPM (59.1 seconds, 136 beats), stereo Ogg Vorbis.
//
//   make_music [output]   (default: data/demo/music.ogg)
//
// Form: bars 1-4 intro (kick and pad), bars 5-16 full (bass, arpeggio, snare,
// hats), bars 17-20 a breakdown (kick and pad again), bars 21-28 full,
// bars 29-34 outro fading out. Chords A minor, F, C, G, one per bar.
// Everything is deterministic, so running it again gives the same file.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kBpm = 138.0;
constexpr int kBars = 34;
constexpr int kOutroBar = 28;
constexpr double kBeat = 60.0 / kBpm;
constexpr int kFrames = static_cast<int>(kBars * 4 * kBeat * kRate);
constexpr double kTwoPi = 6.283185307179586;

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Chord roots (MIDI) and the triads of each bar, cycling A minor, F, C, G.
const int kRoots[4] = {57, 53, 48, 55};
const int kTriads[4][3] = {{69, 72, 76}, {65, 69, 72}, {64, 67, 72}, {67, 71, 74}};

struct Mix {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);

    // Adds a mono signal at a position in seconds, panned (-1 left .. 1 right).
    template <class Voice> void Add(double start, double length, double pan, Voice voice)
    {
        const int first = static_cast<int>(start * kRate);
        const int count = static_cast<int>(length * kRate);
        const float gainLeft = static_cast<float>(std::sqrt(0.5 * (1.0 - pan)));
        const float gainRight = static_cast<float>(std::sqrt(0.5 * (1.0 + pan)));
        for (int i = 0; i < count && first + i < kFrames; ++i) {
            const float s = static_cast<float>(voice(static_cast<double>(i) / kRate));
            left[first + i] += s * gainLeft;
            right[first + i] += s * gainRight;
        }
    }
};

// Noise from a fixed linear congruential sequence.
struct Noise {
    uint32_t state = 0x1234567u;
    double operator()()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / double(1 << 23) - 1.0;
    }
};

double Kick(double t)
{
    // Pitch falls from 120 Hz towards 45 Hz; the phase is the integral.
    const double phase = kTwoPi * (45.0 * t + 75.0 * (1.0 - std::exp(-t * 30.0)) / 30.0);
    return 0.8 * std::sin(phase) * std::exp(-t * 9.0);
}

// A soft saw: a few harmonics, brighter at the attack.
double Saw(double hz, double t, int harmonics)
{
    double s = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        s += std::sin(kTwoPi * hz * h * t) / h;
    return s * 0.6;
}

void Compose(Mix& mix)
{
    Noise noise;
    for (int bar = 0; bar < kBars; ++bar) {
        const int chord = bar % 4;
        const double barStart = bar * 4 * kBeat;
        const bool breakdown = bar >= 16 && bar < 20;
        const bool full = bar >= 4 && bar < kOutroBar && !breakdown;
        const bool outro = bar >= kOutroBar;

        // Pad: the triad, slow attack, slightly detuned between the sides.
        for (int n = 0; n < 3; ++n) {
            const double hz = NoteHz(kTriads[chord][n]);
            const double pan = (n - 1) * 0.6;
            mix.Add(barStart, 4 * kBeat, pan, [hz](double t) {
                const double env = std::min(1.0, t / 0.6) * std::min(1.0, (4 * kBeat - t) / 0.3);
                return 0.05 * env * (std::sin(kTwoPi * hz * t) + 0.5 * std::sin(kTwoPi * hz * 1.003 * t));
            });
        }
        for (int beat = 0; beat < 4; ++beat) {
            const double at = barStart + beat * kBeat;
            mix.Add(at, 0.45, 0.0, Kick);
            if (!full && !outro)
                continue;
            // Hats on the off-beats.
            std::vector<double> hat(static_cast<size_t>(0.06 * kRate));
            for (double& h : hat)
                h = noise();
            mix.Add(at + kBeat / 2, 0.06, 0.3, [hat](double t) {
                const size_t i = std::min(hat.size() - 1, static_cast<size_t>(t * kRate));
                return 0.12 * hat[i] * std::exp(-t * 60.0);
            });
            // Snare on beats 2 and 4.
            if (beat % 2 == 1) {
                std::vector<double> snare(static_cast<size_t>(0.2 * kRate));
                for (double& s : snare)
                    s = noise();
                mix.Add(at, 0.2, -0.1, [snare](double t) {
                    const size_t i = std::min(snare.size() - 1, static_cast<size_t>(t * kRate));
                    return (0.25 * snare[i] + 0.2 * std::sin(kTwoPi * 190.0 * t)) * std::exp(-t * 18.0);
                });
            }
        }
        if (!full && !outro)
            continue;
        // Bass: eighth notes on the root, an octave jump on the last two.
        for (int e = 0; e < 8; ++e) {
            const double hz = NoteHz(kRoots[chord] - 12 + (e >= 6 ? 12 : 0));
            mix.Add(barStart + e * kBeat / 2, kBeat / 2, 0.0, [hz](double t) {
                return 0.22 * Saw(hz, t, 6) * std::exp(-t * 5.0) * std::min(1.0, t / 0.005);
            });
        }
        // Arpeggio in sixteenths, up and down the triad an octave higher.
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int s = 0; s < 16; ++s) {
            const double hz = NoteHz(kTriads[chord][pattern[s % 8]] + 12);
            const double pan = (s % 2 == 0) ? -0.4 : 0.4;
            mix.Add(barStart + s * kBeat / 4, kBeat / 4, pan, [hz](double t) {
                const double square = std::sin(kTwoPi * hz * t) + std::sin(kTwoPi * hz * 3 * t) / 3.0;
                return 0.06 * square * std::exp(-t * 14.0);
            });
        }
    }
    // Fade out over the outro and soft-limit the sum.
    const int fadeStart = static_cast<int>(kOutroBar * 4 * kBeat * kRate);
    for (int i = 0; i < kFrames; ++i) {
        const double fade = i < fadeStart ? 1.0 : 1.0 - double(i - fadeStart) / (kFrames - fadeStart);
        mix.left[i] = static_cast<float>(std::tanh(mix.left[i] * fade));
        mix.right[i] = static_cast<float>(std::tanh(mix.right[i] * fade));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "data/demo/music.ogg";
    std::error_code failure;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, failure);

    Mix mix;
    Compose(mix);

    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_music: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return 1;
    }
    double quality = 0.2; // 0 smallest .. 1 best; keeps the file well under 1 MB
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    std::vector<float> frames(static_cast<size_t>(kFrames) * 2);
    for (int i = 0; i < kFrames; ++i) {
        frames[2 * i] = mix.left[i];
        frames[2 * i + 1] = mix.right[i];
    }
    // In blocks: the Vorbis encoder crashes on one very large write.
    sf_count_t written = 0;
    for (int at = 0; at < kFrames; at += 4096) {
        const sf_count_t block = std::min(4096, kFrames - at);
        written += sf_writef_float(file, frames.data() + size_t(at) * 2, block);
    }
    sf_close(file);
    if (written != kFrames) {
        std::fprintf(stderr, "make_music: short write to %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %d frames, %.1f s at %.0f BPM (%d beats)\n", path.c_str(), kFrames,
                double(kFrames) / kRate, kBpm, kBars * 4);
    return 0;
}
