#include "StatusText.h"

#include <imgui.h>

#include "StatusLine.h"
#include "UiProbe.h"

void DrawStatusText(const std::string& text)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float room = ImGui::GetWindowWidth() - ImGui::GetCursorPosX() - style.ItemSpacing.x;
    // The merged western font draws the ellipsis; the built-in one alone
    // does not.
    const ImFont* font = ImGui::GetFont();
    const char* ellipsis = font && font->FindGlyphNoFallback(0x2026) ? "\xE2\x80\xA6" : "...";
    const std::string shown = StatusLine::Fitted(
        text, room, [](const std::string& s) { return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x; },
        ellipsis);
    ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopStyleColor();
    UiProbe::Item(shown == text ? "status" : "status:cut");
    if (shown != text && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", text.c_str());
}
