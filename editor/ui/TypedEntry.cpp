#include "TypedEntry.h"

#include <imgui.h>
#include <imgui_internal.h>

bool TypedEntry::Confirmed(bool changed, double value, double& entered)
{
    const ImGuiID id = ImGui::GetItemID();
    // Dragging or clicking the field starts no typing (nor leaves one
    // pending from a field of the same id that went away while typed into).
    if (ImGui::IsItemActivated())
        m_typing.erase(id);
    if (ImGui::TempInputIsActive(id)) {
        Typing& typing = m_typing[id];
        if (changed) {
            typing.changed = true;
            typing.value = value;
        }
        return false;
    }
    auto it = m_typing.find(id);
    if (it == m_typing.end() || !ImGui::IsItemDeactivated())
        return false;
    const Typing typing = it->second;
    m_typing.erase(it);
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        return false;
    // The text as it stood when left: what it gave last, else (never
    // changed) the value shown, which the field still holds.
    entered = changed || !typing.changed ? value : typing.value;
    return true;
}
