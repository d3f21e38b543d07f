#pragma once
// The editor's file chooser. Opened with Open(); Draw() each frame returns
// true once when the user has chosen, and Result() then holds the chosen
// path: relative to the base folder when it lies under it (resource file
// names are stored that way), else absolute.
//
// The desktop's own chooser is used where there is one (see ChooserRules.h
// for which, and OMZEDIT_FILE_CHOOSER): it runs in the background while a
// small modal here waits for it, and whenever it is missing or fails the
// editor's own dialog opens in its place. That one is a Dear ImGui modal
// listing one folder (folders first, then files, optionally only those
// with given endings), with a name field, a New folder button, and, for
// saving, the folders a typed path needs made on confirming.
#include <string>
#include <vector>

#include "ChooserRules.h"
#include "DesktopChooser.h"
#include "EditorDocument.h"
#include "FilePaths.h"

class FileDialog {
public:
    enum class Mode { Open, Save };

    FileDialog();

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
    // optionChecked is its state, read back on completion. While the
    // desktop's chooser is open it is shown in the modal that waits for it.
    std::string option;
    bool optionChecked = false;

private:
    struct Entry {
        std::string name;
        bool folder;
    };
    void List();
    void Enter(const std::string& folder);
    bool Choose(const std::string& selectedFolder);
    bool Finish(const std::string& path);
    void Close();
    // Starts the next desktop chooser of the order; false when the editor's
    // own dialog is next.
    bool StartDesktopChooser();
    bool DrawWaiting();
    bool DrawOwn();
    void DrawNewFolder();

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
    std::string m_newFolder;
    bool m_bNewFolderRequested = false;

    // The desktop's choosers still to try for this request, and the one
    // running (none: the editor's own dialog shows).
    ChooserEnvironment m_environment;
    std::vector<ChooserKind> m_order;
    size_t m_next = 0;
    bool m_bDesktopPending = false;
    int m_sizedFor = -1; // the modal's size is set for: 1 waiting, 0 the listing
    ChooserKind m_running = ChooserKind::Own;
    DesktopChooser m_desktop;
};
