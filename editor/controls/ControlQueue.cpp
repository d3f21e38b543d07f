/*
 * Passes control events between threads under one mutex, which also guards both counters, stamping
 * each event before it waits for the lock so that contention counts as delay.
 */
#include "ControlQueue.h"

#include <chrono>

void ControlQueue::Push(ControlEvent event)
{
    event.received =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_events.size() >= kCapacity) {
            ++m_dropped;
            return;
        }
        m_events.push_back(std::move(event));
    }
    // Called after the lock is released, so a wake function may use the queue itself; a dropped
    // event returned earlier and wakes nobody.
    if (m_wake)
        m_wake();
}

void ControlQueue::CountIgnored(uint64_t count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_ignored += count;
}

void ControlQueue::TakeAll(std::vector<ControlEvent>& events)
{
    events.clear();
    std::lock_guard<std::mutex> hold(m_lock);
    events.assign(std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
    m_events.clear();
}

uint64_t ControlQueue::Dropped() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_dropped;
}

uint64_t ControlQueue::Ignored() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ignored;
}
