/*
 * Turns the hits found in the music into ticks, markers and keys, and fits a thinned curve to a
 * band's loudness. The toolbar call stores the current summary and hits, and the ticks, actions
 * and dialogs work from what it last stored. Both dialogs remember the property they were opened
 * for but take their span anew on each drawn frame, from the selected keys or else the loop. The
 * follow dialog also keeps its proposed keys up to date, which the curve view then draws and Apply
 * writes unchanged.
 */
#include "HitTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <SDL.h>

#include "CountText.h"
#include "EditorContext.h"
#include "HitKeysText.h"
#include "MusicStrip.h"
#include "UiProbe.h"

namespace {

// Indexed by band number, like kBandLabels below, so both must stay in the order of HitBand. The
// labels also serve as the items of the band combos and as part of the probe names and status
// texts.
const ImU32 kBandColours[kHitBandCount] = {IM_COL32(255, 90, 80, 255), IM_COL32(110, 230, 110, 255),
                                           IM_COL32(110, 160, 255, 255), IM_COL32(235, 235, 235, 255)};
const char* const kBandLabels[kHitBandCount] = {"low", "mid", "high", "whole"};
// The ways from a hit back to rest a maker is offered.
const OMZ_KeyEase kFalls[] = {OMZ_KeyEase::Linear, OMZ_KeyEase::Smooth, OMZ_KeyEase::Ramp, OMZ_KeyEase::Step};
// One label for each entry of kFalls, in the same order: m_fallEase is the combo's index here and
// picks the ease there.
const char* const kFallLabels[] = {"linear", "smooth", "ramp", "step (hold, then rest)"};

std::string BeatText(int64_t ticks) { return OMZ_KeyFrameText(ticks); }

} // namespace

// The callback captures nothing and pushes an event without data, so it touches no state of this
// object from the job's thread. The event only gets another frame drawn; the hits themselves are
// fetched by DrawToolbar in that frame.
HitTools::HitTools()
{
    m_job.SetNotify([]() {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    });
}

// Measures the strip's mapping at beats 0 and 1 and takes it as a straight line. If beat 0 lies at
// 0.5 s and beat 1 at 1.0 s, the result is a zero of 0.5 and 0.5 seconds a beat.
MusicBeats HitTools::Beats(EditorContext& ctx)
{
    const double zero = MusicStrip::BeatToSeconds(ctx, 0.0);
    return MusicBeats{zero, MusicStrip::BeatToSeconds(ctx, 1.0) - zero};
}

HitTools::Span HitTools::TargetSpan(EditorContext& ctx) const
{
    Span span;
    if (!ctx.keys.empty()) {
        // Starting from a real key rather than from 0 keeps tick 0 out of the span unless a key
        // lies there. A single selected key gives a span whose ends are equal.
        span.first = span.last = ctx.keys.front().ticks;
        for (const KeyRef& k : ctx.keys) {
            span.first = std::min(span.first, k.ticks);
            span.last = std::max(span.last, k.ticks);
        }
        span.text = "beats " + BeatText(span.first) + " to " + BeatText(span.last) + " (the selected keys)";
        return span;
    }
    int64_t in = 0, out = 0;
    OMZ_FrameToTicks(ctx.transport.LoopIn(), in);
    OMZ_FrameToTicks(ctx.transport.LoopOut(), out);
    // The loop's ends are put in order, so callers can rely on first <= last even when the out
    // point lies before the in point.
    span.first = std::min(in, out);
    span.last = std::max(in, out);
    span.text = "beats " + BeatText(span.first) + " to " + BeatText(span.last) + " (the loop)";
    return span;
}

// Reads info only once the lookup has succeeded. Both Open functions call this first and leave
// their dialog as it was when it fails, with the reason in the status.
bool HitTools::TargetProperty(EditorContext& ctx, PropInfo& info)
{
    if (!ctx.doc.Property(ctx.selection, ctx.property, info) || info.kind != PropKind::Float || !info.keyable ||
        info.shadowed) {
        ctx.status = "select a number property with decimals (a float) in the inspector first";
        return false;
    }
    return true;
}

