/*
 * Hands out music summaries by path while one worker thread at a time makes them. Get identifies
 * the file, lets Collect join a finished worker, then answers from the last result or the kept
 * ones, or starts the work. When another file is being made, Get cancels that job and leaves the
 * wanted key in m_lastKey, from which a later Collect starts it. Collect runs only inside Get, so
 * Get has to be called again for a result to arrive.
 */
#include "MusicOverviewLoader.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

MusicOverviewLoader::~MusicOverviewLoader()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

std::shared_ptr<const MusicOverview> MusicOverviewLoader::Get(const std::string& path)
{
    Key key;
    struct stat info;
    if (!path.empty() && stat(path.c_str(), &info) == 0) {
        key.size = static_cast<int64_t>(info.st_size);
        key.mtime = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    const bool collected = Collect();
    // Skipped after a collect, since the result just taken in may be the one this same key was
    // waiting for.
    if (!collected && key.size == m_lastKey.size && key.mtime == m_lastKey.mtime && path == m_lastKey.path)
        return m_last;
    key.path = path;
    m_lastKey = key;
    m_last = nullptr;
    m_error.clear();
    if (path.empty())
        return nullptr;
    if (key.size < 0) {
        m_error = path + ": cannot be read";
        return nullptr;
    }
    for (const Made& made : m_kept)
        if (made.key == key) {
            m_last = made.overview;
            m_error = made.error;
            return m_last;
        }
    if (!m_worker.joinable())
        Start(key);
    else if (!(m_working == key))
        m_cancel = true; // Collect starts the wanted one once this one stops
    return nullptr;
}

void MusicOverviewLoader::Start(const Key& key)
{
    m_working = key;
    m_workStarted = Seconds();
    // Both flags are reset before the thread exists; later they could wipe out a cancel or a
    // finish.
    m_cancel = false;
    m_done = false;
    m_worker = std::thread([this, key]() {
        // Behind the interface's thread when they compete for a processor.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
        auto overview = std::make_shared<MusicOverview>();
        std::string error;
        const bool ok = MusicOverview::FromFile(key.path, m_cancel, *overview, error);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_result = Made{key, ok ? std::move(overview) : nullptr, ok ? std::string() : key.path + ": " + error};
        }
        m_done = true;
        if (m_notify)
            m_notify();
    });
}

bool MusicOverviewLoader::Collect()
{
    if (!m_worker.joinable() || !m_done.load())
        return false;
    m_worker.join();
    Made made;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        made = std::move(m_result);
    }
    // A cancelled job is dropped, or "cancelled" would be remembered as that file's error. Real
    // failures are kept, so an unreadable format is not decoded again on each Get.
    if (!m_cancel.load()) {
        m_lastSeconds = Seconds() - m_workStarted;
        m_kept.push_back(std::move(made));
        if (m_kept.size() > kKept)
            m_kept.erase(m_kept.begin());
    }
    // The file wanted meanwhile, if another.
    if (!m_lastKey.path.empty() && m_lastKey.size >= 0) {
        bool kept = false;
        for (const Made& m : m_kept)
            kept = kept || m.key == m_lastKey;
        if (!kept)
            Start(m_lastKey);
    }
    return true;
}
