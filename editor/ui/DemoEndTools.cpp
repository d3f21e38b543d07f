/*
 * Sets, clears and drags the demo's end, which the document holds in ticks, with 0 or less
 * standing for none. The menu items call the same functions as the keys. The ruler line reads the
 * end afresh in each Draw and keeps just the drag's starting point between frames.
 */
#include "DemoEndTools.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "EditorContext.h"
#include "TimeFormat.h"
#include "UiProbe.h"

namespace {

const ImU32 kEndColour = IM_COL32(240, 90, 200, 255);

std::string Where(EditorContext& ctx, int64_t ticks)
{
    const float beat = static_cast<float>(OMZ_TicksToFrame(ticks));
    return FormatBarBeatRow(beat, ctx.doc.RowsPerBeat()) + " (beat " + OMZ_KeyFrameText(ticks) + ", " +
           FormatMinutes(beat, ctx.transport.Bpm()) + ")";
}

} // namespace

void DemoEndTools::SetHere(EditorContext& ctx)
{
    // On the row, like keys and markers.
    const int64_t ticks = ctx.RowTicks();
    // A refusal leaves the end as it was, and the status says why.
    if (!ctx.doc.SetEnd(ticks)) {
        ctx.status = "the end must come after beat 0: move the cursor later";
        return;
    }
    // A music end of 0 means there is none to compare with, so no warning is added.
    const float music = ctx.transport.MusicEndBeat();
    ctx.status = "the demo ends at " + Where(ctx, ticks) +
                 (music > 0.0f && OMZ_TicksToFrame(ticks) >= music ? ": after its music's end, which stops it first"
                                                                   : "");
}

void DemoEndTools::Clear(EditorContext& ctx)
{
    ctx.status = ctx.doc.ClearEnd() ? "the demo ends with its music again" : "the demo has no end of its own";
}

void DemoEndTools::MenuItems(EditorContext& ctx)
{
    if (ImGui::MenuItem("Set the end here", "E"))
        SetHere(ctx);
    UiProbe::Item("menu:Set the end here");
    if (ImGui::MenuItem("Clear the end", "Shift+E", false, ctx.doc.EndTicks() > 0))
        Clear(ctx);
}

bool DemoEndLine::Draw(EditorContext& ctx, ImDrawList* draw, const View& v)
{
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const int64_t ticks = ctx.doc.EndTicks();
    if (ticks > 0) {
        // With firstBeat 8 and 20 pixels per beat, an end at beat 10 lies 40 pixels right of x0.
        const float x = v.x0 + (static_cast<float>(OMZ_TicksToFrame(ticks)) - v.firstBeat) * v.pixelsPerBeat;
        // Out of view the line is neither drawn nor can be taken, but a drag already begun goes on
        // below.
        if (x >= v.x0 && x <= v.x1) {
            const char* label = "END";
            const float width = ImGui::CalcTextSize(label).x * 0.8f + 6.0f;
            // The flag stands before the line: the demo is what lies left of it.
            draw->AddLine(ImVec2(x, v.rulerTop), ImVec2(x, v.bottom), kEndColour, 2.0f);
            draw->AddRectFilled(ImVec2(x - width, v.rulerTop), ImVec2(x, v.rulerTop + 10.0f), kEndColour);
            draw->AddText(ImGui::GetFont(), ImGui::GetFontSize() * 0.8f, ImVec2(x - width + 3.0f, v.rulerTop - 1.0f),
                          IM_COL32(20, 20, 20, 255), label);
            UiProbe::Rect("ruler:demoend", x, v.rulerTop, 0, v.rulerHeight);
            const bool over = ImGui::IsWindowHovered() && mouse.y >= v.rulerTop &&
                              mouse.y < v.rulerTop + v.rulerHeight && mouse.x >= x - width && mouse.x <= x + 4.0f;
            if (over && !m_dragging)
                ImGui::SetTooltip("the demo ends here: drag to move, Shift+E clears");
            if (over && ImGui::IsMouseClicked(0) && !m_dragging) {
                m_dragging = true;
                m_pressX = mouse.x;
                m_pressTicks = ticks;
                // Opens a change that the release closes with End, so the moves between make one
                // undo step.
                ctx.Begin();
            }
        }
    }
    if (!m_dragging)
        return false;
    // An end cleared in mid-drag also stops the drag, so that End still answers Begin.
    if (!ImGui::IsMouseDown(0) || ticks <= 0) {
        m_dragging = false;
        ctx.End();
        if (ticks > 0)
            ctx.status = "the demo ends at " + Where(ctx, ticks);
        return false;
    }
    // By whole rows of the key grid from where it was taken, never to beat
    // 0 or before.
    const int64_t step = ctx.doc.RowStep();
    // Measured from the press, so rounding does not add up over frames. At 20 pixels per beat and
    // four rows to the beat, 12 pixels are 0.6 beats or 2.4 rows, which gives 2.
    const int64_t rows = std::llround((mouse.x - m_pressX) / v.pixelsPerBeat * OMZ_TICKS_PER_BEAT / step);
    // Taken at row 3 and dragged five rows left, the end would be at row -2; it stops at row 1.
    const int64_t row = std::max(step, m_pressTicks + rows * step);
    if (row != ticks)
        ctx.doc.SetEnd(row);
    ImGui::SetTooltip("end: %s", Where(ctx, row).c_str());
    return true;
}
