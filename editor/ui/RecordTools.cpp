/*
 * Turns values played on a controller, a slider or a preview drag into keys, and lets controllers
 * set values while paused. A frame goes through BeforeRender, AfterPanels and FrameShown in that
 * order: the first drains controller input, ends or advances the running takes and notes the
 * selected property's value, the second looks for a change the panels made to it, and the third
 * adds up the timings. Touch starts or feeds a take, and Finish writes the takes out inside the
 * document change that Touch opened. Bindings refer to objects by name and are looked up again at
 * each use.
 */
#include "RecordTools.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "Controllers.h"
#include "EditorContext.h"
#include "UiProbe.h"
#include "demo/OmzDemo.h"

namespace {

// Steady clock, so setting the system time cannot bend a measurement. Its zero point is arbitrary:
// only differences between two readings mean something.
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One wake-up waiting in the window's queue at most: a fader's flood of
// messages does not flood the event queue.
std::atomic<bool> g_wakePending{false};

std::string PropertyName(EditorContext& ctx, ObjectRef obj, int prop)
{
    PropInfo info;
    ctx.doc.Property(obj, prop, info);
    return "\"" + info.name + "\" of " + ctx.doc.ObjectName(obj);
}

} // namespace

struct RecordTools::Take {
    Take(ObjectRef obj, int prop, int rows, float v) : take(obj, prop, rows), value(v) {}
    RecordTake take;
    float value; // held since the last touch
};

// Defined here because the header only declares Take and Controllers, and a unique_ptr needs the
// complete type to delete what it holds.
RecordTools::RecordTools() = default;
RecordTools::~RecordTools() = default;

void RecordTools::WakeWindow()
{
    // The exchange sets the flag and tells whether it was set already, in one step, so of several
    // callers at once only one pushes an event. BeforeRender clears it.
    if (g_wakePending.exchange(true))
        return;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

std::string RecordTools::Start(int oscPort)
{
    m_controllers = std::make_unique<Controllers>();
    // Set before Start, so that the first message to arrive can already wake the window.
    m_controllers->SetWake(&RecordTools::WakeWindow);
    return m_controllers->Start(oscPort);
}

void RecordTools::ToggleArmed(EditorContext& ctx)
{
    m_armed = !m_armed;
    if (!m_armed)
        Finish(ctx);
    ctx.status = m_armed ? "record mode: while playing, a control moved or the selected property changed is "
                           "recorded on every row"
                         : "record mode off";
}

void RecordTools::DrawButton(EditorContext& ctx)
{
    // Read before the button, since a click can end the takes. The two colours pushed below are
    // popped whether or not it is clicked.
    const bool taking = !m_takes.empty();
    const ImVec4 red = m_armed ? ImVec4(0.85f, 0.1f, 0.1f, 1.0f) : ImVec4(0.45f, 0.12f, 0.12f, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, red);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.95f, 0.2f, 0.2f, 1.0f));
    if (ImGui::Button(taking ? "REC *" : "Rec", ImVec2(50, 0)))
        ToggleArmed(ctx);
    ImGui::PopStyleColor(2);
    UiProbe::Item("record");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Record mode (R): played values become keys");
}

// Linear search for the take of this property, null when none runs. The takes are held by pointer,
// so the result outlives growth of the list but not Finish, which clears it.
RecordTools::Take* RecordTools::TakeOf(ObjectRef obj, int prop)
{
    for (auto& t : m_takes)
        if (t->take.Object() == obj && t->take.Property() == prop)
            return t.get();
    return nullptr;
}

