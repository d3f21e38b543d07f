/*
 * Takes a stat stamp of each path and compares it with a fresh one later. Watch sets the baseline,
 * and Changed moves it forward where FileChanged does not.
 */
#include "FileWatch.h"

#include <sys/stat.h>

FileWatch::Stamp FileWatch::Read(const std::string& path)
{
    Stamp stamp;
    stamp.path = path;
    struct stat info;
    // A failed stat leaves exists false and the rest zero, so a file that stays missing compares
    // equal.
    if (!path.empty() && stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.seconds = info.st_mtim.tv_sec;
        stamp.nanoseconds = info.st_mtim.tv_nsec;
        stamp.size = info.st_size;
    }
    return stamp;
}

void FileWatch::Watch(const std::vector<std::string>& paths)
{
    m_stamps.clear();
    for (const std::string& path : paths)
        m_stamps.push_back(Read(path));
}

bool FileWatch::Changed()
{
    bool changed = false;
    // No early exit: each changed stamp must be renewed in this pass.
    for (Stamp& stamp : m_stamps) {
        Stamp now = Read(stamp.path);
        if (!(now == stamp)) {
            stamp = now;
            changed = true;
        }
    }
    return changed;
}

bool FileWatch::FileChanged(const std::string& path) const
{
    for (const Stamp& stamp : m_stamps)
        if (stamp.path == path)
            return !(Read(path) == stamp);
    return false;
}
