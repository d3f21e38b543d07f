/*
 * Keeps a short list of document paths in memory and mirrors it to a text file. Note and Forget
 * load the file, change the list and store it whole; Clear stores an empty list without loading.
 * Load drops lines it cannot use instead of failing.
 */
#include "RecentDocuments.h"

#include <algorithm>

#include "DocumentFile.h"
#include "FilePaths.h"
#include "StateFolder.h"

RecentDocuments::RecentDocuments(std::string file) : m_file(std::move(file)) { Load(); }

std::string RecentDocuments::DefaultFile() { return EditorStateFolder() + "/recent-documents.txt"; }

void RecentDocuments::Load()
{
    // This must come before the clear: Note and Forget call Load first, and without a file they
    // would otherwise lose the list held in memory.
    if (m_file.empty())
        return;
    m_paths.clear();
    std::string text, reason;
    if (!EditorReadFile(m_file, text, reason))
        return;
    size_t start = 0;
    while (start < text.size() && m_paths.size() < kKept) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Steps over the line break. A last line without one ends at the text's size, so it is
        // still read and the loop then stops.
        start = end + 1;
        // Only absolute paths, each once: a damaged file gives what is usable.
        if (!line.empty() && line[0] == '/' && std::find(m_paths.begin(), m_paths.end(), line) == m_paths.end())
            m_paths.push_back(line);
    }
}

bool RecentDocuments::Note(const std::string& path, std::string& error)
{
    if (path.empty())
        return true;
    const std::string full = AbsolutePath(path);
    // A line a path: one with a line break in its name cannot be kept.
    if (full.find('\n') != std::string::npos)
        return true;
    Load();
    // The order would not change, so the write is spared.
    if (!m_paths.empty() && m_paths.front() == full)
        return true;
    // Removing the older entry first keeps each path once: noting B in A, B, C gives B, A, C.
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), full), m_paths.end());
    m_paths.insert(m_paths.begin(), full);
    if (m_paths.size() > kKept)
        m_paths.resize(kKept);
    return Store(error);
}

bool RecentDocuments::Forget(const std::string& path, std::string& error)
{
    Load();
    const size_t before = m_paths.size();
    // The path is compared as given, so it must be the absolute form that Paths() holds. Finding
    // none counts as success and writes nothing.
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    return m_paths.size() == before || Store(error);
}

bool RecentDocuments::Clear(std::string& error)
{
    m_paths.clear();
    return Store(error);
}

bool RecentDocuments::Store(std::string& error)
{
    if (m_file.empty())
        return true;
    if (!MakeFolders(FolderOf(m_file), error)) {
        error = "the recent documents cannot be kept: " + error;
        return false;
    }
    std::string text;
    for (const std::string& p : m_paths)
        text += p + "\n";
    if (!EditorWriteFileAtomically(m_file, text, false, error)) {
        error = "the recent documents cannot be kept: " + error;
        return false;
    }
    return true;
}