void RecordTools::Touch(EditorContext& ctx, ObjectRef obj, int prop, float value)
{
    PropInfo info;
    // Only float properties that can carry keys and are not shadowed are recorded. For others the
    // touch is dropped silently.
    if (!ctx.doc.Property(obj, prop, info) || info.kind != PropKind::Float || !info.keyable || info.shadowed)
        return;
    if (Take* t = TakeOf(obj, prop)) {
        // A running take only gets its new value here. Sampling is left to BeforeRender, so
        // several movements within one frame leave just the last.
        t->value = value;
        return;
    }
    // The first take opens the document change and later ones join it. It stays open across frames
    // until Finish, which is why ApplyEvent sets nothing while it is open.
    if (!m_changeOpen) {
        ctx.doc.BeginChange();
        m_changeOpen = true;
    }
    // Keyed from the start, so that the preview's keys are keys rather
    // than a new default value.
    if (!info.animable)
        ctx.doc.SetFlags(obj, prop, true, info.interpolate);
    m_takes.push_back(std::make_unique<Take>(obj, prop, ctx.doc.RowsPerBeat(), value));
    m_lastHeard = ctx.transport.HeardBeat();
    // Sampled at once, so the take begins at the beat of the touch and not at the next frame.
    m_takes.back()->take.Pass(m_lastHeard, value);
    ctx.status = "recording " + PropertyName(ctx, obj, prop);
}

void RecordTools::Finish(EditorContext& ctx)
{
    if (m_takes.empty() && !m_changeOpen)
        return;
    std::string said;
    for (auto& t : m_takes) {
        PropInfo info;
        // A property that can no longer be looked up loses its take, and the others are still
        // written.
        if (!ctx.doc.Property(t->take.Object(), t->take.Property(), info))
            continue;
        const float tolerance = TakeTolerance(info, t->take.Samples());
        if (ApplyTake(ctx.doc, t->take, tolerance)) {
            // Counted after the take was applied, so the figure covers all the property's keys,
            // those outside the recorded span included.
            const size_t keys = ctx.doc.Keys(t->take.Object(), t->take.Property()).size();
            char span[96];
            std::snprintf(span, sizeof span, " over beats %.2f to %.2f (%zu rows; %zu keys on it now)",
                          OMZ_TicksToFrame(t->take.FirstTicks()), OMZ_TicksToFrame(t->take.LastTicks()),
                          t->take.Samples().size(), keys);
            said += (said.empty() ? "recorded " : "; ") +
                    PropertyName(ctx, t->take.Object(), t->take.Property()) + span;
        }
    }
    m_takes.clear();
    // Closed only after every take is applied, so that they undo together. This also runs when no
    // take was left to write, as an open change must not outlive Finish.
    if (m_changeOpen) {
        ctx.doc.EndChange();
        m_changeOpen = false;
    }
    if (!said.empty())
        ctx.status = said;
}

void RecordTools::BeforeRender(EditorContext& ctx)
{
    const double start = Seconds();
    FollowDocument(ctx);
    // Cleared before the events are taken. The other way round, a message arriving between the two
    // steps would find the flag still set, push no wake-up, and wait in an idle editor.
    g_wakePending = false;
    if (m_controllers)
        m_controllers->TakeEvents(m_events);
    else
        m_events.clear();
    for (const ControlEvent& event : m_events) {
        // Keeps the earliest arrival of the frame, so the delay measured is that of the input that
        // waited longest. A negative value means no input is pending.
        if (m_pendingReceived < 0.0 || event.received < m_pendingReceived)
            m_pendingReceived = event.received;
        m_lastControl = event.control;
        m_lastValue = event.value;
        // The movement that binds a control does not also set the property. Learn switches
        // learning off, so the next event in the same batch already goes through the bindings.
        if (m_learning)
            Learn(ctx, event);
        else
            ApplyEvent(ctx, event);
    }
    // Reported only when the count has changed, so other status messages are not overwritten every
    // frame.
    if (m_controllers && m_controllers->Ignored() != m_ignoredShown) {
        m_ignoredShown = m_controllers->Ignored();
        ctx.status = "controllers: " + std::to_string(m_ignoredShown) +
                     " messages ignored so far (unknown MIDI messages, malformed OSC packets)";
    }

    if (!m_takes.empty()) {
        if (!ctx.transport.IsPlaying() || !m_armed) {
            Finish(ctx);
        } else {
            const double heard = ctx.transport.HeardBeat();
            // More than a second's beats on in one frame is a seek.
            const double jump = std::max(1.0, double(ctx.transport.Bpm()) / 60.0);
            // At 120 bpm a step of over 2 beats counts as a jump; at 40 bpm a second is 0.67
            // beats, so the floor of 1 applies. The small margin backwards absorbs rounding.
            if (heard < m_lastHeard - 1e-6 || heard > m_lastHeard + jump) {
                // The music went back (or jumped on): what was played so
                // far is a take.
                std::vector<std::pair<ObjectRef, std::pair<int, float>>> held;
                // Finish empties the list, so the held values are copied out first. Touching them
                // again starts new takes at the new place, in an undo step of their own.
                for (auto& t : m_takes)
                    held.push_back({t->take.Object(), {t->take.Property(), t->value}});
                Finish(ctx);
                for (auto& h : held)
                    Touch(ctx, h.first, h.second.first, h.second.second);
            }
            m_lastHeard = heard;
            for (auto& t : m_takes) {
                t->take.Pass(heard, t->value);
                // Shown at once: a key at the clock's row, which the take
                // replaces when it ends.
                ctx.doc.SetFloat(t->take.Object(), t->take.Property(), t->value);
                t->take.NoteWritten(ctx.RowTicks());
            }
        }
    }
    // Read after controllers and takes have written, so that their own writes do not look to
    // AfterPanels like a change made in a panel.
    m_haveShownBefore = ctx.property >= 0 && !ctx.selection.IsNone();
    if (m_haveShownBefore)
        m_shownBefore = ctx.doc.GetNumber(ctx.selection, ctx.property);
    m_workSeconds = Seconds() - start;
}