// The one place where m_overview and m_hits are set, so it has to run each frame, even without
// music, for the other methods to see a change.
void HitTools::DrawToolbar(EditorContext& ctx, const std::shared_ptr<const MusicOverview>& overview)
{
    // Compared by pointer, not by content: a newly made summary counts as a change even if it
    // holds the same data. Holding the shared pointer keeps the summary alive while the follow
    // preview reads it.
    if (overview != m_overview) {
        m_overview = overview;
        m_followDirty = true;
    }
    // Asked for every frame, since the search may finish between two frames. Until then the result
    // is null, and the code below and the other methods check for that.
    m_hits = m_job.Get(overview);
    ImGui::TextUnformatted("hits:");
    for (int b = 0; b < kHitBandCount; ++b) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_CheckMark, kBandColours[b]);
        ImGui::Checkbox(kBandLabels[b], &m_shown[b]);
        ImGui::PopStyleColor();
        UiProbe::Item(std::string("hits:show:") + kBandLabels[b]);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("show the %s band's hits as ticks on the music strip", kBandLabels[b]);
    }
    if (!m_overview) {
        ImGui::SameLine();
        ImGui::TextDisabled("(no music summary yet)");
        return;
    }
    if (!m_hits) {
        ImGui::SameLine();
        ImGui::TextDisabled("(finding hits...)");
    }
    ImGui::SameLine();
    // Only the two actions that need hits are greyed while they are being found. Follow the music
    // reads the summary itself, so its button stays outside the disabled part.
    ImGui::BeginDisabled(!m_hits);
    ImGui::SetNextItemWidth(70);
    ImGui::Combo("##markerband", &m_markerBand, kBandLabels, kHitBandCount);
    ImGui::SameLine();
    if (ImGui::Button("Hits to markers"))
        HitsToMarkers(ctx);
    UiProbe::Item("hits:markers");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("a marker on the row of each hit of the band, over the selected keys' span, else the loop");
    ImGui::SameLine();
    if (ImGui::Button("Hits to keys..."))
        OpenHitKeys(ctx);
    UiProbe::Item("hits:keys");
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Follow the music..."))
        OpenFollow(ctx);
    UiProbe::Item("hits:follow");
}

// Converts the left edge to seconds to find the first visible hit, then each hit back to beats to
// place it. With x0 at 100, firstBeat 8 and 40 pixels a beat, a hit on beat 10 lands at x = 180.
void HitTools::DrawTicks(EditorContext& ctx, ImDrawList* draw, float x0, float x1, float top, float bottom,
                         float firstBeat, float pixelsPerBeat) const
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values; the same holds for the beat length below.
    if (!m_hits || !(pixelsPerBeat > 0.0f))
        return;
    const MusicBeats beats = Beats(ctx);
    if (!(beats.secondsPerBeat > 0.0))
        return;
    const float height = bottom - top;
    for (int b = 0; b < kHitBandCount; ++b) {
        if (!m_shown[b])
            continue;
        const double firstSeconds = beats.Seconds(firstBeat);
        const std::vector<Hit>& hits = m_hits->bands[size_t(b)];
        // Only the hits in view: the list is in time order.
        auto it = std::lower_bound(hits.begin(), hits.end(), firstSeconds,
                                   [](const Hit& h, double s) { return h.seconds < s; });
        for (; it != hits.end(); ++it) {
            const float x = x0 + static_cast<float>(beats.Beat(it->seconds) - firstBeat) * pixelsPerBeat;
            // Hits are in time order, so once one lies past the right edge the rest do too.
            if (x > x1)
                break;
            // Even a hit of strength 0 keeps a quarter of the height and stays visible; strength 1
            // fills it. At a height of 40, strength 0.5 gives 10 + 15 = 25 pixels up from the
            // bottom.
            const float length = height * (0.25f + 0.75f * it->strength);
            draw->AddLine(ImVec2(x, bottom - length), ImVec2(x, bottom), kBandColours[b], 1.0f);
        }
        // Reports the band's hits in the whole piece, not just the ones drawn in view.
        UiProbe::Rect(std::string("hits:count:") + kBandLabels[b], static_cast<float>(hits.size()), 0.0f, 0.0f, 0.0f);
    }
}

