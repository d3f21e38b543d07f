/*
 * Turns what EditorEffects reports about a document's effect files into status text, questions,
 * menu items and inspector rows. Tick takes the news of builds before a frame is drawn and resets
 * the selections that new code may have outdated; the drawing methods then work on the same
 * EditorContext, reading its document and selection. Several of them write ctx.status, where the
 * last writer wins, so the order of those writes matters. A new effect goes from StartNewEffect
 * through the file dialog to MakeEffect, which DrawModals calls once a name is chosen.
 */
#include "EffectTools.h"

#include <algorithm>
#include <cstdio>

#include <imgui.h>

#include "CountText.h"
#include "EditorContext.h"
#include "EffectLayers.h"
#include "EffectStarter.h"
#include "FilePaths.h"
#include "SourceEditorLauncher.h"
#include "UiProbe.h"
#include "layers/OmzLayerEffect.h"

namespace {

// Both the title and the popup's ID: OpenPopup and BeginPopupModal must get the same text, or the
// question would not show.
const char* const kTrustTitle = "Run this document's effects?";

// Puts ", " before each name after the first: "a.cpp" and "b.cpp" give "a.cpp, b.cpp", and an
// empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The folder that effect file names are relative to. A document without a path has none, so the
// current folder stands in.
std::string DocumentFolder(const EditorContext& ctx)
{
    return ctx.doc.Path().empty() ? AbsolutePath(".") : FolderOf(ctx.doc.Path());
}

// Opens an effect file (as the document names it) in the maker's editor;
// the status line says what happened.
void EditSource(EditorContext& ctx, const std::string& file)
{
    std::string error;
    // The document's name for the file is relative, so it is joined to the document's folder
    // before the editor gets it. On failure the reason becomes the status.
    if (OpenInSourceEditor(JoinPath(DocumentFolder(ctx), file), error))
        ctx.status = "opened " + file + " in " + SourceEditorCommand(file).front() +
                     ": saving it there brings the new code here";
    else
        ctx.status = error;
}

} // namespace

bool EffectTools::Tick(EditorContext& ctx)
{
    const EditorEffects::News news = m_effects.Update(ctx.doc);
    if (!news.started.empty())
        ctx.status = "building " + Joined(news.started) + "...";
    // A failure outranks a success in the same news, and either replaces the building message:
    // there is one status line for all of them.
    if (!news.failed.empty())
        ctx.status = Joined(news.failed) + " does not compile: see Problems (the last good code keeps drawing)";
    else if (!news.built.empty())
        ctx.status = Joined(news.built) + ": new code running";
    if (!news.built.empty() && news.secondsSinceSave >= 0.0) {
        char after[64];
        std::snprintf(after, sizeof after, ", %.2f s after the save", news.secondsSinceSave);
        ctx.status += after;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", news.secondsSinceSave);
        // The count grows with each report, so two builds of one file that took equally long still
        // differ: "effects/a.cpp 1.234 3", then "effects/a.cpp 1.234 4".
        m_lastBuilt = Joined(news.built) + " " + seconds + " " + std::to_string(++m_builds);
    }
    if (news.repaint) {
        // The parameter lists may have changed: keys and an effect's
        // property are picked anew.
        if (!news.built.empty()) {
            ctx.keys.clear();
            // The property is an index into the layer's list, so after a rebuild the same number
            // could mean another parameter; -1 selects none.
            if (dynamic_cast<const COmzLayerEffect*>(ctx.doc.Object(ctx.selection)))
                ctx.property = -1;
        }
        ctx.ClampSelection();
    }
    // An open question keeps this true in every loop until it is answered, so the modal is drawn
    // even when no build has news.
    return news.repaint || !m_effects.ToAsk().empty();
}

unsigned EffectTools::WaitMilliseconds() const
{
    // A running build goes before watched files; with neither, the wait is still limited to half a
    // second.
    if (m_effects.Busy())
        return 50;
    return m_effects.Watching() ? 200 : 500;
}

void EffectTools::FileMenuItems(EditorContext& ctx)
{
    if (ImGui::MenuItem("New effect..."))
        StartNewEffect(ctx);
    UiProbe::Item("menu:New effect");
    if (ImGui::MenuItem("Run effects...", nullptr, false, !m_effects.Refused().empty()))
        m_effects.AskAgain();
    // A disabled item does not count as hovered by default; the flag lets the tooltip explain why
    // the item is greyed.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip(m_effects.Refused().empty() ? "every effect file of the document may run"
                                                      : "asks again about the effect files you chose not to run");
}

