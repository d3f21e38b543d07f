// Keys from the music on a float property: following a band (one key a row,
// thinned) and hits to keys and markers. The keys written give back the
// followed curve within the tolerance at every row, as shown and as saved
// and read back; undo gives back the text byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "EditorDocument.h"
#include "FollowMusic.h"
#include "HitKeys.h"
#include "anim/OmzPropId.h"
#include "platform/AudioOutput.h"
#include "support/EditorProps.h"
#include "support/TestFiles.h"

namespace {

// Synthesises a track in memory and turns it into key writes on a black layer's level property,
// then samples the document to compare. One path runs from envelope to a sample per row to thinned
// keys; the other snaps hits to rows, then expands them into keys or markers. Both key paths end
// in ReplaceFloatKeys, which swaps the keys of a tick span as a single undo step. The comma
// expression below disables the audio device during static initialisation, before a test body
// runs.
const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);
constexpr double kPi = 3.14159265358979323846;

// Twenty seconds of a kick every half second (a falling low tone) over a
// slow swell of a higher tone.
MusicOverview KickTrack()
{
    // The 20 seconds end exactly at beat 40 when a beat lasts half a second, which is where the
    // followed span stops.
    const int frames = 44100 * 20;
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        // Time since the last kick: it restarts at 0 each half second, so the decay below falls to
        // exp(-4), about 0.018, before the next kick.
        const double k = std::fmod(t, 0.5);
        const double kick = 0.7 * std::sin(2 * kPi * 55.0 * k) * std::exp(-k * 8.0);
        const double swell = 0.2 * (0.5 - 0.5 * std::cos(2 * kPi * t / 10.0)) * std::sin(2 * kPi * 880.0 * t);
        // The two amplitudes add up to at most 0.7 + 0.2 = 0.9, so the scaled sum fits 16 bits
        // without clipping.
        const auto s = static_cast<int16_t>(std::lround((kick + swell) * 32767.0));
        // Interleaved stereo with the same sample left and right, hence two values for each frame.
        pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] = s;
    }
    MusicOverview overview;
    overview.Add(pcm.data(), frames);
    overview.Finish();
    return overview;
}

// A document with one black layer, its level property located, and two keys that a write to the
// span between them must leave alone.
struct Fixture {
    EditorDocument doc;
    ObjectRef fade;
    int level = -1;
    Fixture(int rowsPerBeat)
    {
        fade = doc.Add("AddLayerBlack");
        level = omztest::PropIndex(doc, fade, PROP_BLACK_LEVEL);
        EXPECT_TRUE(doc.SetRowsPerBeat(rowsPerBeat));
        // A key before and after the span, which stay.
        doc.SetBeat(0.0f);
        // SetFloat keys at the document's current beat, so SetBeat has to come before each write.
        EXPECT_TRUE(doc.SetFloat(fade, level, 10.0f));
        doc.SetBeat(60.0f);
        EXPECT_TRUE(doc.SetFloat(fade, level, 20.0f));
    }
};

// Samples the property at the beats the samples carry, in the same order, so that index i in the
// result and in samples means the same row.
std::vector<double> Curve(EditorDocument& doc, ObjectRef ref, int prop, const std::vector<CurveSample>& samples)
{
    std::vector<float> beats;
    for (const CurveSample& s : samples)
        beats.push_back(static_cast<float>(s.beat));
    std::vector<double> values;
    EXPECT_TRUE(doc.SampleCurve(ref, prop, beats, values));
    return values;
}

} // namespace