// The span is taken once and used for both the rows and the status, so the message names the range
// that was really used.
void HitTools::HitsToMarkers(EditorContext& ctx)
{
    if (!m_hits)
        return;
    const Span span = TargetSpan(ctx);
    const std::vector<HitRow> rows = HitRows(m_hits->bands[size_t(m_markerBand)], Beats(ctx), span.first,
                                             span.last, ctx.doc.RowStep());
    const int added = AddHitMarkers(ctx.doc, rows, kBandLabels[m_markerBand]);
    ctx.status = CountText(added, "marker") + " at the " + kBandLabels[m_markerBand] + " band's hits, " + span.text;
}

// Stores the object and property, so selecting something else while the dialog is open does not
// redirect the keys. The values are set afresh from the property's range on each opening, while
// band, fall and rows back to rest keep their last settings.
void HitTools::OpenHitKeys(EditorContext& ctx)
{
    PropInfo info;
    if (!TargetProperty(ctx, info))
        return;
    m_keysRef = ctx.selection;
    m_keysProp = ctx.property;
    // An empty or reversed range counts as none, and 0 to 1 is used instead.
    const bool ranged = info.hasRange && info.maximum > info.minimum;
    m_keyOptions.strongValue = ranged ? static_cast<float>(info.maximum) : 1.0f;
    m_keyOptions.rest = ranged ? static_cast<float>(info.minimum) : 0.0f;
    // The faintest hit still rises 30% of the way from rest: a range of 0 to 10 gives 10 for the
    // strongest, 0 for rest and 3 for the faintest.
    m_keyOptions.weakValue = m_keyOptions.rest + 0.3f * (m_keyOptions.strongValue - m_keyOptions.rest);
    m_keysOpen = true;
}

