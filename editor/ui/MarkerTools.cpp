/*
 * Adds markers to the document, seeks between them, and draws their list and the naming popup. The
 * parts meet in ctx.renameMarker: AddHere and DrawList put a marker's index there, and
 * DrawNameEditor, called every frame, opens the popup for it and sets it back to -1 when the popup
 * closes. Markers are addressed by index into the document's own list, so an index has to be
 * checked or dropped once that list has been edited.
 */
#include "MarkerTools.h"

#include <cstdio>
#include <string>

#include <imgui.h>

#include "EditorContext.h"
#include "TimeFormat.h"
#include "UiProbe.h"

namespace {
const char* const kNamePopup = "Marker name";
char s_name[128] = "";
bool s_open = false; // the popup is up for ctx.renameMarker
} // namespace

void MarkerTools::AddHere(EditorContext& ctx)
{
    // On the row, like keys: a marker is where things are cut to.
    const float beat = static_cast<float>(OMZ_TicksToFrame(ctx.RowTicks()));
    // The default name counts the markers present: with three in the list the new one is "marker
    // 4".
    const int index = ctx.doc.AddMarker(beat, "marker " + std::to_string(ctx.doc.Markers().size() + 1));
    if (index < 0)
        return;
    ctx.renameMarker = index;
    ctx.status = "marker added at " + FormatBarBeatRow(beat, ctx.doc.RowsPerBeat()) + ": type its name";
}

void MarkerTools::Jump(EditorContext& ctx, int direction)
{
    const OMZ_MarkerList& markers = ctx.doc.Markers();
    const int found = OMZ_MarkerStep(markers, ctx.Beat(), direction);
    if (found < 0) {
        ctx.status = direction < 0 ? "no marker before here" : "no marker after here";
        return;
    }
    // A copy, so that the name for the status line does not hang on the list once Seek has run.
    const OMZ_Marker marker = markers[static_cast<size_t>(found)];
    ctx.Seek(marker.beat);
    ctx.status = "marker \"" + marker.name + "\"";
}

void MarkerTools::DrawNameEditor(EditorContext& ctx)
{
    const int index = ctx.renameMarker;
    const OMZ_MarkerList& markers = ctx.doc.Markers();
    // The index can outlive its marker, for example when the list shrank in the meantime. The
    // request is then dropped and s_open cleared, so that the next one fills in its name afresh.
    if (index < 0 || index >= static_cast<int>(markers.size())) {
        ctx.renameMarker = -1;
        s_open = false;
        return;
    }
    // Once per request: filling s_name every frame would overwrite the typing. The buffer holds
    // 127 characters and a terminator, so a longer name is cut.
    if (!s_open) {
        std::snprintf(s_name, sizeof s_name, "%s", markers[static_cast<size_t>(index)].name.c_str());
        ImGui::OpenPopup(kNamePopup);
        s_open = true;
    }
    bool close = false;
    if (ImGui::BeginPopupModal(kNamePopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Marker at beat %g", markers[static_cast<size_t>(index)].beat);
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        const bool entered = ImGui::InputText("name", s_name, sizeof s_name, ImGuiInputTextFlags_EnterReturnsTrue |
                                                                                    ImGuiInputTextFlags_AutoSelectAll);
        UiProbe::Item("markername");
        // The popup closes even when RenameMarker returns false; the status line then stays as it
        // was.
        if (entered || ImGui::Button("OK")) {
            if (ctx.doc.RenameMarker(index, s_name))
                ctx.status = std::string("marker \"") + s_name + "\"";
            close = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Delete")) {
            ctx.doc.RemoveMarker(index);
            ctx.status = "marker deleted";
            close = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            close = true;
        if (close)
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    } else {
        // Requested but not drawn, so the popup was closed from outside. The request ends here
        // too, else s_open would keep it from being opened again.
        close = true;
    }
    if (close) {
        ctx.renameMarker = -1;
        s_open = false;
    }
}

void MarkerTools::DrawList(EditorContext& ctx)
{
    const OMZ_MarkerList& markers = ctx.doc.Markers();
    if (!ImGui::CollapsingHeader(("Markers (" + std::to_string(markers.size()) + ")").c_str()))
        return;
    for (size_t i = 0; i < markers.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const std::string label = FormatBarBeatRow(markers[i].beat, ctx.doc.RowsPerBeat()) + "  " + markers[i].name;
        if (ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_AllowDoubleClick)) {
            // The first click of a double click has already sought to the marker; the second asks
            // for its name.
            if (ImGui::IsMouseDoubleClicked(0))
                ctx.renameMarker = static_cast<int>(i);
            else
                ctx.Seek(markers[i].beat);
        }
        bool removed = false;
        if (ImGui::BeginPopupContextItem()) {
            if (ImGui::MenuItem("Rename..."))
                ctx.renameMarker = static_cast<int>(i);
            if (ImGui::MenuItem("Delete"))
                removed = ctx.doc.RemoveMarker(static_cast<int>(i));
            ImGui::EndPopup();
        }
        ImGui::PopID();
        // The list is the document's: an edit rebuilds it.
        if (removed) {
            ctx.status = "marker deleted";
            break;
        }
    }
}
