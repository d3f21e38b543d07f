/*
 * Draws the timeline and turns mouse work on it into seeks, selections and key edits. Draw runs
 * the toolbar, then DrawTracks, then DrawCurve when a property is chosen; both views convert
 * through the same first beat and zoom, so they stay aligned. DrawTracks rebuilds m_rows each
 * frame and uses it for drawing and for hit tests alike. m_mouse holds the one gesture in progress
 * across frames: scrub, box and key moves end in DrawTracks, a dragged curve key in DrawCurve.
 * Selected keys live in ctx.keys and are named by object, property and ticks.
 */
#include "TimelinePanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "CountText.h"
#include "CurveExcursions.h"
#include "EditorContext.h"
#include "KeyEaseTools.h"
#include "SyncTrackRows.h"
#include "TimeFormat.h"
#include "TimelineZoom.h"
#include "UiProbe.h"

namespace {
const float kLabelWidth = 150.0f;
const float kRulerHeight = 20.0f;
const float kCurveHeight = 110.0f;
const float kKeyRadius = 4.5f;

void Diamond(ImDrawList* draw, ImVec2 c, float r, ImU32 colour)
{
    draw->AddQuadFilled(ImVec2(c.x, c.y - r), ImVec2(c.x + r, c.y), ImVec2(c.x, c.y + r), ImVec2(c.x - r, c.y),
                        colour);
}

bool Contains(const std::vector<KeyRef>& keys, const KeyRef& k)
{
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}
} // namespace

// The selection is emptied even when nothing was deleted, since a KeyRef names a key by its place
// and would otherwise point at keys that are gone.
void TimelinePanel::DeleteSelectedKeys(EditorContext& ctx)
{
    if (!ctx.keys.empty() && ctx.doc.DeleteKeys(ctx.keys))
        ctx.status = CountText(static_cast<long long>(ctx.keys.size()), "key") + " deleted";
    ctx.keys.clear();
}

// The owners are collected once each, in the order of the selection, and joined as "a, b" for the
// message a later paste shows. When nothing was copied, the names and count of the previous copy
// stay.
void TimelinePanel::CopySelectedKeys(EditorContext& ctx)
{
    int n = ctx.doc.CopyKeys(ctx.keys);
    if (n > 0) {
        // Named now: positions change with the edits before the paste.
        std::vector<ObjectRef> owners;
        for (const KeyRef& k : ctx.keys)
            if (std::find(owners.begin(), owners.end(), k.obj) == owners.end())
                owners.push_back(k.obj);
        ctx.copiedKeysFrom.clear();
        for (const ObjectRef& o : owners)
            ctx.copiedKeysFrom += (ctx.copiedKeysFrom.empty() ? "" : ", ") + ctx.doc.ObjectName(o);
        ctx.copiedKeyCount = n;
    }
    ctx.status = CountText(n, "key") + " copied";
}

// The keys go to the current row's ticks; the count and the owners' names come from the time of
// the copy and serve the message alone.
void TimelinePanel::PasteKeysHere(EditorContext& ctx)
{
    if (ctx.doc.HasCopiedKeys() && ctx.doc.PasteKeys(ctx.RowTicks()))
        ctx.status = "pasted " + CountText(ctx.copiedKeyCount, "key") + " at beat " + ctx.FrameText() + " onto " +
                     ctx.copiedKeysFrom;
    else
        ctx.status = "no key pasted at beat " + ctx.FrameText();
}

// Fills keys and m_rowEases in step, so index i means the same key in both. m_rowEases is
// overwritten by each call, KeysUnder's included, so it must be read before the next one. A row
// without a property gathers the keys of all the object's animated properties, so several keys may
// share the same ticks.
void TimelinePanel::RowKeys(EditorContext& ctx, const Row& row, std::vector<KeyRef>& keys)
{
    keys.clear();
    m_rowEases.clear();
    auto add = [&](int prop) {
        for (const KeyInfo& k : ctx.doc.Keys(row.ref, prop)) {
            keys.push_back(KeyRef{row.ref, prop, k.ticks});
            m_rowEases.push_back(k.ease);
        }
    };
    if (row.prop >= 0) {
        add(row.prop);
        return;
    }
    PropInfo info;
    for (int i = 0, n = ctx.doc.PropertyCount(row.ref); i < n; ++i)
        if (ctx.doc.Property(row.ref, i, info) && info.animable && info.keyCount > 0)
            add(i);
}

std::vector<KeyRef> TimelinePanel::KeysUnder(EditorContext& ctx, const Row& row, float x)
{
    std::vector<KeyRef> keys, under;
    RowKeys(ctx, row, keys);
    // A key can be taken up to 4.5 + 1.5 = 6 pixels to either side of its centre. Keys lying close
    // together, or at the same beat in a summary row, are all returned.
    for (const KeyRef& k : keys)
        if (std::fabs(TicksToX(k.ticks) - x) <= kKeyRadius + 1.5f)
            under.push_back(k);
    return under;
}

void TimelinePanel::SetZoom(float pixelsPerBeat)
{
    // A value under the minimum, or NaN, gives the default zoom and not the minimum; one over the
    // maximum is clamped.
    m_pixelsPerBeat = pixelsPerBeat >= TimelineZoom::kMinimum ? TimelineZoom::Clamp(pixelsPerBeat) : TimelineZoom::kDefault;
}

