/*
 * Reads whole files, replaces files in one step and checks that a text is a demo document. A write
 * goes to a temporary file beside the target, is flushed, optionally leaves the old file under a
 * backup name, and takes the target's place by a rename; the target keeps its old contents until
 * that rename. Failures come back as false with a reason in words. Nothing is shared between
 * calls.
 */
#include "DocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "platform/XmlText.h"

namespace {

// "a/b.xml" gives "a", "/b.xml" gives "/", and a bare "b.xml" gives ".", so the result can be
// opened as a folder in each case.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take only part of the data or be interrupted by a signal, so it is repeated from where
// it stopped. On false errno still tells the cause, which the callers put in their message.
bool WriteAll(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Keeps the current file as backup: a second name for the same file when
// the file system allows it (the rename that follows then leaves the old
// contents under the backup name), a copy otherwise.
bool KeepBackup(const std::string& path, const std::string& backup, std::string& reason)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return true; // nothing to keep
    // link fails when its target name exists, so an old backup goes first; that there was none is
    // no error.
    if (unlink(backup.c_str()) != 0 && errno != ENOENT) {
        reason = "cannot replace " + backup + ": " + std::strerror(errno);
        return false;
    }
    if (link(path.c_str(), backup.c_str()) == 0)
        return true;
    // Reached when no second name could be made, for example on a file system without hard links.
    std::string old;
    if (!EditorReadFile(path, old, reason))
        return false;
    const int fd = open(backup.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !WriteAll(fd, old) || fsync(fd) != 0) {
        reason = "cannot write " + backup + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
    return true;
}

} // namespace

bool EditorReadFile(const std::string& path, std::string& text, std::string& reason)
{
    // Cleared so that an older error is not reported as the reason for this one.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = errno ? std::strerror(errno) : "cannot open the file";
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    // An empty file passes this test and gives an empty text. text is assigned only on success.
    if (file.bad()) {
        reason = "cannot read the file";
        return false;
    }
    text = contents.str();
    return true;
}

bool EditorWriteFileAtomically(const std::string& linkOrPath, const std::string& text, bool keepBackup,
                               std::string& error)
{
    // A document reached through a symbolic link is written where the link
    // points, so the link stays.
    std::string path = linkOrPath;
    char resolved[PATH_MAX];
    struct stat link;
    if (lstat(linkOrPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && realpath(linkOrPath.c_str(), resolved))
        path = resolved;
    // In the same folder, because rename cannot move a file from one file system to another.
    const std::string temporary = path + ".tmp";
    // New files take the permissions of the file they replace.
    mode_t mode = 0644;
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        mode = info.st_mode & 07777;

    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "cannot save " + path + ": cannot create " + temporary + ": " + std::strerror(errno) +
                "; the file on disk is unchanged";
        return false;
    }
    std::string reason;
    bool ok = WriteAll(fd, text);
    if (!ok)
        reason = std::string("cannot write ") + temporary + ": " + std::strerror(errno);
    // The contents must be on disk before the rename, or a power cut could leave the new name with
    // missing data.
    if (ok && fsync(fd) != 0) {
        ok = false;
        reason = std::string("cannot flush ") + temporary + " to disk: " + std::strerror(errno);
    }
    // close may report a delayed write error, so it counts too; an earlier failure keeps its own
    // reason.
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = std::string("cannot write ") + temporary + ": " + std::strerror(errno);
    }
    // The backup is touched only once the new text is completely on disk, so a full disk costs
    // neither the file nor its last backup.
    if (ok && keepBackup)
        ok = KeepBackup(path, path + ".bak", reason);
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = std::string("cannot replace ") + path + ": " + std::strerror(errno);
    }
    if (!ok) {
        unlink(temporary.c_str());
        error = "cannot save " + path + ": " + reason + "; the file on disk is unchanged";
        return false;
    }
    // Make the rename itself durable.
    const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or flushed does not fail the save, as the new file is already
    // in place.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool EditorCheckDocumentText(const std::string& text, std::string& reason)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        reason = OMZ_XmlTextPosition(text, parsed.offset) + ": not a well-formed XML document: " +
                 parsed.description();
        return false;
    }
    // Searches the whole tree, so the element need not be the root.
    const pugi::xml_node root = doc.find_node([](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::strcmp(n.name(), "OmzDemo") == 0;
    });
    if (!root) {
        reason = "no \"OmzDemo\" element: not a demo document";
        return false;
    }
    // A missing attribute reads as an empty string and gives 0, as does a text like "abc"; both
    // are refused. "2" passes.
    if (std::atol(root.attribute("version").value()) <= 0) {
        reason = std::string("unsupported demo version \"") + root.attribute("version").value() + "\"";
        return false;
    }
    return true;
}