// Carries five mixes of grid, band and tolerance through the whole path, and compares at the
// sampled rows, not between them.
TEST(FollowMusic, ThinnedKeysGiveBackTheFollowedCurveAtEveryRow)
{
    const MusicOverview overview = KickTrack();
    const MusicBeats beats{0.0, 0.5}; // 120 BPM: a kick on every beat
    struct Case {
        int rowsPerBeat;
        HitBand band;
        double attack, release;
        float tolerance; // < 0: the default
    } cases[] = {
        {4, HitBand::Low, 0.005, 0.15, -1.0f}, {3, HitBand::Low, 0.0, 0.3, -1.0f},
        {8, HitBand::Whole, 0.01, 0.1, 0.0f},  {24, HitBand::Mid, 0.05, 0.5, -1.0f},
        {1, HitBand::Low, 0.005, 0.15, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rowsPerBeat << " rows a beat, band " << HitBandName(c.band));
        Fixture f(c.rowsPerBeat);
        FollowOptions options;
        options.band = c.band;
        options.attackSeconds = c.attack;
        options.releaseSeconds = c.release;
        options.quietValue = 0.0f;
        options.loudValue = 255.0f;
        // The default is derived from the options, so they must be filled in first. A tolerance of
        // 0 demands an exact match at the rows.
        const float tolerance = c.tolerance < 0.0f ? DefaultFollowTolerance(options) : c.tolerance;
        const int64_t first = BeatTicks(8), last = BeatTicks(40);
        const std::vector<CurveSample> samples =
            FollowSamples(FollowEnvelope(overview, c.band, c.attack, c.release), beats, first, last,
                          f.doc.RowStep(), options);
        // Both ends of the 32 beats are sampled, hence the extra one: 4 rows a beat give 129
        // samples, 24 give 769.
        ASSERT_EQ(samples.size(), size_t(32 * c.rowsPerBeat + 1));
        const std::vector<FloatKeyWrite> keys = ThinnedKeys(samples, tolerance);
        ASSERT_GE(keys.size(), 2u);
        // With a kick every beat, a few rows a beat all differ from a
        // straight line; finer grids thin well.
        EXPECT_LE(keys.size(), samples.size());
        // The case with 8 rows has tolerance 0 and skips this; the one with 24 must come out under
        // 384 keys.
        if (tolerance > 0.0f && c.rowsPerBeat >= 8) {
            EXPECT_LT(keys.size(), samples.size() / 2);
        }
        std::printf("[ follow   ] %d rows a beat: %zu rows, %zu keys\n", c.rowsPerBeat, samples.size(), keys.size());
        const std::string before = f.doc.Text();
        ASSERT_TRUE(f.doc.ReplaceFloatKeys(f.fade, f.level, first, last, keys));
        // The two extra keys are the fixture's at beats 0 and 60, outside the replaced span.
        EXPECT_EQ(f.doc.Keys(f.fade, f.level).size(), keys.size() + 2);

        // As shown, and as the saved text gives it back.
        const std::vector<double> shown = Curve(f.doc, f.fade, f.level, samples);
        const std::string path = omztest::ScratchPath("follow.xml");
        std::string error;
        ASSERT_TRUE(f.doc.SaveAs(path, error)) << error;
        EditorDocument reread;
        ASSERT_TRUE(reread.Open(path, error)) << error;
        // The layer reference and property index from the first document are used again here,
        // which relies on the reread file having the same layer order.
        const std::vector<double> saved = Curve(reread, f.fade, f.level, samples);
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_LE(std::fabs(shown[i] - samples[i].value), tolerance) << "row " << i;
            // Exact equality, not a tolerance: saving must not change a value even by rounding.
            ASSERT_EQ(saved[i], shown[i]) << "row " << i;
        }
        ASSERT_TRUE(f.doc.Undo());
        EXPECT_EQ(f.doc.Text(), before);
    }
}

// With no attack time the level must pass 0.5 within 20 ms of a kick, and be lower 450 ms after it
// than at 100 ms.
TEST(FollowMusic, TheEnvelopeRisesOnEachKickAndFallsWithTheRelease)
{
    const MusicOverview overview = KickTrack();
    const std::vector<float> envelope = FollowEnvelope(overview, HitBand::Low, 0.0, 0.2);
    ASSERT_FALSE(envelope.empty());
    const double block = MusicOverview::kBlockFrames / 44100.0;
    // Truncates to the block holding the given time, as the envelope has one value per block.
    auto at = [&](double seconds) { return envelope[size_t(seconds / block)]; };
    for (int kick = 1; kick < 38; ++kick) {
        const double t = kick * 0.5;
        EXPECT_GT(at(t + 0.02), 0.5f) << t;
        EXPECT_LT(at(t + 0.45), at(t + 0.1)) << t;
    }
    for (float v : envelope)
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
    // A band that is silent stays at 0.
    for (float v : FollowEnvelope(overview, HitBand::High, 0.0, 0.2))
        ASSERT_LT(v, 0.05f);
}

