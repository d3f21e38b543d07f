/*
 * Keeps a document's unsaved text on disk as a pair of files, the text and the path it belongs to,
 * both named from one key. Write makes the pair, List finds the pairs again by their text files,
 * and Remove deletes one by the recoveryPath that List gives. There is no state in memory: the
 * folder is the whole record.
 */
#include "RecoveryStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "DocumentFile.h"
#include "StateFolder.h"

namespace {

bool MakeFolders(const std::string& folder, std::string& error)
{
    // With an error_code a failure comes back as a reason instead of an exception; a folder that
    // already exists is no failure.
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        error = "cannot create " + folder + ": " + failure.message();
        return false;
    }
    return true;
}

std::string PathFileOf(const std::string& recoveryPath)
{
    // "x.xml" becomes "x.path". Write, Remove and List all go through here, so the two names
    // cannot drift apart.
    const size_t dot = recoveryPath.rfind(".xml");
    return (dot == std::string::npos ? recoveryPath : recoveryPath.substr(0, dot)) + ".path";
}

} // namespace

std::string RecoveryStore::Folder() { return EditorStateFolder() + "/recovery"; }

std::string RecoveryStore::FileFor(const std::string& documentPath)
{
    // The process id keeps the untitled documents of two running editors from overwriting each
    // other.
    const std::string key =
        documentPath.empty() ? "untitled-" + std::to_string(static_cast<long>(getpid())) : EditorPathKey(documentPath);
    return Folder() + "/" + key + ".xml";
}

bool RecoveryStore::Write(const std::string& documentPath, const std::string& text, std::string& error)
{
    if (!MakeFolders(Folder(), error))
        return false;
    const std::string file = FileFor(documentPath);
    // The path goes first, since List skips a text without one. If the second write fails for a
    // new document, the lone path file is not listed.
    return EditorWriteFileAtomically(PathFileOf(file), documentPath, false, error) &&
           EditorWriteFileAtomically(file, text, false, error);
}

void RecoveryStore::Remove(const std::string& recoveryPath)
{
    if (recoveryPath.empty())
        return;
    // The text goes first for the same reason: what a break between the two leaves behind is not
    // listed.
    unlink(recoveryPath.c_str());
    unlink(PathFileOf(recoveryPath).c_str());
}

std::vector<RecoveryInfo> RecoveryStore::List()
{
    std::vector<RecoveryInfo> found;
    std::error_code failure;
    // A folder that does not exist yet sets failure and gives no entries, so the list comes back
    // empty.
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), failure)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".xml")
            continue;
        RecoveryInfo info;
        info.recoveryPath = path;
        std::string reason;
        if (!EditorReadFile(PathFileOf(path), info.documentPath, reason))
            continue; // no path file: the text cannot be placed
        struct stat status;
        if (stat(path.c_str(), &status) == 0)
            info.writtenAt = static_cast<int64_t>(status.st_mtime);
        found.push_back(info);
    }
    std::sort(found.begin(), found.end(),
              [](const RecoveryInfo& a, const RecoveryInfo& b) { return a.writtenAt > b.writtenAt; });
    return found;
}
