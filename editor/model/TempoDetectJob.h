#pragma once
// "Detect tempo" on a thread of its own (TempoDetect.h), so that the
// interface never waits for it. The notification runs on the worker thread
// once the result can be taken, e.g. to wake the interface's loop: without
// it the result would show only at the next input event.
//
// Start, Running and Take belong to one thread (the interface's).
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "TempoDetect.h"

class TempoDetectJob {
public:
    struct Result {
        bool ok = false;
        TempoEstimate estimate;
        std::string error; // names the file
    };

    TempoDetectJob() = default;
    // Waits for a detection under way (it holds no reference to a document).
    ~TempoDetectJob();
    TempoDetectJob(const TempoDetectJob&) = delete;
    TempoDetectJob& operator=(const TempoDetectJob&) = delete;

    void SetNotify(std::function<void()> notify) { m_notify = std::move(notify); }

    // Starts detecting the music file at path (absolute); false while one
    // is under way.
    bool Start(const std::string& path);
    // Started and its result not yet taken.
    bool Running() const { return m_worker.joinable(); }
    // The result of the finished detection, once; false while none is.
    bool Take(Result& out);

private:
    std::function<void()> m_notify;
    std::thread m_worker;
    std::atomic<bool> m_done{false};
    Result m_result; // written by the worker before m_done, read after
};
