#pragma once
// PNG files written on worker threads while the caller draws the next
// frames. The caller hands over each finished frame in order; Submit copies
// its pixels into one of a fixed set of buffers (waiting while every buffer
// is still being compressed) and returns at once. The demo itself is only
// ever touched by the caller's thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class OMZ_Surface;

class PngWriterPool {
public:
    // workers 0: one per processor core.
    explicit PngWriterPool(int workers = 0);
    ~PngWriterPool();
    PngWriterPool(const PngWriterPool&) = delete;
    PngWriterPool& operator=(const PngWriterPool&) = delete;

    // Queues frame for path. False once any file has failed (the reason
    // comes from Finish): the caller stops drawing.
    bool Submit(const OMZ_Surface& frame, const std::string& path);
    // Waits for every queued file. False with the first failure's reason.
    bool Finish(std::string& error);
    int Workers() const { return int(m_threads.size()); }

private:
    struct Slot {
        std::vector<uint32_t> pixels;
        int width = 0;
        int height = 0;
        std::string path;
    };
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::vector<size_t> m_free;   // slots ready for Submit
    std::deque<size_t> m_queued;  // slots waiting for a worker
    bool m_stopping = false;
    std::string m_error;          // the first failure
    std::vector<std::thread> m_threads;
};
