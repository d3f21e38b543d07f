/*
 * Asks for a file through the desktop's own chooser or, where none can be used, through a listing
 * drawn with Dear ImGui. Open only records the request; Draw, called each frame, starts a chooser
 * and shows either the waiting modal or the listing, depending on m_running. Choosers are tried in
 * the order of m_order, with m_next as the place to go on from. Both ways end in Finish, which
 * stores the result and makes Draw return true for that one frame. Finish and Close must run
 * inside the modal, since they close the current popup.
 */
#include "FileDialog.h"

#include "FileChoice.h"
#include "UiProbe.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>

FileDialog::FileDialog() : m_environment(ReadChooserEnvironment())
{
    std::string warning;
    m_order = ChooserOrder(m_environment, &warning);
    if (!warning.empty())
        std::fprintf(stderr, "omzedit: %s\n", warning.c_str());
    // The interface's loop sleeps while nothing happens: the chooser's
    // answer wakes it.
    m_desktop.SetWake([]() {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    });
}

void FileDialog::Open(const std::string& title, Mode mode, const std::string& baseFolder,
                      const std::string& startFolder, const std::vector<std::string>& endings,
                      const std::string& name)
{
    // A chooser still running from an earlier request is stopped, so that its answer cannot be
    // taken for this one's.
    m_desktop.Stop();
    m_title = title;
    m_mode = mode;
    // An empty base stays empty, because Finish takes that as a wish for the full path.
    m_base = baseFolder.empty() ? baseFolder : AbsolutePath(baseFolder);
    m_folder = AbsolutePath(startFolder.empty() ? baseFolder : startFolder);
    m_endings = endings;
    m_name = name;
    m_result.clear();
    m_error.clear();
    m_newFolder.clear();
    option.clear();
    optionChecked = false;
    m_bOpen = true;
    m_bOpenRequested = true;
    // Started on the first frame drawn: the caller sets the option after
    // opening.
    m_next = 0;
    // Matches neither waiting (1) nor listing (0), so the first Draw sets size and place.
    m_sizedFor = -1;
    m_bDesktopPending = true;
    m_running = ChooserKind::Own;
}

static bool EndsWith(const std::string& text, const std::string& ending)
{
    // The comparison below walks as many characters of the text as the ending has, so a shorter
    // text must be turned away first.
    if (text.size() < ending.size())
        return false;
    // Compares from the last character backwards and ignores case: "Song.OGG" ends with ".ogg".
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// Rebuilds m_entries from m_folder. A folder that cannot be opened leaves the list empty and sets
// m_error; an earlier m_error is not cleared here, which is up to the caller.
void FileDialog::List()
{
    m_entries.clear();
    // The selection is an index into the old entries and would point at something else in the new
    // ones.
    m_selected = -1;
    if (DIR* dir = opendir(m_folder.c_str())) {
        while (dirent* item = readdir(dir)) {
            std::string name = item->d_name;
            if (name == "." || name == ".." || name[0] == '.')
                continue;
            // stat follows links: a link to a folder counts as a folder, and a link whose target
            // is gone is left out.
            struct stat info;
            if (stat(JoinPath(m_folder, name).c_str(), &info) != 0)
                continue;
            bool folder = S_ISDIR(info.st_mode);
            // The endings filter files only, so folders stay reachable; with no endings every file
            // is shown.
            if (!folder && !m_endings.empty() &&
                std::none_of(m_endings.begin(), m_endings.end(),
                             [&](const std::string& e) { return EndsWith(name, e); }))
                continue;
            m_entries.push_back({name, folder});
        }
        closedir(dir);
    } else {
        m_error = m_folder + ": cannot be listed";
    }
    // Folders come first, then names in byte order, which puts capitals before small letters.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.name < b.name;
    });
}

void FileDialog::Enter(const std::string& folder)
{
    m_folder = folder;
    // Cleared before listing, not after, so that a failure to list the new folder stays visible.
    m_error.clear();
    List();
}

// Tries the desktop choosers from m_next on until one starts. False means that none did and that
// the editor's own listing has been filled instead.
bool FileDialog::StartDesktopChooser()
{
    ChooserRequest request;
    request.save = m_mode == Mode::Save;
    request.title = m_title;
    request.folder = m_folder;
    request.name = m_name;
    request.endings = m_endings;
    while (m_next < m_order.size() && m_order[m_next] != ChooserKind::Own) {
        // m_next moves on before the start is tried, so a chooser that cannot start is passed
        // over, and after a later failure the search goes on behind the one that ran.
        const ChooserKind kind = m_order[m_next++];
        const std::string& program = kind == ChooserKind::Zenity ? m_environment.zenity : m_environment.kdialog;
        std::string error;
        if (m_desktop.Start(kind, program, request, error)) {
            m_running = kind;
            return true;
        }
        std::fprintf(stderr, "omzedit: %s cannot start (%s)\n", ChooserName(kind), error.c_str());
    }
    m_running = ChooserKind::Own;
    List();
    return false;
}

