#include "MidiInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <RtMidi.h>

#include "ControlQueue.h"
#include "MidiMessages.h"

struct MidiInput::Port {
    std::unique_ptr<RtMidiIn> in;
    MidiReader reader; // used on the library's thread only
    ControlQueue* queue = nullptr;
    std::string name;

    static void Received(double, std::vector<unsigned char>* message, void* user)
    {
        Port* port = static_cast<Port*>(user);
        if (!message)
            return;
        ControlEvent event;
        const uint64_t before = port->reader.Ignored();
        if (port->reader.Read(message->data(), message->size(), event))
            port->queue->Push(std::move(event));
        else if (port->reader.Ignored() != before)
            port->queue->CountIgnored(port->reader.Ignored() - before);
    }
};

namespace {

// The library reports problems by calling this instead of printing them.
void Quiet(RtMidiError::Type, const std::string&, void*) {}

// The MIDI library and the sound servers' client libraries print their own
// complaints while a back end looks for its server (no sequencer device,
// no JACK server: the usual case without any device). The editor says
// once in its status line what it found, so their lines are silenced while
// the ports are looked up, at start and on a rescan.
class SilentStderr {
public:
    SilentStderr()
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~SilentStderr()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
        }
    }
    SilentStderr(const SilentStderr&) = delete;
    SilentStderr& operator=(const SilentStderr&) = delete;

private:
    int m_saved = -1;
};

} // namespace

MidiInput::MidiInput(ControlQueue& queue) : m_queue(queue) {}

MidiInput::~MidiInput() { CloseAll(); }

void MidiInput::CloseAll()
{
    for (auto& port : m_ports) {
        try {
            port->in->cancelCallback();
            port->in->closePort();
        } catch (...) {
        }
    }
    m_ports.clear();
}

int MidiInput::OpenAll()
{
    CloseAll();
    SilentStderr quiet;
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    for (RtMidi::Api api : apis) {
        if (api != RtMidi::LINUX_ALSA && api != RtMidi::UNIX_JACK)
            continue;
        try {
            unsigned count = 0;
            {
                RtMidiIn probe(api, "omzedit");
                probe.setErrorCallback(Quiet, nullptr);
                count = probe.getPortCount();
            }
            for (unsigned i = 0; i < count; ++i) {
                auto port = std::make_unique<Port>();
                port->queue = &m_queue;
                port->in = std::make_unique<RtMidiIn>(api, "omzedit");
                port->in->setErrorCallback(Quiet, nullptr);
                const std::string name = port->in->getPortName(i);
                // Our own ports (another of our clients) and the system's
                // announcements are no controllers.
                if (name.empty() || name.find("omzedit") != std::string::npos ||
                    name.find("Midi Through") != std::string::npos || name.find("Announce") != std::string::npos)
                    continue;
                port->in->setCallback(&Port::Received, port.get());
                port->in->openPort(i, "omzedit in");
                port->name = name + (api == RtMidi::UNIX_JACK ? " (JACK)" : " (ALSA)");
                m_ports.push_back(std::move(port));
            }
        } catch (...) {
            // A back end without its server (no sequencer device, no JACK).
        }
    }
    return static_cast<int>(m_ports.size());
}

std::vector<std::string> MidiInput::PortNames() const
{
    std::vector<std::string> names;
    for (const auto& port : m_ports)
        names.push_back(port->name);
    return names;
}
