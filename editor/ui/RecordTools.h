#pragma once
// Record mode and the controllers in the editor.
//
// Record mode (R, or the red button in the transport) armed, playing, a
// touch starts a take on a float property: a bound controller moving, or
// the selected property changed by its inspector slider or a drag in the
// preview. From then on the property holds the value last played; on every
// grid row the music passes it is sampled at the beat that was heard (the
// music's own position, which the audio output places its latency behind
// the clock; the clock's beat without music), and keyed at the current row
// so that the preview shows it. Pausing (or the music going back: a loop's
// wrap, a seek) ends the takes: each property's keys over the span played
// are replaced by its take, thinned, all as one undo step.
//
// Paused (or playing without record mode), a bound controller sets the
// value at the current row as a typed value would; a run of movements of
// one control is one step.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ControlBindings.h"
#include "ControlEvent.h"
#include "EditorDocument.h"
#include "RecordTake.h"

class Controllers;
struct EditorContext;

class RecordTools {
public:
    RecordTools();
    ~RecordTools();

    // Opens the controllers (OSC on oscPort, 0: none); returns the status
    // line saying what listens, or that no device was found.
    std::string Start(int oscPort);
    // Pushes a wake-up into the window's event queue when controller input
    // arrives, so that an idle editor paints it at once.
    static void WakeWindow();

    bool Armed() const { return m_armed; }
    void ToggleArmed(EditorContext& ctx);
    // The red button (in the transport).
    void DrawButton(EditorContext& ctx);

    // Each frame, after the clock moved and before the preview draws:
    // controller input, the takes' rows, the bindings of the document.
    void BeforeRender(EditorContext& ctx);
    // After the panels: a slider or a drag that changed the selected
    // property starts or feeds its take.
    void AfterPanels(EditorContext& ctx);
    // The frame was presented at now, having taken frameSeconds.
    void FrameShown(double now, double frameSeconds);
    // Ends the takes now (before an undo, redo or another document).
    void Finish(EditorContext& ctx);
    // Another document (opened or new): its own bindings are read, those
    // learned for the last are not carried over.
    void DocumentReplaced();

    // The controllers window (View > Controllers).
    bool& WindowOpen() { return m_windowOpen; }
    void DrawWindow(EditorContext& ctx);
    // Figures for --stats.
    std::string Stats() const;

private:
    struct Take;
    Take* TakeOf(ObjectRef obj, int prop);
    void AfterPanelsWork(EditorContext& ctx);
    void Touch(EditorContext& ctx, ObjectRef obj, int prop, float value);
    void ApplyEvent(EditorContext& ctx, const ControlEvent& event);
    void Learn(EditorContext& ctx, const ControlEvent& event);
    bool Resolve(EditorContext& ctx, const ControlBinding& binding, ObjectRef& obj, int& prop) const;
    void FollowDocument(EditorContext& ctx);
    void SaveBindings(EditorContext& ctx);

    std::unique_ptr<Controllers> m_controllers;
    std::vector<ControlEvent> m_events; // this frame's
    bool m_armed = false;
    bool m_changeOpen = false;          // the takes' undo step
    std::vector<std::unique_ptr<Take>> m_takes;
    double m_lastHeard = 0.0;
    double m_shownBefore = 0.0;         // the selected property before the panels
    bool m_haveShownBefore = false;

    std::vector<ControlBinding> m_bindings;
    std::string m_docPath;              // the document they were read for
    std::string m_bindingsPath;
    bool m_learning = false;
    std::string m_lastControl;          // for the window
    double m_lastValue = 0.0;
    std::string m_lastSetText;          // the text after a controller's last set (paused)
    std::string m_lastSetControl;
    uint64_t m_ignoredShown = 0;
    bool m_windowOpen = false;

    // Figures: frames while a take runs, and controller input to picture.
    long m_recordFrames = 0;
    double m_recordFrameSum = 0.0, m_recordFrameLongest = 0.0;
    double m_workSeconds = 0.0; // this frame's, in BeforeRender and AfterPanels
    double m_recordWorkSum = 0.0, m_recordWorkLongest = 0.0;
    double m_pendingReceived = -1.0;    // the oldest input applied this frame
    long m_delays = 0;
    double m_delaySum = 0.0, m_delayLongest = 0.0;
};
