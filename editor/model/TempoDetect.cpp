#include "TempoDetect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/AudioDecode.h"

namespace {

const int kHop = 128; // frames per envelope step: 2.9 ms, under the offset's tolerance
const double kStepSeconds = double(kHop) / OMZ_AudioPcm::kRate;
const double kMinBpm = 60.0, kMaxBpm = 200.0;
// The autocorrelation favours periods around this tempo (an octave either
// way weighs 0.6): it finds the family of octaves; ChooseOctave picks one.
const double kLikelyBpm = 130.0;
// The weight of an octave outside the usual range against the one inside:
// the onsets must speak for it by a third more.
const double kUnusualWeight = 0.75;
// Onsets halfway between grid points are looked for this many steps either
// side of the exact half (4.4 ms): the grid's period is known to a hundredth
// of a step, but a hit is not always quantised.
const double kHalfSearch = 1.5;
// Onsets between beats at a tenth of the beats' strength are ornaments; at
// 0.4 (about what a snare makes against a kick) they are beats.
const double kOrnament = 0.1;
const double kBeat = 0.4;

// The onset strength every kHop frames: the summed rise of the log energy of
// a low (under ~150 Hz), a middle and a high (over ~3 kHz) band, timed at
// the middle of its step.
std::vector<float> OnsetEnvelope(const OMZ_AudioPcm& pcm)
{
    const int64_t steps = pcm.Frames() / kHop;
    std::vector<float> envelope(static_cast<size_t>(std::max<int64_t>(steps, 0)), 0.0f);
    const double low = 1.0 - std::exp(-2.0 * M_PI * 150.0 / OMZ_AudioPcm::kRate);
    const double high = 1.0 - std::exp(-2.0 * M_PI * 3000.0 / OMZ_AudioPcm::kRate);
    double lowState = 0.0, highState = 0.0;
    double previous[3] = {0.0, 0.0, 0.0};
    const int16_t* s = pcm.samples.data();
    for (int64_t step = 0; step < steps; ++step) {
        double energy[3] = {0.0, 0.0, 0.0};
        for (int i = 0; i < kHop; ++i, s += 2) {
            const double x = (double(s[0]) + double(s[1])) * (0.5 / 32768.0);
            lowState += low * (x - lowState);
            highState += high * (x - highState);
            const double bands[3] = {lowState, highState - lowState, x - highState};
            for (int b = 0; b < 3; ++b)
                energy[b] += bands[b] * bands[b];
        }
        double rise = 0.0;
        for (int b = 0; b < 3; ++b) {
            const double level = std::log(1.0 + 1e4 * energy[b] / kHop);
            rise += std::max(0.0, level - previous[b]);
            previous[b] = level;
        }
        envelope[static_cast<size_t>(step)] = static_cast<float>(rise);
    }
    return envelope;
}

// The envelope at a fractional step, linearly between steps; 0 outside.
double At(const std::vector<float>& e, double step)
{
    if (step < 0.0)
        return 0.0;
    const size_t i = static_cast<size_t>(step);
    if (i + 1 >= e.size())
        return 0.0;
    const double f = step - double(i);
    return e[i] * (1.0 - f) + e[i + 1] * f;
}

// Mean envelope on a grid of beats: period and phase in steps.
double GridScore(const std::vector<float>& e, double period, double phase)
{
    double sum = 0.0;
    int count = 0;
    for (double t = phase; t + 1.0 < double(e.size()); t += period, ++count)
        sum += At(e, t);
    return count ? sum / count : 0.0;
}

// The onsets halfway between the points of a grid against those on them,
// both above the floor (the envelope's mean): 0 when nothing stands out
// between the points, 1 when the half points are as strong.
double Between(const std::vector<float>& e, double period, double phase, double floor)
{
    const double on = GridScore(e, period, phase) - floor;
    double half = 0.0;
    for (double d = -kHalfSearch; d <= kHalfSearch; d += 0.25)
        half = std::max(half, GridScore(e, period, phase + 0.5 * period + d) - floor);
    return on > 0.0 ? std::clamp(half / on, 0.0, 1.0) : 0.0;
}

bool Usual(double bpm) { return bpm >= kUsualMinBpm && bpm < kUsualMaxBpm; }

} // namespace

OctaveChoice ChooseOctave(double slowBpm, double between, double beyond)
{
    // How much the onsets between the slow beats, and those on its odd
    // 32nds, speak for the double: nothing up to kOrnament of the beats'
    // strength (ornaments, quiet hats), fully from kBeat.
    auto evidence = [](double ratio) { return std::clamp((ratio - kOrnament) / (kBeat - kOrnament), 0.0, 1.0); };
    // The slow tempo holds while neither speaks for the double; the octave
    // outside the usual range weighs less.
    const double slowHolds = (1.0 - evidence(between)) * (1.0 - evidence(beyond));
    const double fast = (1.0 - slowHolds) * (Usual(2.0 * slowBpm) ? 1.0 : kUnusualWeight);
    const double slow = slowHolds * (Usual(slowBpm) ? 1.0 : kUnusualWeight);
    OctaveChoice choice;
    choice.faster = fast > slow || (fast == slow && Usual(2.0 * slowBpm));
    const double chosen = std::max(fast, slow), other = std::min(fast, slow);
    choice.confidence = chosen > 0.0 ? 1.0 - other / chosen : 0.0;
    return choice;
}