bool FileDialog::Finish(const std::string& path)
{
    // With a base of /demo, the path /demo/effects/a.cpp is returned as effects/a.cpp; without a
    // base it is returned as it came.
    m_result = m_base.empty() ? path : RelativeTo(m_base, path);
    m_bOpen = false;
    ImGui::CloseCurrentPopup();
    return true;
}

void FileDialog::Close()
{
    m_desktop.Stop();
    m_bOpen = false;
    ImGui::CloseCurrentPopup();
}

// Acts on a confirmed name or folder; an empty selectedFolder means that no folder is selected.
// True only when a file was chosen: entering a folder or a refusal keeps the dialog open.
bool FileDialog::Choose(const std::string& selectedFolder)
{
    const FileChoice choice = ConfirmFileChoice(m_mode == Mode::Save, m_folder, m_name, selectedFolder);
    switch (choice.kind) {
    case FileChoice::Kind::Enter:
        Enter(choice.path);
        if (!choice.keepName)
            m_name.clear();
        return false;
    case FileChoice::Kind::Refused:
        m_error = choice.error;
        return false;
    case FileChoice::Kind::Chosen:
        return Finish(choice.path);
    default:
        return false;
    }
}

bool FileDialog::Draw()
{
    if (!m_bOpen)
        return false;
    // Runs before the popup is sized, because the outcome sets m_running and with it the kind of
    // modal.
    if (m_bDesktopPending) {
        m_bDesktopPending = false;
        StartDesktopChooser();
    }
    if (m_bOpenRequested) {
        ImGui::OpenPopup(m_title.c_str());
        m_bOpenRequested = false;
    }
    bool chosen = false;
    // The waiting modal fits its few lines; the listing gets room. Set once
    // a kind, so the maker's resizing stays.
    const bool waiting = m_running != ChooserKind::Own;
    // The kind was read before drawing, so a change made by DrawWaiting gets its new size on the
    // next frame.
    if (m_sizedFor != static_cast<int>(waiting)) {
        // A height of 0 lets Dear ImGui fit the window to its content.
        ImGui::SetNextWindowSize(waiting ? ImVec2(460, 0) : ImVec2(520, 420), ImGuiCond_Always);
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        m_sizedFor = static_cast<int>(waiting);
    }
    bool keep = true;
    if (ImGui::BeginPopupModal(m_title.c_str(), &keep)) {
        chosen = waiting ? DrawWaiting() : DrawOwn();
        ImGui::EndPopup();
    }
    // The title bar's close button clears keep. The popup itself is closed by then; what is left
    // is the chooser and the open flag.
    if (!keep) {
        m_desktop.Stop();
        m_bOpen = false;
    }
    return chosen;
}