// Beat b lies at 0.1 + b * 0.5 seconds. A row is a quarter beat, so 10.1 rounds down to 10 while
// 10.2 is nearer 10.25.
TEST(HitsToKeys, AKeyOnEachHitsRowThenRestAfterTheRows)
{
    Fixture f(4);
    const MusicBeats beats{0.1, 0.5};
    // Hits at beats 8.02 (row 8), 10.1 (10), 10.2 (10.25: the next row), 11,
    // and one out of the span.
    const std::vector<Hit> hits = {{0.1 + 8.02 * 0.5, 1.0f},
                                   {0.1 + 10.1 * 0.5, 0.5f},
                                   {0.1 + 10.2 * 0.5, 0.25f},
                                   {0.1 + 11.0 * 0.5, 0.0f},
                                   {0.1 + 50.0 * 0.5, 1.0f}};
    const int64_t first = BeatTicks(4), last = BeatTicks(20);
    const std::vector<HitRow> rows = HitRows(hits, beats, first, last, f.doc.RowStep());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].ticks, BeatTicks(8));
    EXPECT_EQ(rows[1].ticks, BeatTicks(10));
    // One row on this grid is 96 / 4 = 24 ticks.
    EXPECT_EQ(rows[2].ticks, BeatTicks(10) + 24);
    HitKeyOptions options;
    // Strength runs linearly from weak to strong: 0.5 gives 150, 0.25 gives 125 and 0 gives 100.
    options.weakValue = 100.0f;
    options.strongValue = 200.0f;
    options.rest = 5.0f;
    options.restRows = 3;
    const std::string before = f.doc.Text();
    ASSERT_TRUE(f.doc.ReplaceFloatKeys(f.fade, f.level, first, last,
                                        HitKeys(rows, first, last, f.doc.RowStep(), options)));
    // From 200 the fall to 5 takes three rows, 65 a row, so 8.25 holds 135. The hit at 10.25 would
    // reach rest on row 11, where the next hit sits, so it rests a row earlier: 125, 65, 5.
    const struct {
        float beat;
        double value;
    } expected[] = {
        {4.0f, 5.0},   {7.75f, 5.0},  {8.0f, 200.0},   {8.25f, 200.0 - 195.0 / 3}, {8.75f, 5.0},
        {9.75f, 5.0},  {10.0f, 150.0}, {10.25f, 125.0}, {10.5f, 65.0},             {10.75f, 5.0},
        {11.0f, 100.0}, {11.75f, 5.0}, {19.0f, 5.0},
    };
    std::vector<float> at;
    for (const auto& e : expected)
        at.push_back(e.beat);
    std::vector<double> values;
    ASSERT_TRUE(f.doc.SampleCurve(f.fade, f.level, at, values));
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_NEAR(values[i], expected[i].value, 1e-4) << "beat " << at[i];
    // One step.
    ASSERT_TRUE(f.doc.Undo());
    EXPECT_EQ(f.doc.Text(), before);
}

// The return value counts markers really added. A repeat is recognised by row and name together,
// so the same row under another name counts as new.
TEST(HitsToKeys, MarkersAtTheHitsRowsInOneStep)
{
    Fixture f(2);
    const std::string before = f.doc.Text();
    const std::vector<HitRow> rows = {{BeatTicks(3), 1.0f}, {BeatTicks(4) + 48, 0.5f}};
    EXPECT_EQ(AddHitMarkers(f.doc, rows, "low"), 2);
    ASSERT_EQ(f.doc.Markers().size(), 2u);
    // Marked again: nothing twice, and no step; another band's name is added.
    const std::string marked = f.doc.Text();
    EXPECT_EQ(AddHitMarkers(f.doc, rows, "low"), 0);
    EXPECT_EQ(f.doc.Text(), marked);
    EXPECT_EQ(AddHitMarkers(f.doc, {rows[0]}, "high"), 1);
    ASSERT_TRUE(f.doc.Undo());
    EXPECT_EQ(f.doc.Text(), marked);
    // One undo takes away both markers of the first call.
    ASSERT_TRUE(f.doc.Undo());
    EXPECT_TRUE(f.doc.Markers().empty());
    EXPECT_EQ(f.doc.Text(), before);
}

// Refused in turn: a span that ends before it starts, a key at tick 200 outside 0 to 96, an
// unknown property index, and the music's property 0. The text must stay untouched.
TEST(HitsToKeys, RefusedWrites)
{
    Fixture f(4);
    const std::string before = f.doc.Text();
    EXPECT_FALSE(f.doc.ReplaceFloatKeys(f.fade, f.level, 100, 50, {}));
    EXPECT_FALSE(f.doc.ReplaceFloatKeys(f.fade, f.level, 0, 96, {{200, 1.0f, OMZ_KeyEase::Linear}}));
    EXPECT_FALSE(f.doc.ReplaceFloatKeys(f.fade, 999, 0, 96, {}));
    EXPECT_FALSE(f.doc.ReplaceFloatKeys(ObjectRef::Music(), 0, 0, 96, {}));
    EXPECT_EQ(f.doc.Text(), before);
    // A reversed span yields no keys at all, not even a rest key.
    EXPECT_TRUE(HitKeys({}, 10, 5, 24, HitKeyOptions()).empty());
    // A beat length of zero gives no way to turn seconds into beats, so the hit produces no row.
    EXPECT_TRUE(HitRows({{1.0, 1.0f}}, MusicBeats{0.0, 0.0}, 0, 960, 24).empty());
}
