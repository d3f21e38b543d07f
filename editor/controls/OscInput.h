#pragma once
// OSC over UDP: a socket on 127.0.0.1 (by default: packets from other
// machines are not taken) read on a thread of its own; each datagram is
// read by OscReader and its control events queued for the interface.
#include <atomic>
#include <string>
#include <thread>

class ControlQueue;

class OscInput {
public:
    explicit OscInput(ControlQueue& queue);
    ~OscInput();
    OscInput(const OscInput&) = delete;
    OscInput& operator=(const OscInput&) = delete;

    // Listens on address:port (a dotted IPv4 address). False with a one
    // line reason when the port cannot be had.
    bool Start(const std::string& address, int port, std::string& error);
    void Stop();
    bool Listening() const { return m_socket >= 0; }

private:
    void Run();

    ControlQueue& m_queue;
    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
