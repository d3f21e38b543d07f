/*
 * Compresses and writes frames on worker threads while the caller draws on. A slot's index travels
 * from m_free through Submit into m_queued, to a worker in Work, and back to m_free; the mutex
 * guards the lists, the stop flag and the error, while a slot's contents belong to whoever took
 * its index. The first failure is kept, and frames still queued then are dropped unwritten. Finish
 * ends the threads, so it comes after the last Submit.
 */
#include "PngWriterPool.h"

#include <algorithm>

#include "PngWriter.h"
#include "surface/OmzSurface.h"

PngWriterPool::PngWriterPool(int workers)
{
    if (workers <= 0)
        workers = int(std::max(1u, std::thread::hardware_concurrency()));
    // Two buffers a worker: one being compressed, one filled meanwhile.
    m_slots.resize(size_t(workers) * 2);
    for (size_t i = 0; i < m_slots.size(); ++i)
        m_free.push_back(i);
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back(&PngWriterPool::Work, this);
}

PngWriterPool::~PngWriterPool()
{
    std::string ignored;
    Finish(ignored);
}

bool PngWriterPool::Submit(const OMZ_Surface& frame, const std::string& path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An error ends the wait too, so the caller hears of it even while no slot is free.
    m_changed.wait(lock, [this] { return !m_free.empty() || !m_error.empty(); });
    if (!m_error.empty())
        return false;
    const size_t index = m_free.back();
    m_free.pop_back();
    lock.unlock();
    // The slot is the caller's alone until it is queued.
    Slot& slot = m_slots[index];
    const size_t count = frame.pixels ? size_t(frame.width) * size_t(frame.height) : 0;
    slot.pixels.assign(frame.pixels, frame.pixels + count);
    slot.width = frame.width;
    slot.height = frame.height;
    slot.path = path;
    lock.lock();
    m_queued.push_back(index);
    // The caller and the workers wait on the same condition variable; waking just one could pick a
    // thread whose condition still fails.
    m_changed.notify_all();
    return true;
}

void PngWriterPool::Work()
{
    std::vector<uint8_t> rows;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queued.empty() || m_stopping; });
        // Stopping alone does not end a worker: frames queued before Finish are still handled.
        if (m_queued.empty())
            return;
        const size_t index = m_queued.front();
        m_queued.pop_front();
        // After a failure the rest is dropped: the render stops anyway.
        const bool skip = !m_error.empty();
        lock.unlock();
        Slot& slot = m_slots[index];
        std::string error;
        const bool ok = skip || WritePixelsPng(slot.pixels.data(), slot.width, slot.height, slot.path, rows, error);
        lock.lock();
        if (!ok && m_error.empty())
            m_error = slot.path + ": " + error;
        m_free.push_back(index);
        m_changed.notify_all();
    }
}

bool PngWriterPool::Finish(std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
    if (!m_error.empty()) {
        error = m_error;
        return false;
    }
    return true;
}