void EffectTools::StartNewEffect(EditorContext& ctx)
{
    // Without this check DocumentFolder would fall back to the current folder, and the file could
    // land away from where the document is saved later.
    if (ctx.doc.Path().empty()) {
        ctx.status = "save the document first: an effect file lives beside it";
        return;
    }
    const std::string folder = DocumentFolder(ctx);
    // The folder is passed twice: as the base, so that the result comes back relative to the
    // document, and as the folder shown first.
    m_newEffect.Open("New effect: its file", FileDialog::Mode::Save, folder, folder, {".cpp"},
                     EffectStarterName(folder));
}

// The order matters: the file is written before it is reported as made here and before a layer
// refers to it, and a failed write returns before the document is touched.
void EffectTools::MakeEffect(EditorContext& ctx, const std::string& chosen)
{
    std::string file = chosen;
    // The length is tested first because size() - 4 would wrap round for a shorter name. "glow"
    // becomes "glow.cpp".
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".cpp") != 0)
        file += ".cpp";
    const std::string path = JoinPath(DocumentFolder(ctx), file);
    bool existed = false;
    std::string error;
    if (!WriteEffectStarter(path, existed, error)) {
        ctx.status = error;
        return;
    }
    // Made here: it runs without asking, and so do the maker's edits.
    std::string trustError;
    m_effects.Made(ctx.doc, file, trustError);
    // Only a selected layer is passed on as the place for the new one; any other selection gives
    // an empty reference.
    const ObjectRef after = ctx.selection.kind == ObjectRef::Kind::Layer ? ctx.selection : ObjectRef();
    const ObjectRef layer = AddEffectLayer(ctx.doc, file, after);
    if (!layer.IsNone()) {
        ctx.selection = layer;
        ctx.property = -1;
        ctx.picked = EditorContext::Picked::Object;
    }
    // EditSource writes ctx.status, so the note about an existing file is put in front of its text
    // afterwards, and a trust error, looked at last, replaces both.
    EditSource(ctx, file);
    if (existed)
        ctx.status = file + " exists: the new layer runs it as it is; " + ctx.status;
    if (!trustError.empty())
        ctx.status = trustError;
}

