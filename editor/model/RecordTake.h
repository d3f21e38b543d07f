#pragma once
// A take of record mode: the value a maker plays on one float property
// while the music runs, sampled once on every row of the key grid the
// music passes, and written back as few keys with linear eases (see
// KeyThinning.h) replacing the property's keys over the span played.
#include <cstdint>
#include <vector>

#include "EditorDocument.h"
#include "KeyThinning.h"

class RecordTake {
public:
    // Rows beyond this many are not kept (an hour at 32 rows per beat and
    // 200 BPM is 384 000).
    static constexpr size_t kMaxSamples = 1000000;

    RecordTake(ObjectRef obj, int prop, int rowsPerBeat);

    // The music was heard at beat with the value held: one sample on each
    // row from the one after the last sampled up to the row holding beat
    // (only that row the first time). False, sampling nothing, when beat
    // lies on or before a row already sampled's predecessor: the music went
    // back (a loop's wrap, a seek), which ends the take.
    bool Pass(double beat, float value);
    // Rows keyed during the take for the preview (at the clock's beat)
    // are replaced with the take: the span covers them too.
    void NoteWritten(int64_t ticks);

    ObjectRef Object() const { return m_obj; }
    int Property() const { return m_prop; }
    const std::vector<CurveSample>& Samples() const { return m_samples; }
    bool Empty() const { return m_samples.empty(); }
    // The rows the take replaces, in ticks: from the first sample (or key
    // written) to the last.
    int64_t FirstTicks() const { return m_first; }
    int64_t LastTicks() const { return m_last; }

private:
    void Extend(int64_t ticks);

    ObjectRef m_obj;
    int m_prop;
    int m_rowsPerBeat;
    std::vector<CurveSample> m_samples;
    int64_t m_lastRow = 0;
    int64_t m_first = 0, m_last = 0;
    bool m_any = false;
};

// The tolerance keys may stray from a take: 0.5 % of the property's
// range (the slider's, else the take's own; 1 % of 1 for a flat one).
float TakeTolerance(const PropInfo& info, const std::vector<CurveSample>& samples);

// Writes the take into the document as one step: its keys (the samples
// kept by ThinSamples within tolerance, each eased linearly) replace the
// property's keys over the take's span; the property becomes animated.
// False, changing nothing, for an empty take or a property that takes no
// float keys.
bool ApplyTake(EditorDocument& doc, const RecordTake& take, float tolerance);
