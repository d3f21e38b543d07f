#pragma once
// Keys over beats: a row per layer (the keys of all its properties), which
// opens to a row per animated property; a ruler of beats and bars to scrub
// on; the loop range and the current beat. Keys are selected by click,
// shift-click or a box, moved by dragging (by rows of the key grid, which
// the toolbar sets), deleted, copied and pasted at the current row; a
// right-click opens their menu (KeyEaseTools: their eases). The
// ruler shows the markers, the music's end and the demo's own end, which
// drags. Below, the
// curve of the selected numeric property as the kernel evaluates it, whose
// keys can be dragged up and down to change their values; where it leaves
// the property's range (an interpolated curve overshooting its keys) it is
// shaded.
#include <functional>
#include <set>
#include <vector>

#include "DemoEndTools.h"
#include "EditorDocument.h"
#include "HitTools.h"
#include "MusicStrip.h"
#include "ScrubPreview.h"

struct EditorContext;

class TimelinePanel {
public:
    void Draw(EditorContext& ctx);

    static void DeleteSelectedKeys(EditorContext& ctx);
    static void CopySelectedKeys(EditorContext& ctx);
    static void PasteKeysHere(EditorContext& ctx);

    // The view, kept per document: pixels per beat (TimelineZoom) and the first
    // beat shown. A first beat set here stays until the beat moves.
    float Zoom() const { return m_pixelsPerBeat; }
    float FirstBeat() const { return m_firstBeat; }
    void SetZoom(float pixelsPerBeat);
    void SetFirstBeat(float beat);
    // The music summary's readiness, time and size, for --stats.
    std::string MusicStats() const { return m_music.Stats(); }
    bool MusicPending() const { return m_music.Pending(); }

private:
    struct Row {
        ObjectRef ref;
        int prop; // -1: the layer's summary row
        float y;
    };
    void DrawToolbar(EditorContext& ctx);
    void DrawTracks(EditorContext& ctx);
    void DrawCurve(EditorContext& ctx);
    // Where the sampled curve leaves the property's range: the bounds, the
    // parts beyond them shaded, and a line of text at textY saying where.
    void DrawExcursions(const PropInfo& info, float x0, float x1, float y0, float y1, float textY,
                        const std::function<float(double)>& toY);
    // The row's keys; m_rowEases gets their eases, in the same order.
    void RowKeys(EditorContext& ctx, const Row& row, std::vector<KeyRef>& keys);
    // The row's keys drawn within reach of x.
    std::vector<KeyRef> KeysUnder(EditorContext& ctx, const Row& row, float x);
    float BeatToX(float beat) const { return m_x0 + (beat - m_firstBeat) * m_pixelsPerBeat; }
    float XToBeat(float x) const { return m_firstBeat + (x - m_x0) / m_pixelsPerBeat; }
    float TicksToX(int64_t ticks) const { return BeatToX(static_cast<float>(OMZ_TicksToFrame(ticks))); }
    // Rows the mouse has travelled since the press.
    int DragRows(EditorContext& ctx, float mouseX) const;
    // Draws the markers on the ruler; the one clicked on, or -1.
    int DrawMarkers(EditorContext& ctx, float rulerTop, float x1);

    float m_pixelsPerBeat = 14.0f;
    float m_firstBeat = 0.0f;
    float m_x0 = 0.0f;
    float m_lastBeat = -1.0f;
    bool m_bKeepScroll = false; // SetFirstBeat: not scrolled to the beat yet
    std::set<int> m_expanded; // layer indices shown with their property rows
    std::vector<Row> m_rows;
    std::vector<OMZ_KeyEase> m_rowEases;
    MusicStrip m_music;  // under the ruler
    DemoEndLine m_end;   // the demo's own end, on the ruler
    ScrubPreview m_scrub;
    HitTools m_hitTools; // hits and follow the music

    enum class Mouse { None, Scrub, Box, MoveKeys, CurveKey };
    Mouse m_mouse = Mouse::None;
    float m_pressX = 0.0f, m_pressY = 0.0f;
    KeyRef m_curveKey;
    float m_curvePressY = 0.0f;   // where the dragged key was taken
    double m_curveKeyValue = 0.0; // and its value then
    double m_curveLow = 0.0, m_curveHigh = 1.0;
    std::vector<float> m_sampleBeats;   // reused between frames
    std::vector<double> m_sampleValues;
};
