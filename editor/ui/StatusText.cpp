/*
 * Draws one dimmed line of text, shortened to the room left in the window, and offers the whole of
 * it in a tooltip when something was cut.
 */
#include "StatusText.h"

#include <algorithm>

#include <imgui.h>

#include "StatusLine.h"
#include "UiProbe.h"

void DrawStatusText(const std::string& text, float x)
{
    // The first SameLine returns to the end of the last item, so that GetCursorPosX can tell where
    // that is; the second moves on to x if it lies further right.
    ImGui::SameLine();
    ImGui::SameLine(std::max(x, ImGui::GetCursorPosX()));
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
    // Comparing the strings tells whether Fitted cut anything, and the probe's name reports it.
    UiProbe::Item(shown == text ? "status" : "status:cut");
    if (shown != text && ImGui::IsItemHovered()) {
        // Wrapped within the window: a tooltip wider than it would be cut too.
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(std::max(ImGui::GetIO().DisplaySize.x - 4.0f * style.WindowPadding.x, 100.0f));
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopTextWrapPos();
        UiProbe::Item("status:whole");
        ImGui::EndTooltip();
    }
}
