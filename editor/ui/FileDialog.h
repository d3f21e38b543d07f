#pragma once
// The editor's own file chooser: a Dear ImGui modal listing one folder
// (folders first, then files, optionally only those with given endings),
// with a name field for saving. Opened with Open(); Draw() each frame
// returns true once when the user has chosen, and Result() then holds the
// chosen path: relative to the base folder when it lies under it (resource
// file names are stored that way), else absolute.
#include <string>
#include <vector>

#include "EditorDocument.h"

class FileDialog {
public:
    enum class Mode { Open, Save };

    // title is the modal's title and identifier; endings such as ".xml"
    // (empty: every file). The listing starts in startFolder. With an empty
    // baseFolder results are absolute paths.
    void Open(const std::string& title, Mode mode, const std::string& baseFolder, const std::string& startFolder,
              const std::vector<std::string>& endings, const std::string& name = "");
    bool Draw();
    bool IsOpen() const { return m_bOpen; }
    const std::string& Result() const { return m_result; }
    // What the chooser was opened for (set by the caller, read back on
    // completion).
    int purpose = 0;
    ObjectRef target;
    int targetProperty = -1;
    // A checkbox shown under the name field when not empty (Open clears it);
    // optionChecked is its state, read back on completion.
    std::string option;
    bool optionChecked = false;

private:
    struct Entry {
        std::string name;
        bool folder;
    };
    void List();
    bool Choose(const std::string& name);

    bool m_bOpen = false;
    bool m_bOpenRequested = false;
    Mode m_mode = Mode::Open;
    std::string m_title;
    std::string m_base;
    std::string m_folder;
    std::vector<std::string> m_endings;
    std::vector<Entry> m_entries;
    std::string m_name;
    std::string m_result;
    std::string m_error;
    int m_selected = -1;
};

// Joins a folder and a relative path with '/'; an absolute path stays as is.
std::string JoinPath(const std::string& folder, const std::string& path);
// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);
// The path from the root (through the working folder when relative), with
// "." and "name/.." parts taken out.
std::string AbsolutePath(const std::string& path);
// path relative to folder when it lies under it, else path unchanged.
std::string RelativeTo(const std::string& folder, const std::string& path);
