/*
 * Runs one search at a time on a worker thread and hands its result over when the interface's
 * thread next calls Get. The worker writes only the result fields and then sets m_done; Collect
 * joins it before moving them.
 */
#include "HitJob.h"

#include <chrono>

HitJob::~HitJob()
{
    if (m_worker.joinable())
        m_worker.join();
}

void HitJob::Collect()
{
    if (!m_worker.joinable() || !m_done.load())
        return;
    m_worker.join();
    m_hits = std::move(m_result);
    m_lastSeconds = m_resultSeconds;
}

std::shared_ptr<const HitList> HitJob::Get(const std::shared_ptr<const MusicOverview>& overview)
{
    Collect();
    if (overview == m_overview)
        return m_worker.joinable() ? nullptr : m_hits;
    // Another overview: the search under way (short) is waited for, then
    // this one's starts.
    if (m_worker.joinable())
        m_worker.join();
    m_overview = overview;
    m_hits.reset();
    if (!overview)
        return nullptr;
    m_done = false;
    // The captured copy of the pointer keeps the overview alive during the search.
    m_worker = std::thread([this, overview]() {
        const auto start = std::chrono::steady_clock::now();
        m_result = std::make_shared<const HitList>(DetectHits(*overview));
        m_resultSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Set before the notification, so a Get it prompts finds the result ready. That Get's join
        // waits for m_notify to return.
        m_done = true;
        if (m_notify)
            m_notify();
    });
    return nullptr;
}
