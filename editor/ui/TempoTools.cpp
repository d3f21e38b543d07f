/*
 * Sets the music's tempo either from taps or from a background detection. Tap feeds key times to
 * the counter and writes the BPM straight into the document, comparing the document's text to join
 * the taps into one undo step. Draw starts the detection, takes its result when ready and holds it
 * as an offer, which the buttons may double, halve, apply or dismiss. The document is not touched
 * by a detection until Apply.
 */
#include "TempoTools.h"

#include <cmath>
#include <filesystem>

#include <SDL.h>
#include <imgui.h>

#include "CountText.h"
#include "EditorContext.h"
#include "UiProbe.h"
#include "demo/OmzMusic.h"
#include "demo/OmzDemo.h"

TempoTools::TempoTools()
{
    // The result shows as soon as it is there, not at the next input event.
    m_detecting.SetNotify([]() {
        // SDL copies the event into its queue and allows pushing from other threads, so a local
        // variable is enough here.
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    });
}

void TempoTools::Tap(EditorContext& ctx, double now)
{
    if (!ctx.transport.IsPlaying()) {
        ctx.status = "tap tempo: tap T on the beat while the music plays";
        return;
    }
    // A pause starts a new count, and a new step.
    if (m_taps.Count() > 0 && now - m_lastTap > TapTempo::kPauseSeconds) {
        m_taps.Reset();
        m_afterTap.clear();
    }
    // Stored even when the tap gives no tempo yet, because the pause is measured from the last tap
    // and not from the first.
    m_lastTap = now;
    double bpm = 0.0;
    if (!m_taps.Tap(now, bpm)) {
        ctx.status = "tap tempo: " + CountText(m_taps.Count(), "tap") + ", keep tapping";
        return;
    }
    // Tenths of a beat per minute: more than taps can tell.
    bpm = std::round(bpm * 10.0) / 10.0;
    // The taps of one count are one step, while nothing else changed the
    // document in between.
    if (!m_afterTap.empty() && ctx.doc.Text() == m_afterTap)
        ctx.doc.JoinNextChange();
    // Looked up by its identifier, and negative when not found; the text is remembered only after
    // a successful change, as the mark the next tap compares with.
    const int prop = ctx.FindProperty(ObjectRef::Music(), PROP_MUSIC_BPM);
    if (prop >= 0 && ctx.doc.SetNumber(ObjectRef::Music(), prop, bpm)) {
        m_afterTap = ctx.doc.Text();
        char text[64];
        std::snprintf(text, sizeof text, "tap tempo: %.1f BPM (%d taps)", bpm, m_taps.Count());
        ctx.status = text;
    }
}

void TempoTools::Draw(EditorContext& ctx)
{

    // Read once, so the button's label and its disabled state agree for the whole frame even if
    // the job ends meanwhile.
    const bool running = m_detecting.Running();
    ImGui::BeginDisabled(running);
    if (ImGui::Button(running ? "Detecting tempo..." : "Detect tempo")) {
        const COmzMusic* music = ctx.doc.Demo().GetMusic();
        const std::string name = music ? music->GetFilenameProp()->GetValue() : std::string();
        if (name.empty()) {
            ctx.status = "detect tempo: the demo has no music file";
        } else {
            // Named absolutely now: the document's folder is the current one.
            std::error_code failure;
            // The overload with an error code reports failure through it instead of throwing a
            // filesystem exception.
            const std::string path = std::filesystem::absolute(name, failure).string();
            // An earlier offer is withdrawn, so it can't be applied while the new detection runs.
            m_offer = false;
            m_detecting.Start(path);
        }
    }
    UiProbe::Item("detecttempo");
    ImGui::EndDisabled();
    if (m_detecting.Take(m_result)) {
        m_offer = m_result.ok;
        if (!m_result.ok)
            ctx.status = "detect tempo: " + m_result.error;
    }
    if (!m_offer)
        return;
    // A reference into the stored result: x2 and /2 change what later frames show and what Apply
    // writes. From 87.5 BPM, x2 gives 175, and the offset stays.
    TempoEstimate& e = m_result.estimate;
    ImGui::SameLine();
    ImGui::Text("%.2f BPM, first beat at %.3f s (confidence %.0f%%)", e.bpm, e.offset, e.confidence * 100.0);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("beat grid %.0f%%: how far it stands out of the same grid shifted\n"
                          "octave %.0f%%: how far this tempo beats its half or double\n"
                          "where the music fits both alike, %.0f to %.0f BPM is preferred",
                          e.gridConfidence * 100.0, e.octaveConfidence * 100.0, kUsualMinBpm, kUsualMaxBpm);
    // The same beats counted twice as fast or half as fast: the first
    // beat stays a beat.
    ImGui::SameLine();
    if (ImGui::SmallButton("x2"))
        e.bpm *= 2.0;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("count twice as fast: %.2f BPM", e.bpm * 2.0);
    ImGui::SameLine();
    if (ImGui::SmallButton("/2"))
        e.bpm /= 2.0;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("count half as fast: %.2f BPM", e.bpm / 2.0);
    if (e.octaveConfidence < 0.5) {
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1.0f), "octave unsure: try x2 or /2");
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Apply")) {
        const int bpm = ctx.FindProperty(ObjectRef::Music(), PROP_MUSIC_BPM);
        const int offset = ctx.FindProperty(ObjectRef::Music(), PROP_MUSIC_OFFSET);
        // Begin and End enclose both values, so tempo and offset are undone together.
        ctx.Begin();
        if (bpm >= 0)
            ctx.doc.SetNumber(ObjectRef::Music(), bpm, e.bpm);
        if (offset >= 0)
            ctx.doc.SetNumber(ObjectRef::Music(), offset, e.offset);
        ctx.End();
        ctx.status = "tempo applied: Music BPM and Music offset (Ctrl+Z undoes)";
        m_offer = false;
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Dismiss"))
        m_offer = false;
}
