/*
 * Receives OSC datagrams on a thread of its own and queues what the reader makes of them. Start
 * binds the socket before it launches the thread, so a port in use is reported to the caller at
 * once. The socket number doubles as the "listening" state, and the atomic stop flag is the signal
 * that ends the loop.
 */
#include "OscInput.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "ControlQueue.h"
#include "OscMessages.h"

OscInput::OscInput(ControlQueue& queue) : m_queue(queue) {}

OscInput::~OscInput() { Stop(); }

bool OscInput::Start(const std::string& address, int port, std::string& error)
{
    // A running listener ends first, so a failed restart leaves nothing listening.
    Stop();
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        error = "OSC: " + address + ":" + std::to_string(port) + " is no IPv4 address and port (1 to 65535)";
        return false;
    }
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        error = "OSC: cannot listen on " + address + ":" + std::to_string(port) + " (" + std::strerror(errno) +
                "): give another port with --osc-port";
        if (s >= 0)
            close(s);
        return false;
    }
    m_socket = s;
    m_stop = false;
    m_thread = std::thread(&OscInput::Run, this);
    return true;
}

void OscInput::Stop()
{
    if (m_socket < 0)
        return;
    // The thread is joined before the socket closes, so it cannot poll a descriptor that is closed
    // or already reused.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    close(m_socket);
    m_socket = -1;
}

void OscInput::Run()
{
    std::vector<uint8_t> buffer(kMaxOscPacketBytes);
    std::vector<ControlEvent> events;
    OscReader reader;
    uint64_t ignored = 0;
    while (!m_stop) {
        pollfd wait{m_socket, POLLIN, 0};
        // The 100 ms timeout bounds how long Stop waits for the loop to see the flag.
        if (poll(&wait, 1, 100) <= 0)
            continue;
        // MSG_TRUNC: the datagram's whole size, to refuse one cut short.
        const ssize_t size = recv(m_socket, buffer.data(), buffer.size(), MSG_TRUNC);
        if (size < 0)
            continue;
        events.clear();
        // An oversized datagram is passed as one byte more than the buffer holds, which the reader
        // refuses by size before it touches the bytes.
        reader.Read(buffer.data(), size_t(size) > buffer.size() ? buffer.size() + 1 : size_t(size), events);
        for (ControlEvent& event : events)
            m_queue.Push(std::move(event));
        // The reader keeps a running total, so only its growth since the last report is added.
        if (reader.Ignored() != ignored) {
            m_queue.CountIgnored(reader.Ignored() - ignored);
            ignored = reader.Ignored();
        }
    }
}
