#pragma once
// The editor's controllers: the MIDI ports and the OSC socket feeding one
// queue, and the line the status says about them.
#include <cstdint>
#include <string>
#include <vector>

#include "ControlQueue.h"
#include "MidiInput.h"
#include "OscInput.h"

class Controllers {
public:
    Controllers() : m_midi(m_queue), m_osc(m_queue) {}

    // Opens the MIDI ports and, with oscPort above 0, the OSC socket on
    // 127.0.0.1. Returns the line for the status: what listens, or that
    // no device was found.
    std::string Start(int oscPort);
    // See ControlQueue::SetWake; before Start.
    void SetWake(void (*wake)()) { m_queue.SetWake(wake); }
    // Opens the MIDI ports found now (one plugged in since).
    std::string RescanMidi();
    void Stop();

    // The interface's thread, once a frame.
    void TakeEvents(std::vector<ControlEvent>& events) { m_queue.TakeAll(events); }
    // Messages ignored (unknown MIDI, malformed OSC) and events dropped
    // because the interface fell behind, so far.
    uint64_t Ignored() const { return m_queue.Ignored(); }
    uint64_t Dropped() const { return m_queue.Dropped(); }
    std::vector<std::string> MidiPorts() const { return m_midi.PortNames(); }
    int OscPort() const { return m_osc.Listening() ? m_oscPort : 0; }

private:
    std::string Describe(const std::string& oscError) const;

    ControlQueue m_queue;
    MidiInput m_midi;
    OscInput m_osc;
    int m_oscPort = 0;
};
