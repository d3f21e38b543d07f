#pragma once
// Finds the hits of a music's overview (HitDetect.h) on a thread of its own,
// so that the interface never waits for them, and keeps the last result for
// as long as the overview stays the same.
//
// Get and the other calls belong to one thread (the interface's); the
// notification runs on the worker thread.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "HitDetect.h"

class HitJob {
public:
    HitJob() = default;
    // Waits for a search under way.
    ~HitJob();
    HitJob(const HitJob&) = delete;
    HitJob& operator=(const HitJob&) = delete;

    // Called on the worker thread when the hits are found, e.g. to wake
    // the interface's loop.
    void SetNotify(std::function<void()> notify) { m_notify = std::move(notify); }

    // The hits of the overview, or null while they are being found (started
    // here when the overview is another one) and for a null overview.
    std::shared_ptr<const HitList> Get(const std::shared_ptr<const MusicOverview>& overview);
    // Seconds the last search took.
    double LastSeconds() const { return m_lastSeconds; }

private:
    void Collect();

    std::shared_ptr<const MusicOverview> m_overview; // the one searched or being searched
    std::shared_ptr<const HitList> m_hits;
    double m_lastSeconds = 0.0;
    std::function<void()> m_notify;
    std::thread m_worker;
    std::atomic<bool> m_done{false};
    // Written by the worker before m_done, read after.
    std::shared_ptr<const HitList> m_result;
    double m_resultSeconds = 0.0;
};