bool DetectTempo(const OMZ_AudioPcm& pcm, TempoEstimate& estimate)
{
    estimate = TempoEstimate();
    if (pcm.Frames() < 4 * OMZ_AudioPcm::kRate)
        return false;
    std::vector<float> e = OnsetEnvelope(pcm);
    const size_t n = e.size();
    double mean = 0.0;
    for (float v : e)
        mean += v;
    mean /= double(n);
    std::vector<double> centred(n);
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        centred[i] = e[i] - mean;
        energy += centred[i] * centred[i];
    }
    if (!(energy > 0.0))
        return false;

    // The autocorrelation over the beat periods of the tempo range, weighted
    // toward the likely tempi; the best lag is refined by a parabola.
    const int shortest = static_cast<int>(std::floor(60.0 / kMaxBpm / kStepSeconds));
    const int longest = static_cast<int>(std::ceil(60.0 / kMinBpm / kStepSeconds));
    std::vector<double> ac(static_cast<size_t>(longest + 2), 0.0);
    for (int lag = shortest - 1; lag <= longest + 1 && size_t(lag) < n; ++lag) {
        double sum = 0.0;
        for (size_t i = static_cast<size_t>(lag); i < n; ++i)
            sum += centred[i] * centred[i - static_cast<size_t>(lag)];
        ac[static_cast<size_t>(lag)] = sum / energy;
    }
    int best = -1;
    double bestScore = -1e300;
    for (int lag = shortest; lag <= longest; ++lag) {
        const double a = ac[static_cast<size_t>(lag)];
        if (!(a >= ac[static_cast<size_t>(lag - 1)] && a >= ac[static_cast<size_t>(lag + 1)]))
            continue;
        const double octaves = std::log2(60.0 / (lag * kStepSeconds) / kLikelyBpm);
        const double score = a * std::exp(-0.5 * octaves * octaves);
        if (score > bestScore)
            bestScore = score, best = lag;
    }
    if (best < 0)
        return false;
    // Period and phase together: the grid of beats whose envelope sum is
    // largest, periods within a step of the lag, phases a quarter of a step
    // apart.
    double period = best, phase = 0.0, score = -1.0, phaseMean = 0.0;
    for (double p = best - 1.0; p <= best + 1.0; p += 0.01) {
        double sum = 0.0;
        int count = 0;
        double bestHere = -1.0, phaseHere = 0.0;
        for (double f = 0.0; f < p; f += 0.25, ++count) {
            const double s = GridScore(e, p, f);
            sum += s;
            if (s > bestHere)
                bestHere = s, phaseHere = f;
        }
        if (bestHere > score)
            score = bestHere, period = p, phase = phaseHere, phaseMean = sum / count;
    }
    // The octave: the tempo found and its half (its double when the half
    // is under 60 BPM); when both lie within 60 to 200 BPM, ChooseOctave
    // decides, else the range does. The slower one's beats are every other
    // point of the faster grid: the stronger of its two halves.
    const double bpm = 60.0 / (period * kStepSeconds);
    double slowPeriod = period, slowPhase = phase;
    if (bpm / 2.0 >= kMinBpm) {
        slowPeriod = 2.0 * period;
        if (GridScore(e, slowPeriod, phase + period) > GridScore(e, slowPeriod, phase))
            slowPhase = phase + period;
    }
    const double slowBpm = 60.0 / (slowPeriod * kStepSeconds);
    OctaveChoice octave;
    octave.faster = slowPeriod != period;
    octave.confidence = 1.0; // one member in the range: the range decides
    if (2.0 * slowBpm <= kMaxBpm) {
        const double between = Between(e, slowPeriod, slowPhase, mean);
        const double beyond = Between(e, slowPeriod / 4.0, slowPhase, mean); // 16ths, and 32nds between
        octave = ChooseOctave(slowBpm, between, beyond);
    }
    if (octave.faster) {
        period = slowPeriod / 2.0;
        phase = std::fmod(slowPhase, period);
    } else {
        period = slowPeriod;
        phase = slowPhase;
    }
    // The grid at the chosen period against the same grid at other phases.
    score = GridScore(e, period, phase);
    double sum = 0.0;
    int count = 0;
    for (double f = 0.0; f < period; f += 0.25, ++count)
        sum += GridScore(e, period, f);
    phaseMean = count ? sum / count : 0.0;

    // The first beat: the first of the grid with a clear onset (music with
    // a lead-in of silence or a quiet intro starts later).
    double first = phase;
    const double threshold = 0.3 * score;
    while (first + period < double(n) && At(e, first) < threshold)
        first += period;
    // Steps are timed at their middle... an onset appears in the step that
    // holds it, so its time is the step's start plus half a step.
    estimate.bpm = 60.0 / (period * kStepSeconds);
    estimate.offset = (first + 0.5) * kStepSeconds;
    // How far the best grid stands out of the grids at other phases, and
    // how far its octave beats the other: a clean pulse counted at the
    // wrong speed is no sure result.
    estimate.gridConfidence = std::clamp(score > 0.0 ? 1.0 - phaseMean / score : 0.0, 0.0, 1.0);
    estimate.octaveConfidence = std::clamp(octave.confidence, 0.0, 1.0);
    estimate.confidence = std::min(estimate.gridConfidence, estimate.octaveConfidence);
    return true;
}

bool DetectTempoFile(const std::string& path, TempoEstimate& estimate, std::string& error)
{
    OMZ_AudioPcm pcm;
    if (!OMZ_AudioDecodeFile(path, pcm, error))
        return false;
    if (!DetectTempo(pcm, estimate)) {
        error = "no steady beat found (the music is silent or shorter than four seconds)";
        return false;
    }
    return true;
}
