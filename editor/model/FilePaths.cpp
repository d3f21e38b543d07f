/*
 * Handles paths as text with '/' separators, and asks the file system only for the working folder,
 * for what exists and to make folders. NormalisePath is the common base: AbsolutePath and
 * MakeFolders pass their input through it first.
 */
#include "FilePaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string JoinPath(const std::string& folder, const std::string& path)
{
    if (path.empty())
        return folder;
    // A folder of "." is dropped, so joined relative paths don't gain a leading "./".
    if (path[0] == '/' || folder.empty() || folder == ".")
        return path;
    if (folder.back() == '/')
        return folder + path;
    return folder + "/" + path;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string RelativeTo(const std::string& folder, const std::string& path)
{
    if (folder.empty() || folder == ".")
        return path;
    // The closing slash stops "/a/b" from matching "/a/bc". A path equal to the folder doesn't
    // match either and comes back unchanged.
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    if (path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

// Works on the text alone, so a symbolic link before ".." is not followed. "a/./b//../c" gives
// "a/c": the empty and "." parts are skipped, and ".." removes b.
std::string NormalisePath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing left to remove is kept in a relative path ("../../x" stays
            // whole) and dropped at the root ("/../x" gives "/x").
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (path[0] != '/')
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = path.size() && path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return NormalisePath(path);
    // getcwd allocates the buffer here, hence the free below. If it fails, the path is only
    // normalised and stays relative.
    char* cwd = getcwd(nullptr, 0);
    std::string out = NormalisePath(cwd ? JoinPath(cwd, path) : path);
    free(cwd);
    return out;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path)
{
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool MakeFolders(const std::string& folder, std::string& error)
{
    const std::string full = NormalisePath(folder);
    if (IsFolder(full))
        return true;
    // Each missing folder from the top down, so the reason names the one
    // that could not be made.
    for (size_t at = full[0] == '/' ? 1 : 0; at <= full.size(); ++at) {
        // Stops at each slash and at the end: "/a/b" tries "/a", then "/a/b". Starting at 1 for an
        // absolute path avoids an empty first part.
        if (at != full.size() && full[at] != '/')
            continue;
        const std::string part = full.substr(0, at);
        if (IsFolder(part))
            continue;
        if (PathExists(part)) {
            error = "cannot make the folder " + full + ": " + part + " is a file, not a folder";
            return false;
        }
        // Another process may make the folder between the test and mkdir; that counts as success.
        if (mkdir(part.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(part))) {
            error = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}
