/*
 * Turns decoded float audio into 16-bit samples, stereo pairs and frames at the output rate. Open
 * must succeed before Frame is used, because it fills the coefficient table that Frame blends
 * from. For output frame k the caller gathers kTaps stereo source frames starting at
 * FirstSource(k) and hands them over as the window. Frame changes no state, so output frames can
 * be made in any order.
 */
#include "platform/AudioConvert.h"

#include "foundation/OmzMath.h"

#include <algorithm>
#include <cmath>

int16_t OMZ_AudioToSample(float value)
{
    if (std::isnan(value))
        return 0;
    // Limits are tested while the value is still a float, since casting one outside the int16_t
    // range is undefined: 1.0 scales to 32768 and clips to 32767.
    const float scaled = std::nearbyint(value * 32768.0f);
    if (scaled <= -32768.0f)
        return -32768;
    if (scaled >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(scaled);
}

void OMZ_AudioToStereo(const float* in, int channels, int frames, float* out)
{
    for (int i = 0; i < frames; ++i) {
        const float* frame = in + static_cast<size_t>(i) * channels;
        out[2 * i] = frame[0];
        out[2 * i + 1] = channels > 1 ? frame[1] : frame[0];
    }
}

namespace {

// Zeroth-order modified Bessel function, for the Kaiser window.
double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        // Each term is the previous one times (x / 2k) squared: x = 2 gives 1 + 1 + 0.25 and so
        // on.
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

constexpr double kPi = 3.14159265358979323846;
// About 80 dB of stop band.
constexpr double kKaiserBeta = 8.0;

} // namespace

bool OMZ_AudioResampler::Open(int sourceRate, std::string& error)
{
    if (sourceRate < 1000 || sourceRate > 768000) {
        error = "unsupported sample rate " + std::to_string(sourceRate);
        return false;
    }
    m_rate = sourceRate;
    // Cut-off in cycles per source frame: below the lower of the two Nyquist
    // frequencies, with room for the transition band.
    const double cutoff = 0.42 * std::min(1.0, double(OMZ_AudioPcm::kRate) / sourceRate);
    const int half = kTaps / 2;
    const double norm = BesselI0(kKaiserBeta);
    // The extra row, for a fraction of exactly 1, gives Frame a following row to blend with even
    // at phase 511.
    m_table.assign(static_cast<size_t>(kPhases + 1) * kTaps, 0.0f);
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = double(p) / kPhases;
        double coefficients[kTaps];
        double sum = 0.0;
        for (int j = 0; j < kTaps; ++j) {
            // Distance of source frame FirstSource(k) + j from the output time.
            const double d = (j - half + 1) - frac;
            const double x = 2.0 * cutoff * d;
            const double sinc = x == 0.0 ? 1.0 : OMZ_Sin(kPi * x) / (kPi * x);
            const double w = d / half;
            // With half = 16, d runs from -15 to 16 at fraction 0 and from -16 to 15 at fraction
            // 1; the test zeroes those ends and keeps the square root's argument from going
            // negative.
            const double window = std::fabs(w) >= 1.0 ? 0.0 : BesselI0(kKaiserBeta * std::sqrt(1.0 - w * w)) / norm;
            coefficients[j] = sinc * window;
            sum += coefficients[j];
        }
        // Unit gain at DC for every phase.
        for (int j = 0; j < kTaps; ++j)
            m_table[static_cast<size_t>(p) * kTaps + j] = static_cast<float>(coefficients[j] / sum);
    }
    return true;
}

int64_t OMZ_AudioResampler::OutputLength(int64_t sourceFrames) const
{
    if (sourceFrames <= 0 || m_rate <= 0)
        return 0;
    return (sourceFrames * OMZ_AudioPcm::kRate + m_rate / 2) / m_rate;
}

int64_t OMZ_AudioResampler::FirstSource(int64_t k) const
{
    // For k = 0 this gives -15: fifteen frames before the source time, the one at it and sixteen
    // after.
    return k * m_rate / OMZ_AudioPcm::kRate - (kTaps / 2 - 1);
}

void OMZ_AudioResampler::Frame(int64_t k, const float* window, float* out) const
{
    // The fraction of the source time k * rate / kRate, as a table position.
    const double position = double((k * m_rate) % OMZ_AudioPcm::kRate) * kPhases / OMZ_AudioPcm::kRate;
    // For k >= 0 the remainder is below kRate, so phase is at most 511. A position of 100.25 takes
    // row 100 and moves a quarter of the way to row 101.
    const int phase = static_cast<int>(position);
    const float blend = static_cast<float>(position - phase);
    const float* a = m_table.data() + static_cast<size_t>(phase) * kTaps;
    const float* b = a + kTaps;
    float left = 0.0f, right = 0.0f;
    for (int j = 0; j < kTaps; ++j) {
        const float c = a[j] + (b[j] - a[j]) * blend;
        left += c * window[2 * j];
        right += c * window[2 * j + 1];
    }
    out[0] = left;
    out[1] = right;
}