void RecordTools::AfterPanels(EditorContext& ctx)
{
    const double start = Seconds();
    AfterPanelsWork(ctx);
    // Added to the time BeforeRender stored, so BeforeRender must run first in the frame and
    // FrameShown last.
    m_workSeconds += Seconds() - start;
}

void RecordTools::AfterPanelsWork(EditorContext& ctx)
{
    if (!m_armed || !ctx.transport.IsPlaying() || !m_haveShownBefore || ctx.property < 0)
        return;
    const double now = ctx.doc.GetNumber(ctx.selection, ctx.property);
    if (now == m_shownBefore)
        return;
    // The slider or the drag keyed the current row: that key is the value
    // played.
    double played = now;
    const int64_t row = ctx.RowTicks();
    // When the current row holds no key, the value read above is taken as played.
    for (const KeyInfo& k : ctx.doc.Keys(ctx.selection, ctx.property))
        if (k.ticks == row)
            played = k.value;
    Touch(ctx, ctx.selection, ctx.property, static_cast<float>(played));
}

void RecordTools::FrameShown(double now, double frameSeconds)
{
    if (!m_takes.empty()) {
        ++m_recordFrames;
        m_recordFrameSum += frameSeconds;
        m_recordFrameLongest = std::max(m_recordFrameLongest, frameSeconds);
        m_recordWorkSum += m_workSeconds;
        m_recordWorkLongest = std::max(m_recordWorkLongest, m_workSeconds);
    }
    // Here now must come from the same clock as the events' arrival times. With input at 10.000
    // and 10.005 s and the picture at 10.020 s, one delay of 20 ms is counted. Resetting to -1
    // keeps later frames from counting it again.
    if (m_pendingReceived >= 0.0) {
        const double delay = now - m_pendingReceived;
        ++m_delays;
        m_delaySum += delay;
        m_delayLongest = std::max(m_delayLongest, delay);
        m_pendingReceived = -1.0;
    }
}

std::string RecordTools::Stats() const
{
    // With no frames recorded the divisor is 1, so the averages print as 0 instead of dividing by
    // zero.
    const double frames = m_recordFrames ? double(m_recordFrames) : 1.0;
    char text[480];
    std::snprintf(text, sizeof text,
                  "recording: %ld frames, %.2f ms on average, longest %.2f ms (recording's own work %.3f ms on "
                  "average, longest %.3f ms); controller input to the picture shown: %ld frames with input, "
                  "%.1f ms on average, longest %.1f ms; %llu controller messages ignored",
                  m_recordFrames, 1e3 * m_recordFrameSum / frames, 1e3 * m_recordFrameLongest,
                  1e3 * m_recordWorkSum / frames, 1e3 * m_recordWorkLongest, m_delays,
                  m_delays ? 1e3 * m_delaySum / double(m_delays) : 0.0, 1e3 * m_delayLongest,
                  static_cast<unsigned long long>(m_controllers ? m_controllers->Ignored() : 0));
    return text;
}

