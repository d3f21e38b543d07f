#include "FileDialog.h"

#include "UiProbe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <imgui.h>
#include <imgui_stdlib.h>

std::string JoinPath(const std::string& folder, const std::string& path)
{
    if (path.empty())
        return folder;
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
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    if (path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

// Removes "name/.." pairs and "." parts so the folder shown stays short.
static std::string Normalise(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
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
        return Normalise(path);
    char* cwd = getcwd(nullptr, 0);
    std::string out = Normalise(cwd ? JoinPath(cwd, path) : path);
    free(cwd);
    return out;
}

void FileDialog::Open(const std::string& title, Mode mode, const std::string& baseFolder,
                      const std::string& startFolder, const std::vector<std::string>& endings,
                      const std::string& name)
{
    m_title = title;
    m_mode = mode;
    m_base = baseFolder.empty() ? baseFolder : AbsolutePath(baseFolder);
    m_folder = AbsolutePath(startFolder.empty() ? baseFolder : startFolder);
    m_endings = endings;
    m_name = name;
    m_result.clear();
    m_error.clear();
    option.clear();
    optionChecked = false;
    m_bOpen = true;
    m_bOpenRequested = true;
    List();
}

static bool EndsWith(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size())
        return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

void FileDialog::List()
{
    m_entries.clear();
    m_selected = -1;
    if (DIR* dir = opendir(m_folder.c_str())) {
        while (dirent* item = readdir(dir)) {
            std::string name = item->d_name;
            if (name == "." || name == ".." || name[0] == '.')
                continue;
            struct stat info;
            if (stat(JoinPath(m_folder, name).c_str(), &info) != 0)
                continue;
            bool folder = S_ISDIR(info.st_mode);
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
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.name < b.name;
    });
}

bool FileDialog::Choose(const std::string& name)
{
    if (name.empty())
        return false;
    std::string full = Normalise(JoinPath(m_folder, name));
    struct stat info;
    bool exists = stat(full.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        m_folder = full;
        m_name.clear();
        List();
        return false;
    }
    if (m_mode == Mode::Open && !exists) {
        m_error = full + ": no such file";
        return false;
    }
    m_result = m_base.empty() ? full : RelativeTo(m_base, full);
    m_bOpen = false;
    ImGui::CloseCurrentPopup();
    return true;
}

bool FileDialog::Draw()
{
    if (!m_bOpen)
        return false;
    if (m_bOpenRequested) {
        ImGui::OpenPopup(m_title.c_str());
        m_bOpenRequested = false;
    }
    bool chosen = false;
    ImGui::SetNextWindowSize(ImVec2(520, 420), ImGuiCond_Appearing);
    bool keep = true;
    if (ImGui::BeginPopupModal(m_title.c_str(), &keep)) {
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
        if (ImGui::Button("Up")) {
            m_folder = Normalise(m_folder + "/..");
            List();
        }
        const float linesBelow = option.empty() ? 2.2f : 3.2f;
        ImGui::BeginChild("files", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() * linesBelow), true);
        std::string pick;
        for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
            const Entry& e = m_entries[i];
            std::string label = e.folder ? e.name + "/" : e.name;
            if (ImGui::Selectable(label.c_str(), m_selected == i, ImGuiSelectableFlags_AllowDoubleClick)) {
                m_selected = i;
                if (!e.folder)
                    m_name = e.name;
                if (ImGui::IsMouseDoubleClicked(0))
                    pick = e.name;
            }
        }
        ImGui::EndChild();
        if (!pick.empty())
            chosen = Choose(pick);
        if (!chosen) {
            ImGui::SetNextItemWidth(-150);
            bool enter = ImGui::InputText("##name", &m_name, ImGuiInputTextFlags_EnterReturnsTrue);
            ImGui::SameLine();
            const bool button = ImGui::Button(m_mode == Mode::Open ? "Open" : "Save");
            UiProbe::Item("dialog:choose");
            if (button || enter)
                chosen = Choose(m_name);
            ImGui::SameLine();
            if (!chosen && ImGui::Button("Cancel")) {
                m_bOpen = false;
                ImGui::CloseCurrentPopup();
            }
        }
        if (!chosen && !option.empty())
            ImGui::Checkbox(option.c_str(), &optionChecked);
        if (!m_error.empty())
            ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%s", m_error.c_str());
        ImGui::EndPopup();
    }
    if (!keep)
        m_bOpen = false;
    return chosen;
}
