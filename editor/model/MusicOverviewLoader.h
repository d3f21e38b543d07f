#pragma once
// Makes the overviews of music files (MusicOverview.h) on a thread of its
// own, so that the interface never waits for a decode, and keeps the last few
// in memory, each under its file's path, size and modification time: a file
// changed on disk is summarised again, one seen before is not.
//
// Get and the other calls belong to one thread (the interface's); the
// notification runs on the worker thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MusicOverview.h"

class MusicOverviewLoader {
public:
    MusicOverviewLoader() = default;
    // Cancels a summary under way and waits for its thread.
    ~MusicOverviewLoader();
    MusicOverviewLoader(const MusicOverviewLoader&) = delete;
    MusicOverviewLoader& operator=(const MusicOverviewLoader&) = delete;

    // Called on the worker thread when a summary is done (or failed), e.g. to
    // wake the interface's loop.
    void SetNotify(std::function<void()> notify) { m_notify = std::move(notify); }

    // The overview of the file at path (absolute), or null while it is being
    // made (started here if needed), when it failed (Error says why) or for
    // an empty path. Costs a stat of the file when nothing changed.
    std::shared_ptr<const MusicOverview> Get(const std::string& path);
    // Why the file of the last Get has no overview; empty while it is made.
    const std::string& Error() const { return m_error; }
    // Seconds the last finished summary took, from its first Get.
    double LastSeconds() const { return m_lastSeconds; }

    static constexpr size_t kKept = 4;

private:
    struct Key {
        std::string path;
        int64_t size = -1;
        int64_t mtime = 0;
        bool operator==(const Key& o) const { return size == o.size && mtime == o.mtime && path == o.path; }
    };
    struct Made {
        Key key;
        std::shared_ptr<const MusicOverview> overview; // null: failed
        std::string error;
    };
    void Start(const Key& key);
    // Takes the worker's result once it is done; true then.
    bool Collect();

    std::vector<Made> m_kept; // most recent last
    Key m_lastKey;
    std::shared_ptr<const MusicOverview> m_last;
    std::string m_error;
    double m_lastSeconds = 0.0;

    std::function<void()> m_notify;
    std::thread m_worker;
    Key m_working;
    double m_workStarted = 0.0;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    std::mutex m_mutex; // guards m_result
    Made m_result;
};
