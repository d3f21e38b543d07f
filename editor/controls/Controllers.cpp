/*
 * Starts and stops both inputs and words the status line from what is open afterwards, so a failed
 * OSC start still leaves the MIDI ports in use.
 */
#include "Controllers.h"

std::string Controllers::Start(int oscPort)
{
    m_midi.OpenAll();
    std::string oscError;
    m_oscPort = oscPort;
    if (oscPort > 0)
        m_osc.Start("127.0.0.1", oscPort, oscError);
    return Describe(oscError);
}

std::string Controllers::RescanMidi()
{
    m_midi.OpenAll();
    // A rescan leaves OSC alone and no earlier error is kept, so a socket that could not open at
    // the start reads "OSC off" here.
    return Describe(std::string());
}

void Controllers::Stop()
{
    m_osc.Stop();
    m_midi.CloseAll();
}

std::string Controllers::Describe(const std::string& oscError) const
{
    const size_t ports = m_midi.PortNames().size();
    std::string text = ports == 0 ? "No MIDI input found"
                                  : std::to_string(ports) + (ports == 1 ? " MIDI input" : " MIDI inputs");
    if (m_osc.Listening())
        text += "; OSC on 127.0.0.1:" + std::to_string(m_oscPort);
    else if (!oscError.empty())
        text += "; " + oscError;
    else
        text += "; OSC off";
    return text;
}