void EffectTools::DrawModals(EditorContext& ctx)
{
    // For the scripted checks: the last new code and how long after its
    // save it ran.
    if (!m_lastBuilt.empty())
        UiProbe::Rect("effectbuilt:" + m_lastBuilt, 0, 0, 0, 0);
    // Draw is true only in the frame in which a file was chosen, so one choice makes one effect.
    if (m_newEffect.Draw())
        MakeEffect(ctx, m_newEffect.Result());

    const std::vector<std::string>& ask = m_effects.ToAsk();
    // Asked when no other question is open (it would close that one).
    if (!ask.empty() && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))
        ImGui::OpenPopup(kTrustTitle);
    // No open flag is passed, so the modal has no close button in its title bar: the question goes
    // away through one of the two answers.
    if (!ImGui::BeginPopupModal(kTrustTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::Text("%s runs code of its own that has not run on this machine for you:", ctx.doc.DisplayName().c_str());
    for (const std::string& name : ask)
        ImGui::BulletText("%s", name.c_str());
    ImGui::Text("Run it only if you trust where it comes from: it can do anything you can.");
    std::string error;
    const std::string names = Joined(ask); // the answer empties the list
    if (ImGui::Button("Run")) {
        ctx.status = m_effects.Answer(ctx.doc, true, error) ? "running " + names : error;
        ImGui::CloseCurrentPopup();
    }
    UiProbe::Item("effects:run");
    ImGui::SameLine();
    if (ImGui::Button("Don't run")) {
        ctx.status = "not running " + names + ": their layers draw nothing";
        m_effects.Answer(ctx.doc, false, error);
        ImGui::CloseCurrentPopup();
    }
    UiProbe::Item("effects:dontrun");
    ImGui::EndPopup();
}

void EffectTools::AddProblems(EditorContext& ctx, std::vector<std::string>& problems)
{
    // Each line is a copy, so it can be moved into the list at the end, after the probe has used
    // it.
    for (std::string line : m_effects.Problems(ctx.doc)) {
        // For the scripted checks: the lines as shown.
        if (UiProbe::Enabled()) {
            std::string shown = line;
            // A message of several lines is flattened, so that its probe name stays on one line.
            for (char& c : shown)
                c = c == '\n' ? ' ' : c;
            UiProbe::Rect("effectproblem:" + shown, 0, 0, 0, 0);
        }
        problems.push_back(std::move(line));
    }
}

void EffectTools::LayerMenuItems(EditorContext& ctx, ObjectRef layer)
{
    // The cast gives null both for a layer of another class and for a null object, so neither gets
    // the item.
    if (!dynamic_cast<const COmzLayerEffect*>(ctx.doc.Object(layer)))
        return;
    const std::string file = EffectFileOf(ctx.doc, layer);
    if (ImGui::MenuItem("Edit source", nullptr, false, !file.empty()))
        EditSource(ctx, file);
}

bool EffectTools::DrawColourValue(EditorContext& ctx, int prop)
{
    auto* layer = dynamic_cast<const COmzLayerEffect*>(ctx.doc.Object(ctx.selection));
    // The index is checked against the layer's own list first: -1 (nothing selected) or a number
    // past the end gives no property, and the caller is told to draw the value itself.
    const COmzPropBase* property =
        layer && prop >= 0 && prop < int(layer->GetProperties().size()) ? layer->GetProperties()[size_t(prop)] : nullptr;
    if (!property || !layer->IsColourParameter(*property))
        return false;
    // The colour is packed as 0xRRGGBB: 16744448 is 0xff8000, so red is 255, green 128 and blue 0,
    // or 1.0, 0.502 and 0.0 for the widget. The mask drops whatever lies above 24 bits.
    const uint32_t value = uint32_t(int(ctx.doc.GetNumber(ctx.selection, prop))) & 0xffffffu;
    float rgb[3] = {float(value >> 16) / 255.0f, float((value >> 8) & 255) / 255.0f, float(value & 255) / 255.0f};
    const bool changed = ImGui::ColorEdit3("##v", rgb, ImGuiColorEditFlags_Uint8 | ImGuiColorEditFlags_DisplayHex);
    UiProbe::Item("colour:" + property->GetPropIdString());
    // A drag on the fields is one step (ended by the panel when the item is
    // let go); so is one in the picker, ended when the mouse is released.
    if (ImGui::IsItemActivated() || (changed && ctx.openChanges == 0))
        ctx.Begin();
    if (changed) {
        int channel[3];
        // Adding 0.5 rounds instead of cutting off: 128 / 255 comes back as 128.5 and is stored as
        // 128. The clamp keeps a channel within its 8 bits, so it cannot spill into its neighbour.
        for (int i = 0; i < 3; ++i)
            channel[i] = std::min(255, std::max(0, int(rgb[i] * 255.0f + 0.5f)));
        ctx.doc.SetInt(ctx.selection, prop, channel[0] << 16 | channel[1] << 8 | channel[2]);
    }
    return true;
}

void EffectTools::DrawUnusedParameters(EditorContext& ctx)
{
    // A local copy: dropping a parameter inside the loop leaves the other rows and p valid, and
    // the list is read anew on the next frame.
    const std::vector<UnusedParameterInfo> unused = UnusedParameters(ctx.doc, ctx.selection);
    if (unused.empty())
        return;
    const std::string file = EffectFileOf(ctx.doc, ctx.selection);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("Unused: not declared by %s (kept with their keys, saved as they are)", file.c_str());
    ImGui::PopStyleColor();
    for (size_t i = 0; i < unused.size(); ++i) {
        const UnusedParameterInfo& p = unused[i];
        // The buttons share the label "Drop"; the row number keeps their IDs apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TextDisabled("  %s (%s): %s, %s", p.name.c_str(), p.kind.c_str(), p.value.c_str(),
                            CountText(p.keyCount, "key").c_str());
        UiProbe::Item("unused:" + p.name);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Declare \"%s\" (%s) in %s again and it comes back with its keys.", p.name.c_str(),
                              p.kind.c_str(), file.c_str());
        ImGui::SameLine();
        // The parameter is dropped only on a click, and the status changes only if that succeeded.
        if (ImGui::SmallButton("Drop") && DropUnusedParameter(ctx.doc, ctx.selection, p.name))
            ctx.status = "dropped the unused parameter " + p.name + " and its keys (Ctrl+Z brings them back)";
        ImGui::PopID();
    }
}