void HitTools::DrawHitKeysDialog(EditorContext& ctx)
{
    if (!m_keysOpen)
        return;
    ImGui::SetNextWindowSize(ImVec2(560, 0), ImGuiCond_Appearing);
    // ImGui wants End called even when Begin returns false, so the early return has to close the
    // window too.
    if (!ImGui::Begin("Hits to keys", &m_keysOpen, ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    ImGui::PushItemWidth(200);
    PropInfo info;
    // Looked up every frame because the object or property may disappear while the dialog is open.
    // The window then shows "(gone)" and the write button is disabled.
    const bool valid = ctx.doc.Property(m_keysRef, m_keysProp, info) && info.kind == PropKind::Float;
    const Span span = TargetSpan(ctx);
    ImGui::Text("%s: %s", ctx.doc.ObjectName(m_keysRef).c_str(), valid ? info.name.c_str() : "(gone)");
    ImGui::TextDisabled("keys over %s replace the keys there", span.text.c_str());
    ImGui::Combo("band", &m_keysBand, kBandLabels, kHitBandCount);
    ImGui::InputFloat("value of the strongest hit", &m_keyOptions.strongValue);
    ImGui::InputFloat("value of the faintest hit", &m_keyOptions.weakValue);
    ImGui::InputFloat("rest value", &m_keyOptions.rest);
    ImGui::InputInt("rows back to rest", &m_keyOptions.restRows);
    // The input field accepts typed numbers outside the useful range, so the value is held to 1 to
    // 4096 before the text beside it and the key writing use it.
    m_keyOptions.restRows = std::clamp(m_keyOptions.restRows, 1, 4096);
    ImGui::SameLine();
    ImGui::TextDisabled("%s", RestRowsText(m_keyOptions.restRows, ctx.doc.RowsPerBeat()).c_str());
    ImGui::Combo("way back", &m_fallEase, kFallLabels, IM_ARRAYSIZE(kFallLabels));
    std::vector<HitRow> rows;
    if (m_hits)
        rows = HitRows(m_hits->bands[size_t(m_keysBand)], Beats(ctx), span.first, span.last, ctx.doc.RowStep());
    ImGui::Text("%s in the span", CountText(static_cast<int>(rows.size()), "hit").c_str());
    ImGui::BeginDisabled(!valid || !m_hits);
    if (ImGui::Button("Write keys")) {
        m_keyOptions.fall = kFalls[std::clamp(m_fallEase, 0, int(IM_ARRAYSIZE(kFalls)) - 1)];
        const std::vector<FloatKeyWrite> keys = HitKeys(rows, span.first, span.last, ctx.doc.RowStep(), m_keyOptions);
        // The document's text is kept so the status can tell a real change from a write that left
        // everything as it was; success of the replacement alone does not show that.
        const std::string before = ctx.doc.Text();
        if (ctx.doc.ReplaceFloatKeys(m_keysRef, m_keysProp, span.first, span.last, keys)) {
            // The selection may refer to keys that were just replaced. From here on the span falls
            // back to the loop until keys are selected again.
            ctx.keys.clear();
            ctx.status = HitKeysStatus({ctx.doc.Text() != before, static_cast<int>(keys.size()),
                                        static_cast<int>(rows.size()), kBandLabels[m_keysBand], info.name, span.text});
            m_keysOpen = false;
        } else {
            ctx.status = "no keys written: the span lies outside the key frames";
        }
    }
    UiProbe::Item("hits:keys:write");
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        m_keysOpen = false;
    ImGui::PopItemWidth();
    ImGui::End();
}

// Needs a suitable property and a summary, but not the hits. Marking the preview dirty forces new
// keys, since the property or its values may differ from the last opening.
void HitTools::OpenFollow(EditorContext& ctx)
{
    PropInfo info;
    if (!TargetProperty(ctx, info))
        return;
    if (!m_overview) {
        ctx.status = "the music is not summarised yet (or the demo has none)";
        return;
    }
    m_followRef = ctx.selection;
    m_followProp = ctx.property;
    const bool ranged = info.hasRange && info.maximum > info.minimum;
    m_follow.quietValue = ranged ? static_cast<float>(info.minimum) : 0.0f;
    m_follow.loudValue = ranged ? static_cast<float>(info.maximum) : 1.0f;
    m_followOpen = true;
    m_followDirty = true;
}

// Recomputes only when an option, the span or the summary has changed, as this runs on every frame
// the dialog is drawn. It goes from envelope to one sample a row to the thinned keys.
void HitTools::UpdateFollowPreview(EditorContext& ctx)
{
    const Span span = TargetSpan(ctx);
    m_follow.band = static_cast<HitBand>(m_followBand);
    // The fields are in milliseconds and the options in seconds: 150 becomes 0.15. Negative input
    // counts as 0.
    m_follow.attackSeconds = std::max(0.0f, m_attackMs) / 1000.0;
    m_follow.releaseSeconds = std::max(0.0f, m_releaseMs) / 1000.0;
    if (!m_followDirty && span.first == m_followSpan.first && span.last == m_followSpan.last &&
        m_followOverview == m_overview.get())
        return;
    m_followSpan = span;
    m_followOverview = m_overview.get();
    m_followDirty = false;
    // Emptied before the summary is checked, so losing the music leaves no old curve on show and
    // Apply greyed out.
    m_followSamples.clear();
    m_followKeys.clear();
    if (!m_overview)
        return;
    const std::vector<float> envelope =
        FollowEnvelope(*m_overview, m_follow.band, m_follow.attackSeconds, m_follow.releaseSeconds);
    m_followSamples = FollowSamples(envelope, Beats(ctx), span.first, span.last, ctx.doc.RowStep(), m_follow);
    // A share of the distance between the two values: 0.5% with values 0 and 10 allows 0.05. The
    // absolute value is needed because the loud value may be set below the quiet one.
    const float tolerance = std::max(0.0f, m_tolerancePercent) / 100.0f *
                            std::fabs(m_follow.loudValue - m_follow.quietValue);
    m_followKeys = ThinnedKeys(m_followSamples, tolerance);
}

void HitTools::DrawFollowDialog(EditorContext& ctx)
{
    if (!m_followOpen)
        return;
    ImGui::SetNextWindowSize(ImVec2(560, 0), ImGuiCond_Appearing);
    if (!ImGui::Begin("Follow the music", &m_followOpen, ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    ImGui::PushItemWidth(200);
    PropInfo info;
    const bool valid = ctx.doc.Property(m_followRef, m_followProp, info) && info.kind == PropKind::Float;
    ImGui::Text("%s: %s", ctx.doc.ObjectName(m_followRef).c_str(), valid ? info.name.c_str() : "(gone)");
    bool changed = ImGui::Combo("band", &m_followBand, kBandLabels, kHitBandCount);
    // The results are joined with |=, which still evaluates the right side. A short-circuiting ||
    // would skip drawing the later fields in a frame where an earlier one changed.
    changed |= ImGui::InputFloat("attack (ms)", &m_attackMs, 1.0f, 10.0f, "%.0f");
    UiProbe::Item("follow:attack");
    changed |= ImGui::InputFloat("release (ms)", &m_releaseMs, 10.0f, 100.0f, "%.0f");
    UiProbe::Item("follow:release");
    changed |= ImGui::InputFloat("value while silent", &m_follow.quietValue);
    changed |= ImGui::InputFloat("value at the loudest", &m_follow.loudValue);
    changed |= ImGui::InputFloat("tolerance (% of the range)", &m_tolerancePercent, 0.1f, 1.0f, "%.2f");
    if (changed)
        m_followDirty = true;
    // Has to come after the fields and before the counts and Apply, so these show and write keys
    // that match the options of this frame.
    UpdateFollowPreview(ctx);
    ImGui::TextDisabled("one key a row over %s, replacing the keys there", m_followSpan.text.c_str());
    ImGui::Text("%s kept as %s (the proposed curve: orange, under the timeline)",
                CountText(static_cast<int>(m_followSamples.size()), "row").c_str(),
                CountText(static_cast<int>(m_followKeys.size()), "key").c_str());
    UiProbe::Rect("follow:counts", static_cast<float>(m_followSamples.size()), static_cast<float>(m_followKeys.size()),
                  0.0f, 0.0f);
    ImGui::BeginDisabled(!valid || m_followKeys.empty());
    if (ImGui::Button("Apply")) {
        // Writes the stored span and keys together, exactly the ones previewed, rather than
        // working out the span again.
        if (ctx.doc.ReplaceFloatKeys(m_followRef, m_followProp, m_followSpan.first, m_followSpan.last, m_followKeys)) {
            ctx.keys.clear();
            ctx.status = CountText(static_cast<int>(m_followKeys.size()), "key") + " following the " +
                         kBandLabels[m_followBand] + " band on " + info.name + ", " + m_followSpan.text;
            m_followOpen = false;
        } else {
            ctx.status = "no keys written: the span lies outside the key frames";
        }
    }
    UiProbe::Item("follow:apply");
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        m_followOpen = false;
    ImGui::PopItemWidth();
    ImGui::End();
}

// Joins neighbouring keys with straight lines and rings each key. The two functions do the
// mapping, so the preview follows the scale of the curve it lies over.
void HitTools::DrawPreview(EditorContext& ctx, ImDrawList* draw, ObjectRef ref, int prop,
                           const std::function<float(double)>& beatToX,
                           const std::function<float(double)>& toY) const
{
    (void)ctx;
    if (!Previewing(ref, prop))
        return;
    const ImU32 colour = IM_COL32(255, 160, 40, 230);
    for (size_t i = 1; i < m_followKeys.size(); ++i) {
        const FloatKeyWrite& a = m_followKeys[i - 1];
        const FloatKeyWrite& b = m_followKeys[i];
        draw->AddLine(ImVec2(beatToX(OMZ_TicksToFrame(a.ticks)), toY(a.value)),
                      ImVec2(beatToX(OMZ_TicksToFrame(b.ticks)), toY(b.value)), colour, 1.5f);
    }
    for (const FloatKeyWrite& k : m_followKeys)
        draw->AddCircle(ImVec2(beatToX(OMZ_TicksToFrame(k.ticks)), toY(k.value)), 2.5f, colour);
}

// Fewer than two keys make no line, so nothing is shown then. Closing the dialog hides the curve
// although its keys stay stored.
bool HitTools::Previewing(ObjectRef ref, int prop) const
{
    return m_followOpen && ref == m_followRef && prop == m_followProp && m_followKeys.size() >= 2;
}

// Only ever extends the limits passed in: a curve from -1 to 3 turns 0 to 2 into -1 to 3.
void HitTools::WidenRange(ObjectRef ref, int prop, double& low, double& high) const
{
    if (!Previewing(ref, prop))
        return;
    for (const FloatKeyWrite& k : m_followKeys)
        low = std::min(low, double(k.value)), high = std::max(high, double(k.value));
}

void HitTools::DrawDialogs(EditorContext& ctx)
{
    DrawHitKeysDialog(ctx);
    DrawFollowDialog(ctx);
}
