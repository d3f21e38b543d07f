#pragma once
// Tap tempo: the user taps on the beat; the tempo is the median of the
// intervals between the last taps, so that one late or early tap does not
// move it. A pause of more than two seconds starts a new count.
#include <vector>

class TapTempo {
public:
    static constexpr int kMinTaps = 4;       // taps before a tempo is given
    static constexpr int kKeptTaps = 8;      // taps the median looks at
    static constexpr double kPauseSeconds = 2.0;

    // A tap at seconds (any steady clock, increasing). True, with the tempo
    // in beats per minute, once enough taps have come in this count.
    bool Tap(double seconds, double& bpm);
    // Taps in the current count.
    int Count() const { return static_cast<int>(m_taps.size()); }
    void Reset() { m_taps.clear(); }

private:
    std::vector<double> m_taps;
};
