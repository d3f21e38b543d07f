/*
 * Lists the recent documents as a submenu and hands back the one picked, while clearing the list
 * is done on the spot.
 */
#include "RecentMenu.h"

#include <filesystem>

#include <imgui.h>

#include "FilePaths.h"
#include "UiProbe.h"

std::string DrawOpenRecentMenu(RecentDocuments& recent, std::string& status)
{
    // With an empty list the submenu is disabled and stays shut. EndMenu belongs only to a
    // BeginMenu that returned true, hence the early return.
    const bool open = ImGui::BeginMenu("Open recent", !recent.Paths().empty());
    UiProbe::Item("menu:Open recent");
    if (!open)
        return "";
    std::string chosen;
    for (size_t i = 0; i < recent.Paths().size(); ++i) {
        const std::string& path = recent.Paths()[i];
        // A document moved away, or on a drive not mounted now, stays listed
        // but cannot be chosen.
        const bool there = PathExists(path);
        // Two documents may share a file name in different folders; the index keeps their menu
        // items apart.
        ImGui::PushID(static_cast<int>(i));
        const std::string name = std::filesystem::path(path).filename().string();
        if (ImGui::MenuItem(name.c_str(), FolderOf(path).c_str(), false, there))
            chosen = path;
        UiProbe::Item("recent:" + name);
        if (!there && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s is not there", path.c_str());
        ImGui::PopID();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Clear the list")) {
        std::string error;
        if (!recent.Clear(error))
            status = error;
    }
    ImGui::EndMenu();
    return chosen;
}
