/*
 * Draws the transport's widgets anew each frame and turns what the user did with them into seeks,
 * play or pause, and loop changes. Each move of the position goes through ctx.Seek, while playing
 * and looping are set on the clock itself. The loop's values are copied into locals, edited there
 * by several widgets, and handed back in one call.
 */
#include "TransportPanel.h"

#include <cmath>

#include <imgui.h>

#include "EditorContext.h"
#include "MarkerTools.h"
#include "RecordTools.h"
#include "TimeFormat.h"
#include "UiProbe.h"

// From inside a unit, a step back lands on the start of the unit before: with units of 4 ticks,
// row 6 lies in unit 1, so count -1 seeks to tick 0 and count 1 to tick 8. unitTicks must not be
// 0.
void TransportPanel::Step(EditorContext& ctx, int64_t unitTicks, int count)
{
    const int64_t row = ctx.RowTicks();
    // Floored division: the unit holding the row, before beat 0 too.
    int64_t unit = row / unitTicks - (row % unitTicks < 0 ? 1 : 0);
    ctx.Seek(static_cast<float>(OMZ_TicksToFrame((unit + count) * unitTicks)));
}

void TransportPanel::Draw(EditorContext& ctx)
{
    PlaybackClock& t = ctx.transport;
    if (ImGui::Button("|<"))
        ctx.Seek(0.0f);
    UiProbe::Item("home");
    ImGui::SameLine();
    if (ImGui::Button("<< bar"))
        Step(ctx, BarTicks(), -1);
    ImGui::SameLine();
    if (ImGui::Button("< beat"))
        Step(ctx, OMZ_TICKS_PER_BEAT, -1);
    ImGui::SameLine();
    if (ImGui::Button(t.IsPlaying() ? "Pause" : "Play", ImVec2(60, 0)))
        t.Toggle();
    UiProbe::Item("play");
    if (ctx.record) {
        ImGui::SameLine();
        ctx.record->DrawButton(ctx);
    }
    ImGui::SameLine();
    if (ImGui::Button("beat >"))
        Step(ctx, OMZ_TICKS_PER_BEAT, 1);
    ImGui::SameLine();
    if (ImGui::Button("bar >>"))
        Step(ctx, BarTicks(), 1);

    float beat = ctx.Beat();
    float bpm = t.Bpm();
    // Where playing is, and how long the demo lasts as the player plays it.
    const float end = ctx.doc.PlayedEndBeat();
    ImGui::Text("beat %.2f   %s   %s / %s   %.1f BPM", beat, FormatBarBeatRow(beat, ctx.doc.RowsPerBeat()).c_str(),
                FormatMinutes(beat, bpm).c_str(), FormatMinutes(end > 0.0f ? end : -1.0f, bpm).c_str(), bpm);
    ImGui::SetNextItemWidth(120);
    float edit = beat;
    // The field edits a copy refilled from the current beat each frame; it reports true on Enter,
    // so a half-typed number seeks nowhere.
    if (ImGui::InputFloat("go to beat", &edit, 0.0f, 0.0f, "%.2f", ImGuiInputTextFlags_EnterReturnsTrue))
        ctx.Seek(edit);

    bool loop = t.LoopOn();
    float in = t.LoopIn(), out = t.LoopOut();
    bool changed = ImGui::Checkbox("Loop", &loop);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    // The call stands right of |=, so it runs, and the field is drawn, even when an earlier widget
    // has already changed something.
    changed |= ImGui::DragFloat("in", &in, 0.25f, 0.0f, 100000.0f, "%.2f");
    ImGui::SameLine();
    // Rounded outwards together with "set out": at beat 5.3 they give 5 and 6.
    if (ImGui::SmallButton("set in"))
        in = std::floor(beat), changed = true;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    changed |= ImGui::DragFloat("out", &out, 0.25f, 0.0f, 100000.0f, "%.2f");
    ImGui::SameLine();
    if (ImGui::SmallButton("set out"))
        out = std::ceil(beat), changed = true;
    if (changed)
        t.SetLoop(loop, in, out);
    m_tempo.Draw(ctx);
    MarkerTools::DrawList(ctx);
}