void TimelinePanel::SetFirstBeat(float beat)
{
    m_firstBeat = beat > 0.0f ? beat : 0.0f;
    // Makes the next DrawTracks take the current beat as already seen. Without it the view would
    // jump to the playhead at once and lose the position set here.
    m_bKeepScroll = true;
}

void TimelinePanel::DrawToolbar(EditorContext& ctx)
{
    ImGui::SetNextItemWidth(110);
    // Typed values (Ctrl+click) keep to the range the wheel reaches.
    ImGui::SliderFloat("zoom", &m_pixelsPerBeat, TimelineZoom::kMinimum, TimelineZoom::kMaximum, "%.0f px/beat",
                       ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    ImGui::SameLine();
    // The key grid: scrubbing, key moves and new keys follow its rows.
    const int grids[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
    ImGui::SetNextItemWidth(50);
    const bool choosing = ImGui::BeginCombo("rows/beat", std::to_string(ctx.doc.RowsPerBeat()).c_str());
    UiProbe::Item("rows");
    if (choosing) {
        for (int rows : grids) {
            if (ImGui::Selectable(std::to_string(rows).c_str(), rows == ctx.doc.RowsPerBeat()) &&
                ctx.doc.SetRowsPerBeat(rows))
                ctx.status = CountText(rows, "row") + " a beat";
            UiProbe::Item("rows:" + std::to_string(rows));
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // BeginDisabled and EndDisabled must pair up, so the state is taken once for both buttons,
    // though DeleteSelectedKeys may empty ctx.keys between them.
    ImGui::BeginDisabled(ctx.keys.empty());
    if (ImGui::Button("Delete keys"))
        DeleteSelectedKeys(ctx);
    ImGui::SameLine();
    if (ImGui::Button("Copy keys"))
        CopySelectedKeys(ctx);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!ctx.doc.HasCopiedKeys());
    if (ImGui::Button("Paste keys here"))
        PasteKeysHere(ctx);
    ImGui::EndDisabled();
    ImGui::SameLine();
    // The loop's ends are cut to whole beats, so a loop from 4.5 to 8.75 acts on 4 to 8. The
    // labels are built from the same numbers and show the range that will be used.
    int in = static_cast<int>(ctx.transport.LoopIn()), out = static_cast<int>(ctx.transport.LoopOut());
    ImGui::BeginDisabled(ctx.selection.IsNone());
    std::string copyLabel = "Copy object keys " + std::to_string(in) + "-" + std::to_string(out) + " to here";
    if (ImGui::Button(copyLabel.c_str()) &&
        ctx.doc.CopyObjectKeys(ctx.selection, BeatTicks(in), BeatTicks(out), ctx.RowTicks()))
        ctx.status = "keys of beats " + std::to_string(in) + " to " + std::to_string(out) + " copied to beat " +
                     ctx.FrameText();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("every property of the selected object; the range is the loop's in and out");
    ImGui::SameLine();
    std::string deleteLabel = "Delete object keys " + std::to_string(in) + "-" + std::to_string(out);
    if (ImGui::Button(deleteLabel.c_str()) && ctx.doc.DeleteObjectKeys(ctx.selection, BeatTicks(in), BeatTicks(out)))
        ctx.status = "keys of beats " + std::to_string(in) + " to " + std::to_string(out) + " deleted";
    ImGui::EndDisabled();
    m_hitTools.DrawToolbar(ctx, m_music.Overview());
}

void TimelinePanel::Draw(EditorContext& ctx)
{
    DrawToolbar(ctx);
    ImVec2 avail = ImGui::GetContentRegionAvail();
    // Decided before DrawTracks runs, because a click there may change ctx.property; the height
    // given to the tracks and the presence of the curve then agree within the frame.
    bool curve = ctx.property >= 0;
    float tracksHeight = curve ? avail.y - kCurveHeight - 4.0f : avail.y;
    // ImGui's own wheel scrolling is off, as DrawTracks gives the wheel its own meanings.
    ImGui::BeginChild("tracks", ImVec2(0, tracksHeight), true, ImGuiWindowFlags_NoScrollWithMouse);
    DrawTracks(ctx);
    ImGui::EndChild();
    if (curve) {
        ImGui::BeginChild("curve", ImVec2(0, 0), true, ImGuiWindowFlags_NoScrollWithMouse);
        DrawCurve(ctx);
        ImGui::EndChild();
    }
    m_hitTools.DrawDialogs(ctx);
}

void TimelinePanel::DrawTracks(EditorContext& ctx)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 size = ImGui::GetContentRegionAvail();
    float rowHeight = ImGui::GetTextLineHeightWithSpacing() + 2.0f;
    m_x0 = origin.x + kLabelWidth;
    float x1 = origin.x + size.x;
    ImGuiIO& io = ImGui::GetIO();

    // Wheel: scroll in time (vertical scrolling with Shift); Ctrl: zoom.
    bool hovered = ImGui::IsWindowHovered();
    if (hovered && io.MouseWheel != 0.0f) {
        if (io.KeyCtrl) {
            // The beat under the mouse is read at the old zoom, then the first beat is solved so
            // that it stays there. With the mouse 100 pixels into the tracks over beat 14, going
            // from 20 to 40 pixels a beat moves the first beat from 9 to 14 - 100 / 40 = 11.5.
            float beatAtMouse = XToBeat(io.MousePos.x);
            m_pixelsPerBeat = TimelineZoom::Wheel(m_pixelsPerBeat, io.MouseWheel);
            m_firstBeat = beatAtMouse - (io.MousePos.x - m_x0) / m_pixelsPerBeat;
        } else if (io.KeyShift) {
            ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseWheel * rowHeight * 3.0f);
        } else {
            // One notch moves 40 pixels at whatever zoom: 2 beats at 20 pixels a beat, half a beat
            // at 80.
            m_firstBeat -= io.MouseWheel * 40.0f / m_pixelsPerBeat;
        }
    }
    if (hovered && io.MouseWheelH != 0.0f)
        m_firstBeat -= io.MouseWheelH * 40.0f / m_pixelsPerBeat;
    if (m_firstBeat < 0.0f)
        m_firstBeat = 0.0f;
    // Keep the current beat in view when it moves (playing, stepping,
    // jumping); scrolling away from it by hand stays where it was put.
    float beat = ctx.Beat();
    if (m_bKeepScroll)
        m_lastBeat = beat;
    m_bKeepScroll = false;
    // The last 20 pixels on the right count as out of view. The view moves to put the beat four
    // beats from its left edge, or starts at 0 for beats under 4. A scrub is left out, since the
    // view would slide away under the held mouse.
    if (beat != m_lastBeat && m_mouse != Mouse::Scrub && (beat < m_firstBeat || BeatToX(beat) > x1 - 20.0f))
        m_firstBeat = std::max(0.0f, beat - 4.0f);
    m_lastBeat = beat;

    // The rows.
    m_rows.clear();
    // Row positions are screen coordinates that already include the vertical scroll, because they
    // start from the cursor's screen position. They hold for this frame alone.
    float y = origin.y + kRulerHeight + m_music.Height();
    for (int i = 0; i < ctx.doc.LayerCount(); ++i) {
        ObjectRef ref = ObjectRef::Layer(i);
        m_rows.push_back(Row{ref, -1, y});
        y += rowHeight;
        // m_expanded holds layer indices; an open layer is followed by its animatable properties,
        // strings excepted, whether or not they have keys.
        if (m_expanded.count(i)) {
            PropInfo info;
            for (int p = 0, n = ctx.doc.PropertyCount(ref); p < n; ++p)
                if (ctx.doc.Property(ref, p, info) && info.animable && info.kind != PropKind::String) {
                    m_rows.push_back(Row{ref, p, y});
                    y += rowHeight;
                }
        }
    }
    // A selected resource or the music has no row of its own among the layers, so its properties
    // are listed after them while it is selected.
    if (ctx.selection.kind == ObjectRef::Kind::Resource || ctx.selection.kind == ObjectRef::Kind::Music) {
        PropInfo info;
        for (int p = 0, n = ctx.doc.PropertyCount(ctx.selection); p < n; ++p)
            if (ctx.doc.Property(ctx.selection, p, info) && info.animable && info.kind != PropKind::String) {
                m_rows.push_back(Row{ctx.selection, p, y});
                y += rowHeight;
            }
    }
    // These rows carry their own label and probe name; the drawing below tells them from layer and
    // property rows by the label not being empty.
    for (const SyncTrackRow& track : SyncTrackRows(ctx.doc)) {
        m_rows.push_back(Row{track.ref, track.prop, y, track.label, track.probe});
        y += rowHeight;
    }
    float contentBottom = std::max(y, origin.y + size.y);
    // Reserve the space so the child scrolls vertically.
    ImGui::Dummy(ImVec2(size.x, contentBottom - origin.y));

    float clipTop = ImGui::GetWindowPos().y;
    float clipBottom = clipTop + ImGui::GetWindowHeight();
    // The ruler and the music strip stay put: rows scrolled up go under them,
    // hidden there and not taken by the mouse.
    const float rowsTop = clipTop + kRulerHeight + m_music.Height();
    float bpm = ctx.transport.Bpm();
    float lastBeat = XToBeat(x1);

    // Loop range and grid.
    if (ctx.transport.LoopOn())
        draw->AddRectFilled(ImVec2(std::max(m_x0, BeatToX(ctx.transport.LoopIn())), clipTop),
                            ImVec2(std::min(x1, BeatToX(ctx.transport.LoopOut())), clipBottom),
                            IM_COL32(80, 120, 200, 40));
    // Rows of the grid where they stand apart, beats, else bars.
    const int rows = ctx.doc.RowsPerBeat();
    // With 4 rows a beat the row lines appear from 24 pixels a beat on. The inner loop starts at 1
    // because row 0 is the beat's own line, drawn below.
    if (m_pixelsPerBeat / rows >= 6.0f)
        for (int b = static_cast<int>(m_firstBeat); b <= static_cast<int>(lastBeat); ++b)
            for (int r = 1; r < rows; ++r) {
                const float x = BeatToX(b + static_cast<float>(r) / rows);
                if (x >= m_x0)
                    draw->AddLine(ImVec2(x, clipTop), ImVec2(x, clipBottom), IM_COL32(255, 255, 255, 7));
            }
    int beatStep = m_pixelsPerBeat >= 6.0f ? 1 : kBeatsPerBar;
    // The cast rounds the first beat down, so the first line may fall left of the tracks and is
    // skipped there.
    for (int b = static_cast<int>(m_firstBeat); b <= static_cast<int>(lastBeat) + 1; b += 1) {
        if (b % beatStep)
            continue;
        float x = BeatToX(static_cast<float>(b));
        if (x < m_x0)
            continue;
        bool bar = b % kBeatsPerBar == 0;
        draw->AddLine(ImVec2(x, clipTop), ImVec2(x, clipBottom),
                      bar ? IM_COL32(255, 255, 255, 45) : IM_COL32(255, 255, 255, 16));
    }

    // Rows: labels, then keys.
    std::vector<KeyRef> rowKeys;
    draw->PushClipRect(ImVec2(origin.x, rowsTop), ImVec2(x1, clipBottom), true);
    for (const Row& row : m_rows) {
        if (row.y + rowHeight <= rowsTop || row.y > clipBottom)
            continue;
        const float shownTop = std::max(row.y, rowsTop);
        // Group headings have no object, and an empty selection would equal them; the IsNone test
        // keeps them from lighting up when nothing is selected.
        bool selectedObject = row.ref == ctx.selection && !row.ref.IsNone();
        if (row.prop < 0 && selectedObject)
            draw->AddRectFilled(ImVec2(origin.x, row.y), ImVec2(x1, row.y + rowHeight), IM_COL32(90, 90, 140, 60));
        if (row.prop >= 0 && selectedObject && row.prop == ctx.property)
            draw->AddRectFilled(ImVec2(origin.x, row.y), ImVec2(x1, row.y + rowHeight), IM_COL32(90, 140, 90, 50));
        std::string label;
        if (!row.label.empty()) {
            label = row.label;
            // Reports just the part of the row below the ruler and music strip, so a probe's
            // rectangle doesn't start under them.
            UiProbe::Rect(row.probe, origin.x, shownTop, x1 - origin.x, row.y + rowHeight - shownTop);
        } else if (row.prop < 0) {
            label = (m_expanded.count(row.ref.index) ? "v " : "> ") + ctx.doc.ObjectName(row.ref);
        } else {
            PropInfo info;
            ctx.doc.Property(row.ref, row.prop, info);
            label = "    " + info.name;
        }
        if (row.prop < 0 && row.label.empty())
            UiProbe::Rect("row:" + ctx.doc.ObjectName(row.ref), origin.x, shownTop, x1 - origin.x,
                          row.y + rowHeight - shownTop);
        // The label gets its own clip, ending 4 pixels before the tracks, so a long name can't run
        // in among the keys.
        draw->PushClipRect(ImVec2(origin.x, row.y), ImVec2(m_x0 - 4.0f, row.y + rowHeight), true);
        draw->AddText(ImVec2(origin.x + 4.0f, row.y + 2.0f), ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
        draw->PopClipRect();
        // Also refills m_rowEases, which the loop below reads with the same index; no other
        // RowKeys call may come between.
        RowKeys(ctx, row, rowKeys);
        draw->PushClipRect(ImVec2(m_x0, rowsTop), ImVec2(x1, clipBottom), true);
        float cy = row.y + rowHeight * 0.5f;
        for (size_t i = 0; i < rowKeys.size(); ++i) {
            const KeyRef& k = rowKeys[i];
            float x = TicksToX(k.ticks);
            // The 8 pixels of margin let a diamond whose centre is just outside still show its
            // visible part; the clip rectangle cuts the rest.
            if (x < m_x0 - 8.0f || x > x1 + 8.0f)
                continue;
            bool picked = Contains(ctx.keys, k);
            // While keys are dragged only their drawing moves; the document changes on release.
            // The offset is in whole rows, so 3 rows at 40 pixels a beat and 4 rows a beat show as
            // 30 pixels.
            float dx = 0.0f;
            if (picked && m_mouse == Mouse::MoveKeys)
                dx = static_cast<float>(DragRows(ctx, io.MousePos.x)) * m_pixelsPerBeat / rows;
            Diamond(draw, ImVec2(x + dx, cy), row.prop < 0 ? kKeyRadius - 1.0f : kKeyRadius,
                    picked ? IM_COL32(255, 210, 70, 255)
                           : (row.prop < 0 ? IM_COL32(170, 170, 190, 200) : IM_COL32(210, 210, 230, 255)));
            KeyEaseTools::DrawMark(draw, ImVec2(x + dx, cy), kKeyRadius - 1.0f, m_rowEases[i]);
        }
        draw->PopClipRect();
    }
    draw->PopClipRect();

    // The ruler, drawn last so it stays on top while scrolling.
    float rulerTop = clipTop;
    draw->AddRectFilled(ImVec2(origin.x, rulerTop), ImVec2(x1, rulerTop + kRulerHeight), IM_COL32(40, 40, 48, 255));
    for (int b = static_cast<int>(m_firstBeat); b <= static_cast<int>(lastBeat) + 1; ++b) {
        float x = BeatToX(static_cast<float>(b));
        if (x < m_x0)
            continue;
        bool bar = b % kBeatsPerBar == 0;
        if (!bar && m_pixelsPerBeat < 6.0f)
            continue;
        draw->AddLine(ImVec2(x, rulerTop + (bar ? 2.0f : 12.0f)), ImVec2(x, rulerTop + kRulerHeight),
                      IM_COL32(200, 200, 200, 160));
        // Bars narrower than 40 pixels are numbered every fourth: at 8 pixels a beat a bar takes
        // 32, and the numbers shown are 1, 5, 9 and so on.
        int everyBars = m_pixelsPerBeat * kBeatsPerBar < 40.0f ? 4 : 1;
        if (bar && (b / kBeatsPerBar) % everyBars == 0)
            draw->AddText(ImVec2(x + 2.0f, rulerTop + 1.0f), IM_COL32(220, 220, 220, 255),
                          std::to_string(b / kBeatsPerBar + 1).c_str());
    }
    draw->AddText(ImVec2(origin.x + 4.0f, rulerTop + 2.0f), IM_COL32(160, 160, 160, 255),
                  (FormatBarBeatRow(beat, rows) + "  " + FormatTime(beat, bpm)).c_str());
    // Drawn before the mouse handling, which needs to know whether this frame's click took a
    // marker; the result is -1 on frames without a left click.
    const int markerHit = DrawMarkers(ctx, rulerTop, x1);
    UiProbe::Rect("ruler", m_x0, rulerTop, x1 - m_x0, kRulerHeight);
    m_music.Draw(ctx, draw, m_x0, x1, rulerTop + kRulerHeight, m_firstBeat, m_pixelsPerBeat);
    m_hitTools.DrawTicks(ctx, draw, m_x0, x1, rulerTop + kRulerHeight, rulerTop + kRulerHeight + m_music.Height(),
                         m_firstBeat, m_pixelsPerBeat);
    // Where the music ends.
    const float endBeat = ctx.transport.MusicEndBeat();
    const float ex = BeatToX(endBeat);
    // An end of 0 or less draws nothing.
    if (endBeat > 0.0f && ex >= m_x0 && ex <= x1) {
        draw->AddLine(ImVec2(ex, rulerTop), ImVec2(ex, clipBottom), IM_COL32(120, 220, 120, 200), 2.0f);
        draw->AddText(ImVec2(ex + 3.0f, rulerTop + 1.0f), IM_COL32(120, 220, 120, 255), "music end");
        UiProbe::Rect("ruler:end", ex, rulerTop, 0, kRulerHeight);
    }
    // True keeps the press handling below from starting another gesture with the same click.
    const bool endTaken =
        m_end.Draw(ctx, draw, {m_x0, x1, m_firstBeat, m_pixelsPerBeat, rulerTop, kRulerHeight, clipBottom});
    // The current beat.
    float bx = BeatToX(beat);
    if (bx >= m_x0 && bx <= x1)
        draw->AddLine(ImVec2(bx, clipTop), ImVec2(bx, clipBottom), IM_COL32(255, 80, 80, 255), 1.5f);
    // Where the current beat is, with the scale, for the scripted checks.
    UiProbe::Rect("playhead", bx, clipTop, m_pixelsPerBeat, clipBottom - clipTop);

    // Mouse.
    ImVec2 mouse = io.MousePos;
    bool inside = hovered && mouse.x >= origin.x && mouse.x < x1 && mouse.y >= clipTop && mouse.y < clipBottom;
    // A press goes to the first that fits: a marker, the ruler or music strip (scrub), a label, a
    // key, and last the empty track area (box). Gestures start here only from Mouse::None, so a
    // running one is never replaced.
    if (ImGui::IsMouseClicked(0) && inside && m_mouse == Mouse::None && !m_music.Resizing() && !endTaken) {
        m_pressX = mouse.x;
        m_pressY = mouse.y;
        if (markerHit >= 0) {
            // A marker taken on the ruler: go there.
            ctx.Seek(ctx.doc.Markers()[static_cast<size_t>(markerHit)].beat);
        } else if (mouse.y < rowsTop) {
            if (mouse.x >= m_x0) {
                // Playback is paused, or the clock would keep moving the beat that the scrub sets
                // each frame.
                m_mouse = Mouse::Scrub;
                if (ctx.transport.IsPlaying())
                    ctx.transport.Pause();
            }
        } else {
            const Row* hit = nullptr;
            for (const Row& row : m_rows)
                if (mouse.y >= row.y && mouse.y < row.y + rowHeight)
                    hit = &row;
            if (hit && mouse.x < m_x0) {
                // Label: select the object (and property); the arrow opens a layer.
                ctx.selection = hit->ref;
                ctx.property = hit->prop;
                ctx.picked = EditorContext::Picked::Object;
                if (hit->prop < 0 && mouse.x < origin.x + 16.0f) {
                    // erase returns how many entries it removed, so 0 means the row was closed and
                    // it is opened instead.
                    if (!m_expanded.erase(hit->ref.index))
                        m_expanded.insert(hit->ref.index);
                }
            } else if (hit) {
                const std::vector<KeyRef> under = KeysUnder(ctx, *hit, mouse.x);
                if (!under.empty()) {
                    ctx.picked = EditorContext::Picked::Keys;
                    // Worked out before the selection changes, as the loop below adds to or
                    // removes from ctx.keys.
                    bool allPicked = std::all_of(under.begin(), under.end(),
                                                 [&](const KeyRef& k) { return Contains(ctx.keys, k); });
                    if (io.KeyShift) {
                        // With Shift the keys under the mouse are switched as one: if one of three
                        // was picked, the other two are added; if all three were, all are removed.
                        // That is why the erase can rely on the key being found.
                        for (const KeyRef& k : under) {
                            auto it = std::find(ctx.keys.begin(), ctx.keys.end(), k);
                            if (allPicked)
                                ctx.keys.erase(it);
                            else if (it == ctx.keys.end())
                                ctx.keys.push_back(k);
                        }
                    } else {
                        // Pressing on keys that are already selected keeps the whole selection, so
                        // many keys can be dragged by any one of them.
                        if (!allPicked)
                            ctx.keys = under;
                        m_mouse = Mouse::MoveKeys;
                    }
                } else {
                    // Shift keeps the present selection, and the box adds to it on release.
                    if (!io.KeyShift)
                        ctx.keys.clear();
                    m_mouse = Mouse::Box;
                }
            }
        }
    }
    // A right-click on keys selects them (unless they are selected already)
    // and opens their menu.
    if (ImGui::IsMouseClicked(1) && inside && m_mouse == Mouse::None && mouse.x >= m_x0 && mouse.y >= rowsTop) {
        for (const Row& row : m_rows) {
            if (mouse.y < row.y || mouse.y >= row.y + rowHeight)
                continue;
            const std::vector<KeyRef> under = KeysUnder(ctx, row, mouse.x);
            // The row under the mouse has been found, so with no key there the search ends and no
            // menu opens.
            if (under.empty())
                break;
            if (!std::all_of(under.begin(), under.end(), [&](const KeyRef& k) { return Contains(ctx.keys, k); }))
                ctx.keys = under;
            ctx.picked = EditorContext::Picked::Keys;
            KeyEaseTools::OpenMenu();
            break;
        }
    }
    // Called each frame and not just on the click, because an ImGui popup has to be submitted for
    // as long as it is open.
    KeyEaseTools::DrawMenu(ctx);
    if (m_mouse == Mouse::Scrub) {
        // The cursor goes to rows of the grid, in steps of 0.25 beat at 4 rows, and not before
        // beat 0. The sound below is given the mouse's beat before snapping, so it follows
        // movement within a row.
        float b = ctx.doc.Snap(std::max(0.0f, XToBeat(mouse.x)), 1.0f / rows);
        ctx.Seek(b);
    }
    m_scrub.Update(ctx, m_music.MusicPath(ctx), m_mouse == Mouse::Scrub ? std::max(0.0f, XToBeat(mouse.x)) : -1.0f);
    if (m_mouse == Mouse::Box && ImGui::IsMouseDown(0)) {
        draw->AddRect(ImVec2(std::min(m_pressX, mouse.x), std::min(m_pressY, mouse.y)),
                      ImVec2(std::max(m_pressX, mouse.x), std::max(m_pressY, mouse.y)), IM_COL32(255, 210, 70, 200));
    }
    // A dragged curve key is left out: DrawCurve must see the release itself, since it closes the
    // change it opened with ctx.Begin.
    if (!ImGui::IsMouseDown(0) && m_mouse != Mouse::None && m_mouse != Mouse::CurveKey) {
        if (m_mouse == Mouse::Box) {
            float xa = std::min(m_pressX, mouse.x), xb = std::max(m_pressX, mouse.x);
            // The box is cut off at rowsTop, so rows scrolled under the ruler aren't selected
            // through it. A row is taken when its middle lies in the box.
            float ya = std::max(rowsTop, std::min(m_pressY, mouse.y)), yb = std::max(m_pressY, mouse.y);
            for (const Row& row : m_rows) {
                float cy = row.y + rowHeight * 0.5f;
                if (cy < ya || cy > yb)
                    continue;
                RowKeys(ctx, row, rowKeys);
                for (const KeyRef& k : rowKeys) {
                    float x = TicksToX(k.ticks);
                    // The Contains test keeps a key from entering twice when Shift kept it
                    // selected from before.
                    if (x >= xa && x <= xb && !Contains(ctx.keys, k))
                        ctx.keys.push_back(k);
                }
            }
            if (!ctx.keys.empty())
                ctx.picked = EditorContext::Picked::Keys;
        } else if (m_mouse == Mouse::MoveKeys) {
            const int delta = DragRows(ctx, mouse.x);
            // Whole rows turned into ticks, the unit keys are stored in. A click without movement
            // gives 0 and changes nothing.
            const int64_t ticks = delta * ctx.doc.RowStep();
            if (delta != 0 && ctx.doc.MoveKeys(ctx.keys, ticks)) {
                // The selection names keys by their ticks, so it must move along with them or it
                // would no longer refer to the moved keys. This happens only when MoveKeys
                // succeeded.
                for (KeyRef& k : ctx.keys)
                    k.ticks += ticks;
                ctx.status = CountText(static_cast<long long>(ctx.keys.size()), "key") + " moved by " + CountText(delta, "row");
            }
        }
        m_mouse = Mouse::None;
    }
}

// Uses the samples DrawCurve has just taken, so it must run after them and with the same x0. toY
// must be the scale the curve is drawn with, or the shading won't meet it.
void TimelinePanel::DrawExcursions(const PropInfo& info, float x0, float x1, float y0, float y1, float textY,
                                   const std::function<float(double)>& toY)
{
    // The range's bounds, and the curve's parts beyond them shaded down (or
    // up) to the bound they cross.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 bound = IM_COL32(255, 120, 90, 110), shade = IM_COL32(255, 70, 50, 110);
    for (double limit : {info.minimum, info.maximum}) {
        const float y = toY(limit);
        // A bound more than 4 pixels outside the curve's area is not drawn.
        if (y >= y0 - 4.0f && y <= y1 + 4.0f)
            draw->AddLine(ImVec2(x0, y), ImVec2(x1, y), bound);
    }
    const std::vector<CurveExcursion> runs =
        FindCurveExcursions(m_sampleBeats, m_sampleValues, info.minimum, info.maximum);
    for (size_t i = 0; i < m_sampleValues.size(); ++i) {
        const double v = m_sampleValues[i];
        if (v >= info.minimum && v <= info.maximum)
            continue;
        // Samples lie two pixels apart, and the rectangle reaches one pixel to each side, so
        // neighbours meet without a gap.
        const float x = x0 + 2.0f * static_cast<float>(i);
        // The bound is held near the visible area; with a range of 0 to 1 and a value of 1.5 the
        // shade runs from the line at 1 to the curve at 1.5.
        const float a = std::clamp(toY(v > info.maximum ? info.maximum : info.minimum), y0 - 4.0f, y1 + 4.0f);
        const float b = toY(v);
        draw->AddRectFilled(ImVec2(x - 1.0f, std::min(a, b)), ImVec2(x + 1.0f, std::max(a, b)), shade);
    }
    // For the scripted checks: runs in view, the first one's beats in thousandths.
    UiProbe::Rect("curve:outside", static_cast<float>(runs.size()),
                  runs.empty() ? 0.0f : std::round(runs[0].firstBeat * 1e3f),
                  runs.empty() ? 0.0f : std::round(runs[0].lastBeat * 1e3f), 0.0f);
    if (runs.empty())
        return;
    // Only the first run is spelled out; the others are summed up as "and more".
    const CurveExcursion& r = runs[0];
    char text[160];
    std::snprintf(text, sizeof text, "%s %g in view: beats %.2f to %.2f (to %.3g)%s", r.above ? "above" : "below",
                  r.above ? info.maximum : info.minimum, r.firstBeat, r.lastBeat, r.extreme,
                  runs.size() > 1 ? ", and more" : "");
    draw->AddText(ImVec2(x0 + 4.0f, textY), IM_COL32(255, 130, 100, 255), text);
}

// The mouse's travel since the press in rows, rounded to the nearest: 32 pixels at 40 pixels a
// beat and 4 rows a beat is 3.2, so 3. The drawing during the drag and the move on release both
// use it, so keys land where they were shown.
int TimelinePanel::DragRows(EditorContext& ctx, float mouseX) const
{
    return static_cast<int>(std::lround((mouseX - m_pressX) / m_pixelsPerBeat * ctx.doc.RowsPerBeat()));
}

int TimelinePanel::DrawMarkers(EditorContext& ctx, float rulerTop, float x1)
{
    // Flags on the ruler with their names; a click on one goes there, a
    // right-click opens it for renaming or deleting.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool overRuler = ImGui::IsWindowHovered() && mouse.y >= rulerTop && mouse.y < rulerTop + kRulerHeight;
    int hit = -1;
    const OMZ_MarkerList& markers = ctx.doc.Markers();
    for (size_t i = 0; i < markers.size(); ++i) {
        const float x = BeatToX(markers[i].beat);
        if (x < m_x0 || x > x1)
            continue;
        const float width = ImGui::CalcTextSize(markers[i].name.c_str()).x + 6.0f;
        draw->AddRectFilled(ImVec2(x, rulerTop + 10.0f), ImVec2(x + width, rulerTop + kRulerHeight),
                            IM_COL32(200, 140, 40, 220));
        draw->AddLine(ImVec2(x, rulerTop), ImVec2(x, rulerTop + kRulerHeight), IM_COL32(255, 180, 60, 255), 2.0f);
        draw->AddText(ImGui::GetFont(), ImGui::GetFontSize() * 0.8f, ImVec2(x + 3.0f, rulerTop + 8.0f),
                      IM_COL32(20, 20, 20, 255), markers[i].name.c_str());
        UiProbe::Rect("marker:" + markers[i].name, x, rulerTop, width, kRulerHeight);
        // The flag can be taken from 3 pixels left of its line to the end of its name. Where flags
        // overlap, the later one wins, which is also the one drawn on top.
        if (overRuler && mouse.x >= x - 3.0f && mouse.x < x + width)
            hit = static_cast<int>(i);
    }
    if (hit >= 0 && ImGui::IsMouseClicked(1))
        ctx.renameMarker = hit;
    // A marker that is merely hovered or right-clicked is not reported, so the caller seeks on a
    // left click alone.
    return ImGui::IsMouseClicked(0) ? hit : -1;
}

void TimelinePanel::DrawCurve(EditorContext& ctx)
{
    ObjectRef ref = ctx.selection;
    int prop = ctx.property;
    PropInfo info;
    if (!ctx.doc.Property(ref, prop, info) || info.kind == PropKind::String) {
        ImGui::TextDisabled("Select a numeric property to see its curve.");
        return;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 size = ImGui::GetContentRegionAvail();
    float x0 = origin.x + kLabelWidth, x1 = origin.x + size.x;
    float y0 = origin.y + 4.0f, y1 = origin.y + size.y - 4.0f;
    // Too small an area is left undrawn; past this point there are at least 6 samples and the
    // height can be divided by.
    if (x1 - x0 < 10.0f || y1 - y0 < 10.0f)
        return;
    // Samples every two pixels over the beats in view.
    int count = static_cast<int>((x1 - x0) / 2.0f) + 1;
    // A curve 1200 pixels wide takes 601 samples, the last falling on its right edge.
    m_sampleBeats.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_sampleBeats[static_cast<size_t>(i)] = XToBeat(x0 + 2.0f * i);
    // The sizes must match, since beats and values are read by the same index from here on.
    if (!ctx.doc.SampleCurve(ref, prop, m_sampleBeats, m_sampleValues) ||
        m_sampleValues.size() != m_sampleBeats.size())
        return;
    std::vector<KeyInfo> keys = ctx.doc.Keys(ref, prop);
    // The vertical range follows the values in view, except while a key is
    // being dragged (the scale would run away from the mouse).
    if (m_mouse != Mouse::CurveKey) {
        double low = m_sampleValues[0], high = m_sampleValues[0];
        for (double v : m_sampleValues)
            low = std::min(low, v), high = std::max(high, v);
        // All the property's keys count, in view or not, so each of them has a place within the
        // vertical scale.
        for (const KeyInfo& k : keys)
            low = std::min(low, k.value), high = std::max(high, k.value);
        m_hitTools.WidenRange(ref, prop, low, high);
        // A flat curve would make toY divide by zero. A constant 3 is widened to 2 .. 4, and the
        // margin of 0.16 gives 1.84 .. 4.16.
        if (high - low < 1e-6)
            low -= 1.0, high += 1.0;
        double margin = (high - low) * 0.08;
        m_curveLow = low - margin;
        m_curveHigh = high + margin;
    }
    // Screen y grows downwards, so the low end maps to y1 at the bottom and the high end to y0.
    auto toY = [&](double v) { return static_cast<float>(y1 - (v - m_curveLow) / (m_curveHigh - m_curveLow) * (y1 - y0)); };
    // The panel's height spans the range shown: a key moves by the mouse's
    // travel on that scale, wherever on the key it was taken.
    auto byTravel = [&](float dy) { return -dy / (y1 - y0) * (m_curveHigh - m_curveLow); };

    draw->AddText(ImVec2(origin.x + 4.0f, origin.y + 2.0f), ImGui::GetColorU32(ImGuiCol_Text), info.name.c_str());
    char range[64];
    std::snprintf(range, sizeof range, "%.3g .. %.3g", m_curveLow, m_curveHigh);
    draw->AddText(ImVec2(origin.x + 4.0f, origin.y + 18.0f), IM_COL32(150, 150, 150, 255), range);
    draw->AddText(ImVec2(origin.x + 4.0f, origin.y + 34.0f), IM_COL32(150, 150, 150, 255),
                  info.interpolate ? "interpolated" : "stepped");
    draw->PushClipRect(ImVec2(x0, origin.y), ImVec2(x1, origin.y + size.y), true);
    UiProbe::Rect("curve", x0, y0, x1 - x0, y1 - y0);
    // The values at the bottom and the top of the curve's rectangle.
    UiProbe::Rect("curverange", static_cast<float>(m_curveLow), static_cast<float>(m_curveHigh), 0.0f, 0.0f);
    if (info.hasRange && info.maximum > info.minimum)
        DrawExcursions(info, x0, x1, y0, y1, origin.y + 2.0f, toY);
    for (size_t i = 1; i < m_sampleValues.size(); ++i)
        draw->AddLine(ImVec2(x0 + 2.0f * (i - 1), toY(m_sampleValues[i - 1])), ImVec2(x0 + 2.0f * i, toY(m_sampleValues[i])),
                      IM_COL32(120, 200, 255, 255), 1.5f);
    m_hitTools.DrawPreview(ctx, draw, ref, prop, [&](double b) { return BeatToX(static_cast<float>(b)); }, toY);
    float bx = BeatToX(ctx.Beat());
    draw->AddLine(ImVec2(bx, origin.y), ImVec2(bx, origin.y + size.y), IM_COL32(255, 80, 80, 200));
    ImGuiIO& io = ImGui::GetIO();
    ImVec2 mouse = io.MousePos;
    bool hovered = ImGui::IsWindowHovered();
    for (const KeyInfo& k : keys) {
        ImVec2 c(TicksToX(k.ticks), toY(k.value));
        // Ticks are enough to tell the dragged key, as the keys here all belong to one property.
        bool dragged = m_mouse == Mouse::CurveKey && m_curveKey.ticks == k.ticks;
        if (c.x >= x0 && c.x <= x1)
            UiProbe::Rect("curvekey:" + OMZ_KeyFrameText(k.ticks), c.x, c.y, 0.0f, 0.0f);
        draw->AddCircleFilled(c, kKeyRadius, dragged ? IM_COL32(255, 210, 70, 255) : IM_COL32(230, 230, 240, 255));
        KeyEaseTools::DrawMark(draw, c, kKeyRadius, k.ease);
        // Taking a key sets m_mouse, so of two keys within reach the earlier one is taken and the
        // rest of the loop starts nothing.
        if (hovered && m_mouse == Mouse::None && ImGui::IsMouseClicked(0) && std::fabs(mouse.x - c.x) <= kKeyRadius + 2 &&
            std::fabs(mouse.y - c.y) <= kKeyRadius + 2) {
            m_mouse = Mouse::CurveKey;
            m_curveKey = KeyRef{ref, prop, k.ticks};
            m_curvePressY = mouse.y;
            // The value at the press is kept and the whole travel added to it each frame, so
            // rounding never adds up and the key doesn't jump to the mouse.
            m_curveKeyValue = k.value;
            // Stays open until the button is released, so the many SetKeyValue calls of one drag
            // make one change.
            ctx.Begin();
        }
    }
    draw->PopClipRect();
    if (m_mouse == Mouse::CurveKey) {
        if (ImGui::IsMouseDown(0)) {
            // Over a height of 100 pixels showing 0 to 10, moving 20 pixels up adds 2. The scale
            // is frozen during the drag, which keeps this ratio constant.
            double v = m_curveKeyValue + byTravel(mouse.y - m_curvePressY);
            if (info.kind == PropKind::Int)
                v = std::round(v);
            ctx.doc.SetKeyValue(m_curveKey, v);
            ImGui::SetTooltip("beat %s: %.3f", OMZ_KeyFrameText(m_curveKey.ticks).c_str(), v);
        } else {
            ctx.End();
            m_mouse = Mouse::None;
        }
    }
}
