/*
 * Lists the error, then the problems, then the warnings, each as a coloured line that can be
 * copied, under a button that copies them all in that order. Nothing is kept between frames: the
 * texts come from the caller on each call.
 */
#include "ProblemsPanel.h"

#include <imgui.h>

#include "UiProbe.h"

namespace {
// One line, wrapped at the panel's edge, with its own copy menu.
void Line(const std::string& text, const ImVec4& colour, int id)
{
    // The id keeps the "copy" menus apart, even for two lines with the same text.
    ImGui::PushID(id);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // Passed as an argument, so a percent sign in a message is not read as a format.
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
    UiProbe::Item("problem:" + std::to_string(id));
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("right-click to copy this line");
    if (ImGui::BeginPopupContextItem("copy")) {
        if (ImGui::MenuItem("Copy this line"))
            ImGui::SetClipboardText(text.c_str());
        ImGui::EndPopup();
    }
    ImGui::PopID();
}
} // namespace

void ProblemsPanel::Draw(const std::string& error, const std::vector<std::string>& problems,
                         const std::vector<std::string>& warnings)
{
    if (error.empty() && problems.empty() && warnings.empty()) {
        ImGui::TextDisabled("No problems: every file and every object the document names is there.");
        return;
    }
    if (ImGui::SmallButton("Copy all")) {
        std::string all = error.empty() ? std::string() : error + "\n";
        for (const std::string& p : problems)
            all += p + "\n";
        for (const std::string& w : warnings)
            all += w + "\n";
        ImGui::SetClipboardText(all.c_str());
    }
    // Counts on through all three lists, so no two lines share an id.
    int id = 0;
    if (!error.empty())
        Line(error, ImVec4(1.0f, 0.45f, 0.35f, 1.0f), id++);
    // Live: as the document stands after the last edit.
    for (const std::string& p : problems)
        Line(p, ImVec4(1.0f, 0.75f, 0.3f, 1.0f), id++);
    for (const std::string& w : warnings)
        Line(w, ImVec4(0.9f, 0.9f, 0.5f, 1.0f), id++);
}