// While the desktop's chooser is open: what it is, the option, and the ways
// out; its answer is looked at each frame.
bool FileDialog::DrawWaiting()
{
    ChooserOutcome outcome;
    if (m_desktop.Poll(outcome)) {
        switch (outcome.state) {
        case ChooserOutcome::State::Chosen: {
            std::string error;
            // The desktop's choosers show existing folders; a typed path may
            // still name new ones.
            if (m_mode == Mode::Open || MakeFolders(FolderOf(outcome.path), error))
                return Finish(NormalisePath(outcome.path));
            // The folders could not be made: the listing takes over with the chosen path as its
            // name, so that it can be corrected. The reason is set after List, which may write
            // m_error itself.
            m_running = ChooserKind::Own;
            m_name = outcome.path;
            List();
            m_error = error;
            return false;
        }
        case ChooserOutcome::State::Cancelled:
            Close();
            return false;
        case ChooserOutcome::State::Failed: {
            // Not asked again this session.
            const ChooserKind failed = m_running;
            std::fprintf(stderr, "omzedit: %s failed (%s): using the next file chooser\n", ChooserName(failed),
                         outcome.reason.c_str());
            // Open resets m_next but not m_order, so the removal lasts as long as this dialog
            // object.
            m_order.erase(std::remove(m_order.begin(), m_order.end(), failed), m_order.end());
            // Removing an entry shifts the later ones down by one. With portal, zenity, own and
            // portal failing, m_next is 1; after the removal it must be 0 to reach zenity. The
            // test for 0 keeps the unsigned value from wrapping.
            m_next = std::min(m_next > 0 ? m_next - 1 : 0, m_order.size());
            // The reason is shown only when the listing takes over; if another chooser starts, the
            // waiting modal has no line for it.
            if (!StartDesktopChooser())
                m_error = std::string(ChooserName(failed)) + " could not be used: " + outcome.reason;
            return false;
        }
        }
    }
    ImGui::TextWrapped("The desktop's file chooser (%s) is open: choose there.", ChooserName(m_running));
    if (!option.empty())
        ImGui::Checkbox(option.c_str(), &optionChecked);
    ImGui::Spacing();
    if (ImGui::Button("Use the editor's own dialog")) {
        // m_order is left alone, so the next Open tries the desktop's chooser again.
        m_desktop.Stop();
        m_running = ChooserKind::Own;
        List();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        Close();
    return false;
}

bool FileDialog::DrawOwn()
{
    bool chosen = false;
    ImGui::TextUnformatted(m_folder.c_str());
    if (!m_endings.empty()) {
        std::string shown;
        for (const std::string& e : m_endings)
            shown += (shown.empty() ? "" : " ") + e;
        // Music files come in many kinds: the whole list on hovering.
        const size_t room = 64;
        ImGui::TextDisabled("files: %s%s", shown.substr(0, room).c_str(), shown.size() > room ? " ..." : "");
        if (shown.size() > room && ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(480.0f);
            ImGui::TextUnformatted(shown.c_str());
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
    }
    // Going up or into a folder keeps the name typed for the file.
    if (ImGui::Button("Up"))
        Enter(NormalisePath(m_folder + "/.."));
    UiProbe::Item("dialog:up");
    ImGui::SameLine();
    if (ImGui::Button("New folder")) {
        m_newFolder.clear();
        m_bNewFolderRequested = true;
    }
    UiProbe::Item("dialog:new folder");
    // Drawn before the loop over the entries, because making a folder enters it and rebuilds
    // m_entries; a reason it sets is also counted in the room below.
    DrawNewFolder();
    // Room under the listing for the name, the option and a reason.
    const float linesBelow = 2.2f + (option.empty() ? 0.0f : 1.0f) + (m_error.empty() ? 0.0f : 1.4f);
    // A negative height leaves that much free under the child: with an option and an error, 2.2 +
    // 1.0 + 1.4 = 4.6 lines.
    ImGui::BeginChild("files", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() * linesBelow), true);
    std::string enter;
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        const Entry& e = m_entries[i];
        std::string label = e.folder ? e.name + "/" : e.name;
        if (ImGui::Selectable(label.c_str(), m_selected == i, ImGuiSelectableFlags_AllowDoubleClick)) {
            m_selected = i;
            if (!e.folder)
                m_name = e.name;
            // Only noted here: entering a folder at once would replace m_entries while the loop
            // and e still use it.
            if (ImGui::IsMouseDoubleClicked(0))
                enter = e.name;
        }
        UiProbe::Item("dialog:entry:" + label);
    }
    ImGui::EndChild();
    // A double click opens a file or enters a folder.
    if (!enter.empty()) {
        const bool folder = m_entries[static_cast<size_t>(m_selected)].folder;
        // For a file the name goes through m_name, which the click has set, so no folder is
        // passed.
        chosen = Choose(folder ? enter : std::string());
    }
    // After a choice the popup is closing, so the remaining controls are skipped. After entering a
    // folder they are drawn, with nothing selected.
    if (!chosen) {
        ImGui::SetNextItemWidth(-150);
        bool confirm = ImGui::InputText("##name", &m_name, ImGuiInputTextFlags_EnterReturnsTrue);
        // Typing a name takes over from a folder selected in the listing.
        if (ImGui::IsItemEdited())
            m_selected = -1;
        UiProbe::Item("dialog:name");
        ImGui::SameLine();
        // The |= evaluates the button even when Enter has confirmed already, so it is drawn in
        // that frame too.
        confirm |= ImGui::Button(m_mode == Mode::Open ? "Open" : "Save");
        UiProbe::Item("dialog:choose");
        if (confirm) {
            // A folder selected in the listing is entered, whatever the name.
            const bool folderSelected = m_selected >= 0 && m_entries[static_cast<size_t>(m_selected)].folder;
            chosen = Choose(folderSelected ? m_entries[static_cast<size_t>(m_selected)].name : std::string());
        }
        ImGui::SameLine();
        if (!chosen && ImGui::Button("Cancel"))
            Close();
    }
    if (!chosen && !option.empty())
        ImGui::Checkbox(option.c_str(), &optionChecked);
    if (!m_error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.4f, 0.4f, 1));
        ImGui::TextWrapped("%s", m_error.c_str());
        ImGui::PopStyleColor();
    }
    return chosen;
}

// A small modal over the dialog asking the new folder's name; the folder
// made is entered.
void FileDialog::DrawNewFolder()
{
    // The request waits for this place so that OpenPopup and BeginPopupModal run in the same
    // window, where the same name gives the same ID.
    if (m_bNewFolderRequested) {
        ImGui::OpenPopup("New folder");
        m_bNewFolderRequested = false;
    }
    if (!ImGui::BeginPopupModal("New folder", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::Text("A new folder in %s", m_folder.c_str());
    // Only on the first frame, or the field would take the focus back from the buttons.
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(320);
    bool make = ImGui::InputText("##folder", &m_newFolder, ImGuiInputTextFlags_EnterReturnsTrue);
    make |= ImGui::Button("Make the folder");
    UiProbe::Item("dialog:make folder");
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        ImGui::CloseCurrentPopup();
    // An empty name does nothing and leaves the question open.
    if (make && !m_newFolder.empty()) {
        const std::string full = NormalisePath(JoinPath(m_folder, m_newFolder));
        std::string error;
        // Checked first, so that an existing file or folder gives a reason instead of being
        // entered as if it were new.
        if (PathExists(full))
            m_error = full + ": already there";
        else if (MakeFolders(full, error))
            Enter(full);
        else
            m_error = error;
        // Closes after a failure too: the reason is shown in the dialog underneath.
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
