#pragma once
// File > Open recent: the documents last opened or saved, newest first, at
// most kKept, kept in the editor's state folder as one absolute path a line
// so every editor running shares them. Each change reads the file again
// first, so what another editor noted meanwhile stays.
#include <string>
#include <vector>

class RecentDocuments {
public:
    static constexpr size_t kKept = 10;

    // file: where the list is kept; empty keeps nothing (the list lives in
    // memory only).
    explicit RecentDocuments(std::string file);
    // <state folder>/recent-documents.txt
    static std::string DefaultFile();

    const std::vector<std::string>& Paths() const { return m_paths; }
    // Reads the list again (a missing or unreadable file gives an empty one).
    void Load();
    // Puts path (made absolute) first. False with one line when the list
    // could not be written; the list in memory is right either way.
    bool Note(const std::string& path, std::string& error);
    bool Forget(const std::string& path, std::string& error);
    bool Clear(std::string& error);

private:
    bool Store(std::string& error);

    std::string m_file;
    std::vector<std::string> m_paths;
};
