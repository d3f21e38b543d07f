#pragma once
// Control events from the input threads (MIDI library callbacks, the OSC
// socket's thread) to the interface's thread. Bounded: past kCapacity
// events waiting, new ones are dropped and counted, so a flood cannot
// grow memory; the interface takes them all once a frame.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "ControlEvent.h"

class ControlQueue {
public:
    static constexpr size_t kCapacity = 1024;

    // Any thread: stamps the event's arrival and calls the wake function.
    void Push(ControlEvent event);
    // Called (on the input's thread) after each event queued; set before
    // any input starts.
    void SetWake(void (*wake)()) { m_wake = wake; }
    // Counts events a reader ignored (malformed, unknown), any thread.
    void CountIgnored(uint64_t count);
    // The interface's thread: moves the waiting events into events (cleared
    // first).
    void TakeAll(std::vector<ControlEvent>& events);
    uint64_t Dropped() const;
    uint64_t Ignored() const;

private:
    mutable std::mutex m_lock;
    std::deque<ControlEvent> m_events;
    uint64_t m_dropped = 0;
    uint64_t m_ignored = 0;
    void (*m_wake)() = nullptr;
};
