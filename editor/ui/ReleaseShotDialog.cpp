/*
 * Asks which beat the release's screenshot shows and turns the answer into the player's
 * command-line arguments. Open stores the folder and a starting beat, Draw runs every frame, and
 * the frame in which Export is clicked returns true with the arguments filled in.
 */
#include "ReleaseShotDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "UiProbe.h"

namespace {
const char* const kPopup = "Export release";
// As the player takes --shot-beat.
const float kMaxBeat = 1e6f;
} // namespace

void ReleaseShotDialog::Open(const std::string& folder, float beat, float endBeat)
{
    m_folder = folder;
    // Finiteness is tested first because clamp would let a NaN through.
    m_beat = std::isfinite(beat) ? std::clamp(beat, 0.0f, kMaxBeat) : 0.0f;
    m_endBeat = endBeat;
    // Past the end nothing is drawn: a black screenshot is no default.
    m_playerChooses = !BeforeEnd();
    m_opening = true;
}

// An end of zero or less, or NaN, sets no limit. With an end of 64, beat 63.9 passes and 64 does
// not.
bool ReleaseShotDialog::BeforeEnd() const
{
    return !(m_endBeat > 0.0f) || m_beat < m_endBeat;
}

bool ReleaseShotDialog::Draw(std::vector<std::string>& arguments)
{
    // The popup is opened here and not in Open, because ImGui ties its name to the ID stack, which
    // must match at BeginPopupModal.
    if (m_opening) {
        ImGui::OpenPopup(kPopup);
        m_opening = false;
    }
    bool chosen = false;
    if (!ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return false;
    ImGui::Text("A release into %s", m_folder.c_str());
    ImGui::Checkbox("the player chooses the screenshot", &m_playerChooses);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("the middle of the demo, or the nearest frame there of more than one colour");
    ImGui::BeginDisabled(m_playerChooses);
    ImGui::SetNextItemWidth(120);
    ImGui::InputFloat("screenshot at beat", &m_beat, 1.0f, 16.0f, "%.3f");
    UiProbe::Item("shotbeat");
    m_beat = std::isfinite(m_beat) ? std::clamp(m_beat, 0.0f, kMaxBeat) : 0.0f;
    if (!m_playerChooses && !BeforeEnd())
        ImGui::TextColored(ImVec4(1.0f, 0.6f, 0.3f, 1.0f), "beat %.3f is at or after the demo's end (%.3f): nothing is drawn there",
                           double(m_beat), double(m_endBeat));
    ImGui::EndDisabled();
    if (ImGui::Button("Export")) {
        arguments = {"--export", m_folder};
        if (!m_playerChooses) {
            char beat[32];
            // Nine significant digits are enough to read back exactly the same float.
            std::snprintf(beat, sizeof beat, "%.9g", double(m_beat));
            arguments.push_back("--shot-beat");
            arguments.push_back(beat);
        }
        chosen = true;
        ImGui::CloseCurrentPopup();
    }
    UiProbe::Item("shotexport");
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return chosen;
}
