#pragma once
// Notices when any of a set of files changes on disk: each file's
// modification time (to the nanosecond) and size are remembered, and a later
// Changed() compares them again. A file that appears or disappears counts
// as a change too.
#include <cstdint>
#include <string>
#include <vector>

class FileWatch {
public:
    // Replaces the watched set and remembers the files' current state.
    void Watch(const std::vector<std::string>& paths);
    // True when some file differs from the remembered state; remembers the
    // new state, so one change is reported once.
    bool Changed();
    // True when that file (one of the watched set) differs from its
    // remembered state, without remembering anything.
    bool FileChanged(const std::string& path) const;

private:
    struct Stamp {
        std::string path;
        bool exists = false;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        int64_t size = 0;
        bool operator==(const Stamp& o) const
        {
            return exists == o.exists && seconds == o.seconds && nanoseconds == o.nanoseconds && size == o.size;
        }
    };
    static Stamp Read(const std::string& path);
    std::vector<Stamp> m_stamps;
};
