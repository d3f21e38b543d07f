#pragma once
// Every MIDI input port the MIDI library finds, through its ALSA and JACK
// back ends: each port's messages are read on the library's thread
// (MidiReader) and their control events queued for the interface.
#include <memory>
#include <string>
#include <vector>

class ControlQueue;

class MidiInput {
public:
    explicit MidiInput(ControlQueue& queue);
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // Closes the ports open and opens every port found now. Returns how
    // many are open; problems (a back end with no server) are quiet.
    int OpenAll();
    void CloseAll();
    // "name (ALSA)" of every open port.
    std::vector<std::string> PortNames() const;

private:
    struct Port;
    ControlQueue& m_queue;
    std::vector<std::unique_ptr<Port>> m_ports;
};