// Searches layers, then resources, then the music. The first object with the bound name that also
// has the property wins; a namesake without it is passed over. On failure obj is left alone, but
// prop may have been overwritten.
bool RecordTools::Resolve(EditorContext& ctx, const ControlBinding& binding, ObjectRef& obj, int& prop) const
{
    std::vector<ObjectRef> refs;
    for (int i = 0; i < ctx.doc.LayerCount(); ++i)
        refs.push_back(ObjectRef::Layer(i));
    for (int i = 0; i < ctx.doc.ResourceCount(); ++i)
        refs.push_back(ObjectRef::Resource(i));
    refs.push_back(ObjectRef::Music());
    for (ObjectRef ref : refs)
        if (ctx.doc.ObjectName(ref) == binding.object) {
            prop = ctx.FindProperty(ref, binding.propId);
            if (prop >= 0) {
                obj = ref;
                return true;
            }
        }
    return false;
}

void RecordTools::ApplyEvent(EditorContext& ctx, const ControlEvent& event)
{
    for (const ControlBinding& b : m_bindings) {
        if (b.control != event.control)
            continue;
        ObjectRef obj;
        int prop = -1;
        if (!Resolve(ctx, b, obj, prop))
            continue;
        const double value = b.ValueAt(event.value);
        if (ctx.transport.IsPlaying()) {
            if (m_armed)
                Touch(ctx, obj, prop, static_cast<float>(value));
            continue;
        }
        if (m_changeOpen || ctx.openChanges > 0)
            continue; // a slider or a drag holds the value
        // A run of one control's movements at one place is one step.
        if (event.control == m_lastSetControl && ctx.doc.Text() == m_lastSetText && ctx.doc.CanUndo())
            ctx.doc.JoinNextChange();
        // The text is remembered after the set, so the next movement of the same control finds it
        // unchanged and joins the step. An edit in between that alters the text starts a new one.
        if (ctx.doc.SetNumber(obj, prop, value)) {
            m_lastSetControl = event.control;
            m_lastSetText = ctx.doc.Text();
        } else if (!ctx.doc.Refusal().empty()) {
            ctx.status = ctx.doc.Refusal();
        }
    }
}

void RecordTools::Learn(EditorContext& ctx, const ControlEvent& event)
{
    PropInfo info;
    // Number properties that are not floats can be bound too: a control sets them while paused,
    // but Touch does not record them.
    if (ctx.property < 0 || !ctx.doc.Property(ctx.selection, ctx.property, info) || info.kind == PropKind::String ||
        info.shadowed || !info.keyable) {
        ctx.status = "Learn: select a number property in the inspector first";
        m_learning = false;
        return;
    }
    ControlBinding b;
    b.control = event.control;
    b.object = ctx.doc.ObjectName(ctx.selection);
    b.propId = info.id;
    // A property without a range gets 0 to 1, which can be edited in the controllers window.
    b.minimum = info.hasRange ? info.minimum : 0.0;
    b.maximum = info.hasRange ? info.maximum : 1.0;
    // One control drives one property.
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(),
                                    [&](const ControlBinding& o) { return o.control == b.control; }),
                     m_bindings.end());
    m_bindings.push_back(b);
    m_learning = false;
    ctx.status = "\"" + b.control + "\" moves " + PropertyName(ctx, ctx.selection, ctx.property);
    SaveBindings(ctx);
}

void RecordTools::DocumentReplaced()
{
    // Emptied first so that FollowDocument does not mistake these for bindings learned while
    // untitled and save them under the next document's name.
    m_bindings.clear();
    m_docPath = "\n"; // no path: read again
}

