/*
 * Runs one detection on a worker thread; the joinable thread itself marks the job as busy, from
 * Start until Take joins it.
 */
#include "TempoDetectJob.h"

TempoDetectJob::~TempoDetectJob()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool TempoDetectJob::Start(const std::string& path)
{
    if (m_worker.joinable())
        return false;
    m_done = false;
    m_worker = std::thread([this, path] {
        Result result;
        result.ok = DetectTempoFile(path, result.estimate, result.error);
        if (!result.error.empty())
            result.error = path + ": " + result.error;
        m_result = std::move(result);
        // Release here pairs with the acquire in Take, so whoever sees m_done set also sees
        // m_result complete.
        m_done.store(true, std::memory_order_release);
        if (m_notify)
            m_notify();
    });
    return true;
}

bool TempoDetectJob::Take(Result& out)
{
    if (!m_worker.joinable() || !m_done.load(std::memory_order_acquire))
        return false;
    m_worker.join();
    out = std::move(m_result);
    m_result = Result();
    return true;
}
