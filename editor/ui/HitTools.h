#pragma once
// Keys from the music in the timeline: the hits of each band (HitDetect.h)
// as ticks over the music strip, each band shown or not; "Hits to markers"
// and "Hits to keys" over the selected keys' span, else the loop range; and
// "Follow the music" on the selected float property, whose proposed curve
// is drawn over the property's own until it is applied. Each is one undo
// step. Hits are found off the interface's thread (HitJob).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "FollowMusic.h"
#include "HitJob.h"
#include "HitKeys.h"

struct EditorContext;

class HitTools {
public:
    // Wakes the interface's loop (an SDL event) when hits are found.
    HitTools();

    // A row of the timeline's toolbar: the bands' ticks and the actions.
    void DrawToolbar(EditorContext& ctx, const std::shared_ptr<const MusicOverview>& overview);
    // The shown bands' hits as ticks over the music strip, [top, bottom).
    void DrawTicks(EditorContext& ctx, ImDrawList* draw, float x0, float x1, float top, float bottom, float firstBeat,
                   float pixelsPerBeat) const;
    // Over the curve of ref's property prop: the proposed curve of Follow.
    void DrawPreview(EditorContext& ctx, ImDrawList* draw, ObjectRef ref, int prop,
                     const std::function<float(double)>& beatToX, const std::function<float(double)>& toY) const;
    // Widens [low, high] to the proposed curve's values, when it is shown
    // over ref's property prop.
    void WidenRange(ObjectRef ref, int prop, double& low, double& high) const;
    // The dialogs of Hits to keys and Follow the music, every frame.
    void DrawDialogs(EditorContext& ctx);

private:
    // Where the actions write: the selected keys' span, else the loop range.
    struct Span {
        int64_t first = 0, last = 0;
        std::string text; // "beats 8 to 40 (loop)"
    };
    Span TargetSpan(EditorContext& ctx) const;
    static MusicBeats Beats(EditorContext& ctx);
    // The selected property when it is a keyable float (its info filled),
    // else false with why in the status.
    static bool TargetProperty(EditorContext& ctx, PropInfo& info);
    void HitsToMarkers(EditorContext& ctx);
    void OpenHitKeys(EditorContext& ctx);
    void OpenFollow(EditorContext& ctx);
    void DrawHitKeysDialog(EditorContext& ctx);
    void DrawFollowDialog(EditorContext& ctx);
    // Whether the follow's proposed curve is shown over ref's property prop.
    bool Previewing(ObjectRef ref, int prop) const;
    // The follow's rows and kept keys for the options as they stand.
    void UpdateFollowPreview(EditorContext& ctx);

    HitJob m_job;
    std::shared_ptr<const MusicOverview> m_overview;
    std::shared_ptr<const HitList> m_hits;
    bool m_shown[kHitBandCount] = {true, false, true, false};
    int m_markerBand = 0;

    // Hits to keys.
    bool m_keysOpen = false;
    int m_keysBand = 0;
    int m_fallEase = 0; // index into the fall eases offered
    HitKeyOptions m_keyOptions;
    ObjectRef m_keysRef;
    int m_keysProp = -1;

    // Follow the music.
    bool m_followOpen = false;
    int m_followBand = 0;
    FollowOptions m_follow;
    float m_attackMs = 5.0f, m_releaseMs = 150.0f;
    float m_tolerancePercent = 0.5f; // of the range's width
    ObjectRef m_followRef;
    int m_followProp = -1;
    Span m_followSpan;
    std::vector<CurveSample> m_followSamples;
    std::vector<FloatKeyWrite> m_followKeys;
    bool m_followDirty = true;
    const MusicOverview* m_followOverview = nullptr; // the preview's
};