void RecordTools::FollowDocument(EditorContext& ctx)
{
    if (ctx.doc.Path() == m_docPath)
        return;
    // Learned while untitled and now saved under a name: kept for it.
    const bool carry = m_docPath.empty() && !m_bindings.empty();
    // Both paths are updated before SaveBindings, which writes to the new one. When bindings are
    // carried over, the list in memory is written out and none is read.
    m_docPath = ctx.doc.Path();
    m_bindingsPath = ControlBindingsPath(m_docPath);
    if (carry) {
        SaveBindings(ctx);
        return;
    }
    std::string error;
    if (!LoadControlBindings(m_bindingsPath, m_bindings, error))
        ctx.status = error;
}

void RecordTools::SaveBindings(EditorContext& ctx)
{
    if (m_bindingsPath.empty())
        return; // kept until the document has a name
    std::string error;
    if (!SaveControlBindings(m_bindingsPath, m_bindings, error))
        ctx.status = error;
}

void RecordTools::DrawWindow(EditorContext& ctx)
{
    if (!m_windowOpen)
        return;
    // Over the problems' corner at first, clear of the lists, the preview
    // and the inspector's upper part.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(std::max(0.0f, display.x - 470.0f), display.y * 0.45f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(460, 260), ImGuiCond_FirstUseEver);
    // ImGui wants End after every Begin, even when Begin returns false for a collapsed window.
    if (!ImGui::Begin("Controllers", &m_windowOpen)) {
        ImGui::End();
        return;
    }
    UiProbe::Item("controllers");
    if (m_controllers) {
        const std::vector<std::string> ports = m_controllers->MidiPorts();
        ImGui::TextDisabled("MIDI: %s", ports.empty() ? "no input" : ports.front().c_str());
        for (size_t i = 1; i < ports.size(); ++i)
            ImGui::TextDisabled("      %s", ports[i].c_str());
        ImGui::SameLine();
        if (ImGui::SmallButton("Rescan"))
            ctx.status = m_controllers->RescanMidi();
        if (m_controllers->OscPort() > 0)
            ImGui::TextDisabled("OSC: 127.0.0.1:%d", m_controllers->OscPort());
        else
            ImGui::TextDisabled("OSC: off");
        ImGui::TextDisabled("ignored %llu, dropped %llu", (unsigned long long)m_controllers->Ignored(),
                            (unsigned long long)m_controllers->Dropped());
    }
    ImGui::Text("last: %s %.3f", m_lastControl.empty() ? "-" : m_lastControl.c_str(), m_lastValue);
    if (ImGui::Button(m_learning ? "Moving a control binds it..." : "Learn"))
        m_learning = !m_learning;
    UiProbe::Item("learn");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Binds the next control moved to the property selected in the inspector");
    ImGui::Separator();
    // Removal waits until the loop is over, since erasing inside it would shift the entries still
    // to be drawn.
    int remove = -1;
    bool changed = false;
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        ControlBinding& b = m_bindings[i];
        // The rows share the labels "range" and "Remove"; the index tells their widgets apart.
        ImGui::PushID(static_cast<int>(i));
        ObjectRef obj;
        int prop = -1;
        // A binding whose object is missing stays in the list and works again once an object of
        // that name has the property.
        const bool found = Resolve(ctx, b, obj, prop);
        ImGui::Text("%s -> %s", b.control.c_str(),
                    found ? PropertyName(ctx, obj, prop).c_str() : (b.object + " (not in the document)").c_str());
        ImGui::SetNextItemWidth(180);
        // Edited in a copy that is written back only on Enter, so half-typed bounds never reach
        // the binding or its file.
        float range[2] = {float(b.minimum), float(b.maximum)};
        if (ImGui::InputFloat2("range", range, "%.3f", ImGuiInputTextFlags_EnterReturnsTrue)) {
            b.minimum = range[0];
            b.maximum = range[1];
            changed = true;
        }
        ImGui::SameLine();
        if (ImGui::SmallButton("Remove"))
            remove = static_cast<int>(i);
        UiProbe::Item("remove binding " + std::to_string(i));
        ImGui::PopID();
    }
    if (remove >= 0) {
        m_bindings.erase(m_bindings.begin() + remove);
        changed = true;
    }
    if (changed)
        SaveBindings(ctx);
    if (m_bindings.empty())
        ImGui::TextDisabled("No control bound: select a property, press Learn, move a control.");
    ImGui::End();
}
