/*
 * Shows the selected object as a table of its properties and writes the edits back through the
 * document. Draw runs on each frame: the heading and key buttons, the turn and framing tools, then
 * a row for each property, with DrawValue making the editor in it. ctx.selection and ctx.property
 * say what the buttons work on. Edits that last several frames sit between ctx.Begin, when the
 * widget is taken hold of, and ctx.End, when it is let go. Two answers come in later frames, so
 * what they are about is stored: the file dialog's target and m_unanimate.
 */
#include "PropertiesPanel.h"

#include <string>
#include <vector>
#include <sys/stat.h>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "CountText.h"
#include "EditorContext.h"
#include "EffectTools.h"
#include "FileDialog.h"
#include "NumberText.h"
#include "ObjectFraming.h"
#include "OmzKernel.h"
#include "PropertiesWithoutEffect.h"
#include "RotationAngles.h"
#include "UiProbe.h"
#include "layers/OmzLayerEffect.h"

enum { kPurposeFilename = 1 };

// With a property selected, keys that one alone; with none (ctx.property below zero), keys the
// whole object.
void PropertiesPanel::SetKeyHere(EditorContext& ctx)
{
    ObjectRef ref = ctx.selection;
    if (ref.IsNone())
        return;
    PropInfo info;
    // A property that cannot be read, is not animated or does not take the key ends in the same
    // message.
    if (ctx.property >= 0) {
        if (ctx.doc.Property(ref, ctx.property, info) && info.animable && ctx.doc.AddKeyHere(ref, ctx.property))
            ctx.status = "key set on " + info.name + " at beat " + ctx.FrameText();
        else
            ctx.status = "no key set: the property is not animated (tick \"Anim\" first)";
        return;
    }
    // Begin and End make one step of all the keys set in the loop.
    ctx.Begin();
    int set = 0;
    // Strings and shadowed properties are passed over, and only keys that AddKeyHere took are
    // counted.
    for (int i = 0, n = ctx.doc.PropertyCount(ref); i < n; ++i)
        if (ctx.doc.Property(ref, i, info) && info.animable && info.kind != PropKind::String && !info.shadowed)
            set += ctx.doc.AddKeyHere(ref, i) ? 1 : 0;
    ctx.End();
    ctx.status = CountText(set, "key") + " set at beat " + ctx.FrameText();
}

// A negative direction looks back from the current beat, any other looks forward. When no key is
// found the beat stays where it is.
void PropertiesPanel::JumpKey(EditorContext& ctx, int direction)
{
    int64_t ticks = 0;
    bool found = direction < 0 ? ctx.doc.PrevKey(ctx.selection, ctx.property, ctx.Beat(), ticks)
                               : ctx.doc.NextKey(ctx.selection, ctx.property, ctx.Beat(), ticks);
    // Keys are held in ticks while Seek takes a frame, hence the conversion.
    if (found)
        ctx.Seek(static_cast<float>(OMZ_TicksToFrame(ticks)));
}

// The endings of the files a resource, the music or an effect layer reads.
static std::vector<std::string> FileEndings(EditorContext& ctx, ObjectRef ref)
{
    // The music is told by its kind; the other objects are told by their class, and one of no
    // listed class gives an empty list.
    if (ref.kind == ObjectRef::Kind::Music)
        return OMZ_AudioFileEndings();
    const COmzModifiable* object = ctx.doc.Object(ref);
    if (dynamic_cast<const COmzResObject3D*>(object))
        return {".lwo"};
    if (dynamic_cast<const COmzResPicture*>(object))
        return {".jpg", ".jpeg", ".png", ".bmp"};
    if (dynamic_cast<const COmzLayerEffect*>(object))
        return {".cpp"};
    return {};
}

static bool FileExists(const std::string& path)
{
    struct stat info;
    // stat follows links, so a link to a file counts as one, while a folder of that name does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A flag's tooltip; on a property that cannot be keyed, why its flags are
// greyed.
static void FlagTooltip(const PropInfo& info, const char* what)
{
    // Without this flag ImGui reports no hover on a disabled item, and the greyed flags could not
    // explain themselves.
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        return;
    if (info.keyable)
        ImGui::SetTooltip("%s", what);
    else
        ImGui::SetTooltip("\"%s\" is held as one number in the document: it cannot be animated,\n"
                          "interpolated or keyed.",
                          info.name.c_str());
}

// Makes the editor for one property, by its kind. Numbers can be dragged over many frames, so they
// break out of the switch to reach the shared End at the bottom; checkboxes and texts change in
// one go and return before it.
void PropertiesPanel::DrawValue(EditorContext& ctx, int prop)
{
    ObjectRef ref = ctx.selection;
    PropInfo info;
    if (!ctx.doc.Property(ref, prop, info))
        return;
    ImGui::SetNextItemWidth(-1);
    bool changed = false;
    switch (info.kind) {
    case PropKind::Float: {
        // Rounded to the three decimals the widget shows. This touches only the local copy: the
        // document is written only after a change or a confirmed entry, so looking at a value
        // never rounds it.
        float v = static_cast<float>(ShownValue(ctx.doc.GetNumber(ref, prop), 3));
        if (info.hasRange)
            changed = ImGui::SliderFloat("##v", &v, static_cast<float>(info.minimum),
                                         static_cast<float>(info.maximum), "%.3f");
        else
            changed = ImGui::DragFloat("##v", &v, 0.5f, 0.0f, 0.0f, "%.3f");
        UiProbe::Item("value:" + info.name);
        if (ImGui::IsItemActivated())
            ctx.Begin();
        double entered = 0.0;
        bool refused = false;
        // Asked on each frame, changed or not, and before the plain change: when it answers true,
        // the number it gives in entered is written and not the widget's v.
        if (m_typed.Confirmed(changed, v, entered))
            refused = !ctx.doc.SetFloat(ref, prop, static_cast<float>(entered));
        else if (changed)
            refused = !ctx.doc.SetFloat(ref, prop, v);
        // SetFloat may turn a value down; the document's reason, if it has one, goes to the status
        // line.
        if (refused && !ctx.doc.Refusal().empty())
            ctx.status = ctx.doc.Refusal();
        break;
    }
    case PropKind::Int: {
        // When this returns true the value has been dealt with, and the plain number widget is
        // left out.
        if (EffectTools::DrawColourValue(ctx, prop))
            break;
        int v = static_cast<int>(ctx.doc.GetNumber(ref, prop));
        if (info.hasRange)
            changed = ImGui::SliderInt("##v", &v, static_cast<int>(info.minimum), static_cast<int>(info.maximum));
        else
            changed = ImGui::DragInt("##v", &v, 0.5f);
        UiProbe::Item("value:" + info.name);
        if (ImGui::IsItemActivated())
            ctx.Begin();
        double entered = 0.0;
        if (m_typed.Confirmed(changed, v, entered))
            ctx.doc.SetInt(ref, prop, static_cast<int>(entered));
        else if (changed)
            ctx.doc.SetInt(ref, prop, v);
        break;
    }
    case PropKind::Bool: {
        bool v = ctx.doc.GetNumber(ref, prop) != 0.0;
        if (ImGui::Checkbox("##v", &v))
            ctx.doc.SetBool(ref, prop, v);
        return;
    }
    case PropKind::String: {
        // Read anew on each frame and written back only on Enter, so text left without Enter is
        // dropped and the document's value shows again.
        std::string text = ctx.doc.GetString(ref, prop);
        if (info.namesObject) {
            // A negative width stops that many pixels short of the right edge; here it leaves 28
            // for the arrow of the list.
            ImGui::SetNextItemWidth(-28);
            if (ImGui::InputText("##v", &text, ImGuiInputTextFlags_EnterReturnsTrue))
                ctx.doc.SetString(ref, prop, text);
            ImGui::SameLine();
            if (ImGui::BeginCombo("##choices", "", ImGuiComboFlags_NoPreview | ImGuiComboFlags_PopupAlignLeft)) {
                if (ImGui::Selectable("(none)"))
                    ctx.doc.SetString(ref, prop, "");
                // Only what this property can draw from, never the layer itself.
                const std::vector<std::string> choices = ctx.doc.NameChoices(ref, prop);
                for (size_t i = 0; i < choices.size(); ++i) {
                    // The index serves as id, so entries that read alike can still be told apart.
                    ImGui::PushID(static_cast<int>(i));
                    if (ImGui::Selectable(choices[i].c_str(), choices[i] == text))
                        ctx.doc.SetString(ref, prop, choices[i]);
                    ImGui::PopID();
                }
                if (choices.empty())
                    ImGui::TextDisabled("nothing of the kind it takes");
                ImGui::EndCombo();
            }
        } else if (info.id == PROP_FILENAME) {
            // An empty name means no file is chosen and is not called missing. A missing file
            // makes the field shorter, 90 pixels off the edge and not 28, to fit the word after
            // the button.
            bool missing = !text.empty() && !FileExists(text);
            ImGui::SetNextItemWidth(missing ? -90 : -28);
            if (ImGui::InputText("##v", &text, ImGuiInputTextFlags_EnterReturnsTrue))
                ctx.doc.ChooseFile(ref, prop, text);
            ImGui::SameLine();
            if (ImGui::Button("...")) {
                // A document without a path has no folder yet, so the working directory stands in.
                std::string folder = ctx.doc.Path().empty() ? "." : FolderOf(ctx.doc.Path());
                ctx.fileDialog.Open("Choose a file", FileDialog::Mode::Open, folder,
                                    JoinPath(folder, FolderOf(text)), FileEndings(ctx, ref));
                // The choice is made in a later frame, when the selection may be another, so the
                // object and property are stored with the request.
                ctx.fileDialog.purpose = kPurposeFilename;
                ctx.fileDialog.target = ref;
                ctx.fileDialog.targetProperty = prop;
            }
            if (missing) {
                ImGui::SameLine();
                ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.35f, 1.0f), "missing");
            }
        } else if (info.id == PROP_NAME) {
            if (ImGui::InputText("##v", &text, ImGuiInputTextFlags_EnterReturnsTrue))
                ctx.doc.Rename(ref, text);
        } else {
            if (ImGui::InputText("##v", &text, ImGuiInputTextFlags_EnterReturnsTrue))
                ctx.doc.SetString(ref, prop, text);
        }
        return;
    }
    }
    // Closes the Begin made when the widget was taken hold of. It also comes when nothing was
    // changed, so the two stay paired.
    if (ImGui::IsItemDeactivated())
        ctx.End();
}

// Shows the nine matrix properties of a 3D layer as three angles. Each change goes through
// SetTurn, which is given all three angles together, and not through the single cells.
void PropertiesPanel::DrawTurn(EditorContext& ctx)
{
    ObjectRef ref = ctx.selection;
    if (!dynamic_cast<COmzLayer3DObject*>(ctx.doc.Object(ref)))
        return;
    int props[9]; // "vxx" ... "vzz", row by row
    // Relies on the nine property ids following PROP_VXX without a gap, in row order. If one is
    // not found, the tool is not shown.
    for (int i = 0; i < 9; ++i)
        if ((props[i] = ctx.FindProperty(ref, PROP_VXX + i)) < 0)
            return;
    const std::string layer = ctx.doc.ObjectName(ref);
    // Read from the matrix except while typed or dragged: near a right
    // angle about y other angles give the same matrix and would jump.
    // The angles the maker typed show while they give the matrix.
    float matrix[9];
    for (int i = 0; i < 9; ++i)
        matrix[i] = static_cast<float>(ctx.doc.GetNumber(ref, props[i]));
    // The typed angles are remembered under the layer's name, the same key that Remember uses
    // below.
    const TurnView view = m_typedTurns.View(layer, matrix);
    // Also true when the selection moves to another object in mid-edit: the old edit's angles are
    // then dropped and the new object's are read.
    if (!m_bTurning || m_turnObject != ref) {
        m_bTurning = false;
        m_turn[0] = static_cast<float>(ShownValue(view.shown.x, 2));
        m_turn[1] = static_cast<float>(ShownValue(view.shown.y, 2));
        m_turn[2] = static_cast<float>(ShownValue(view.shown.z, 2));
    }
    ImGui::SetNextItemWidth(-110.0f);
    bool changed = ImGui::DragFloat3("Turn x y z", m_turn, 0.5f, -180.0f, 180.0f, "%.2f deg");
    UiProbe::Item("turn");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("the rotation matrix as angles about x, y and z in degrees (Ctrl+click to type);\n"
                          "keys more than %.0f deg apart get keys between them that keep the turn",
                          kMaxKeyTurnDegrees);
    // From here until release the angles in m_turn are the maker's and are no longer read from the
    // matrix; m_turnObject records whose they are.
    if (ImGui::IsItemActivated()) {
        ctx.Begin();
        m_bTurning = true;
        m_turnObject = ref;
    }
    // Runs on each frame of a drag, so the layer follows at once. Remembering the angles lets View
    // give the same three back after release.
    if (changed) {
        const RotationDegrees typed{m_turn[0], m_turn[1], m_turn[2]};
        ctx.doc.SetTurn(ref, typed, false);
        m_typedTurns.Remember(layer, typed);
    }
    if (ImGui::IsItemDeactivated()) {
        m_bTurning = false;
        // Once the angles are settled: keys between this one and its
        // neighbours keep the object turning, in the same step.
        const int rows = ctx.doc.KeepTurnBetweenKeys(ref);
        ctx.End();
        if (rows > 0)
            ctx.status = "turn keyed at beat " + ctx.FrameText() + ", with " + std::to_string(rows) +
                         (rows == 1 ? " row" : " rows") + " keyed between it and its neighbours to keep it a turn";
    }
    if (!view.note.empty())
        ImGui::TextDisabled("%s", view.note.c_str());
}

// Offers the depth at which the whole mesh shows. Nothing is drawn when the selection cannot be
// framed or has no depth property.
void PropertiesPanel::DrawFraming(EditorContext& ctx)
{
    ObjectFraming framing;
    if (!FrameObject(ctx.doc, ctx.selection, framing))
        return;
    const int tz = ctx.FindProperty(ctx.selection, PROP_TZ);
    if (tz < 0)
        return;
    // The depth is written only on a click, and the status is set only if the document accepted
    // it; the text then quotes the value as the document now holds it.
    if (ImGui::SmallButton("Fit to view") &&
        ctx.doc.SetFloat(ctx.selection, tz, static_cast<float>(framing.fitDepth)))
        ctx.status = "depth tz set to " + ctx.doc.ValueText(ctx.selection, tz) + ": the whole mesh shows";
    UiProbe::Item("fittoview");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("depth tz %.2f shows the whole mesh (%.2f across); now %.2f", framing.fitDepth,
                          framing.extent, framing.depth);
    const std::string hint = framing.Hint();
    if (!hint.empty()) {
        ImGui::SameLine();
        // Zero wraps at the window's edge, so a long hint beside the button runs on below and is
        // not cut off.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1.0f), "%s", hint.c_str());
        ImGui::PopTextWrapPos();
    }
}

void PropertiesPanel::Draw(EditorContext& ctx)
{
    ObjectRef ref = ctx.selection;
    // An empty selection and one whose object is gone both end here, so the code below can count
    // on an object.
    if (!ctx.doc.Object(ref)) {
        ImGui::TextDisabled("Select a layer, a resource or the music.");
        return;
    }
    ImGui::Text("%s", ctx.doc.ObjectName(ref).c_str());
    ImGui::SameLine();
    ImGui::TextDisabled("%s   beat %s", ctx.doc.ObjectKindName(ref).c_str(), ctx.FrameText().c_str());
    if (ImGui::SmallButton("<< key"))
        JumpKey(ctx, -1);
    ImGui::SameLine();
    if (ImGui::SmallButton("key >>"))
        JumpKey(ctx, 1);
    ImGui::SameLine();
    if (ImGui::SmallButton("Set key (K)"))
        SetKeyHere(ctx);
    ImGui::SameLine();
    // Tells beforehand which of its two ways SetKeyHere will take.
    ImGui::TextDisabled(ctx.property >= 0 ? "(selected property)" : "(whole object)");
    DrawTurn(ctx);
    DrawFraming(ctx);
    EffectTools::DrawUnusedParameters(ctx);

    ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY |
                            ImGuiTableFlags_SizingFixedFit;
    // ImGui wants EndTable only after a BeginTable that returned true, so this must leave at once.
    if (!ImGui::BeginTable("props", 5, flags))
        return;
    // Keeps the header row in place while the properties scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Key", ImGuiTableColumnFlags_WidthFixed, 46.0f);
    ImGui::TableSetupColumn("Property", ImGuiTableColumnFlags_WidthFixed, 110.0f);
    ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Anim", ImGuiTableColumnFlags_WidthFixed, 34.0f);
    ImGui::TableSetupColumn("Intp", ImGuiTableColumnFlags_WidthFixed, 34.0f);
    ImGui::TableHeadersRow();
    // Taken once, so all rows look for their key at the same tick.
    const int64_t frame = ctx.RowTicks();
    const std::string className = ctx.doc.Object(ref)->GetClass();
    for (int i = 0, n = ctx.doc.PropertyCount(ref); i < n; ++i) {
        PropInfo info;
        if (!ctx.doc.Property(ref, i, info))
            continue;
        // The rows reuse labels such as "##v", "##a" and "key"; the index keeps their widgets
        // apart. The continue above comes before this push, so pushes and pops stay even.
        ImGui::PushID(i);
        // Kept and editable, but greyed: the layer draws the same whatever it holds.
        const bool noEffect = HasNoEffect(className, info.name);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        if (info.animable && info.kind != PropKind::String) {
            bool keyed = ctx.doc.HasKeyAt(ref, i, frame);
            // The key marker: filled when the current beat holds a key.
            ImVec2 p = ImGui::GetCursorScreenPos();
            float s = ImGui::GetTextLineHeight();
            // The centre of the diamond: with a text height of 15 it lies 8.5 right of and 9.5
            // below the cursor, and the points reach 6 pixels out from it.
            ImVec2 c(p.x + s * 0.5f + 1.0f, p.y + s * 0.5f + 2.0f);
            ImDrawList* draw = ImGui::GetWindowDrawList();
            ImU32 colour = keyed ? IM_COL32(255, 200, 60, 255) : IM_COL32(150, 150, 150, 255);
            // Top, right, bottom, left: ImGui expects filled shapes to run clockwise.
            ImVec2 d[4] = {ImVec2(c.x, c.y - s * 0.4f), ImVec2(c.x + s * 0.4f, c.y), ImVec2(c.x, c.y + s * 0.4f),
                           ImVec2(c.x - s * 0.4f, c.y)};
            if (keyed)
                draw->AddConvexPolyFilled(d, 4, colour);
            else
                draw->AddPolyline(d, 4, colour, ImDrawFlags_Closed, 1.0f);
            // Drawing into the list does not move the cursor, so the button lies right over the
            // diamond and takes its clicks.
            if (ImGui::InvisibleButton("key", ImVec2(s + 2.0f, s + 2.0f))) {
                if (keyed)
                    ctx.doc.DeleteKeys({KeyRef{ref, i, frame}});
                else
                    ctx.doc.AddKeyHere(ref, i);
            }
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip(keyed ? "key at this beat (click: delete it)" : "no key here (click: set one)");
            ImGui::SameLine(0, 2);
            ImGui::TextDisabled("%d", info.keyCount);
        }
        ImGui::TableNextColumn();
        bool selected = ctx.property == i;
        if (noEffect)
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        // A click on the selected row clears the selection, which turns the key button back to the
        // whole object.
        if (ImGui::Selectable(info.name.c_str(), selected, ImGuiSelectableFlags_None))
            ctx.property = selected ? -1 : i;
        if (noEffect)
            ImGui::PopStyleColor();
        // The hover test is about the last item made, so it has to stay right behind the name.
        if (noEffect && ImGui::IsItemHovered())
            ImGui::SetTooltip("\"%s\" has no effect on this layer (%s): it draws the same whatever the value.\n"
                              "The value is kept in the document as it is.",
                              info.name.c_str(), ctx.doc.ObjectKindName(ref).c_str());
        UiProbe::Item("prop:" + info.name);
        if (noEffect)
            UiProbe::Item("noeffect:" + info.name);
        ImGui::TableNextColumn();
        // A shadowed property shows its value but cannot be edited; one without effect is only
        // coloured grey.
        ImGui::BeginDisabled(info.shadowed);
        if (noEffect)
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        DrawValue(ctx, i);
        if (noEffect)
            ImGui::PopStyleColor();
        ImGui::EndDisabled();
        ImGui::TableNextColumn();
        // Texts have no flags, so their last two cells stay empty.
        if (info.kind != PropKind::String) {
            // The document holds some properties as one number (the
            // music's offset): no flag of theirs can be set.
            ImGui::BeginDisabled(!info.keyable);
            bool animable = info.animable;
            // The tick changes a local copy only. When there are keys to lose, just the question
            // is stored, and the box shows ticked again on the next frame until the answer is
            // given.
            if (ImGui::Checkbox("##a", &animable)) {
                // Documents keep keys only while animated: ask before they go.
                if (!animable && info.keyCount > 0)
                    m_unanimate = Unanimate{ref, i, info.keyCount, info.name, true};
                else
                    ctx.doc.SetFlags(ref, i, animable, info.interpolate);
            }
            FlagTooltip(info, info.keyCount > 0 ? "animated: follows its keys (unticking deletes them)"
                                                : "animated: follows its keys");
            ImGui::TableNextColumn();
            // There is nothing between true and false, so a checkbox property gets no such flag.
            if (info.kind != PropKind::Bool) {
                bool interpolate = info.interpolate;
                if (ImGui::Checkbox("##i", &interpolate))
                    ctx.doc.SetFlags(ref, i, info.animable, interpolate);
                FlagTooltip(info, "interpolated between keys");
            }
            ImGui::EndDisabled();
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
    // Has to stay outside the table and the rows' ids: ImGui finds a popup by its name within the
    // current id scope, and opening and drawing it must agree on that.
    DrawUnanimatePopup(ctx);
}

void PropertiesPanel::DrawUnanimatePopup(EditorContext& ctx)
{
    // Opened once for each request. The flag is cleared at once, while the other fields stay, as
    // the popup reads them on each frame it is open.
    if (m_unanimate.ask) {
        ImGui::OpenPopup("Stop animating?");
        m_unanimate.ask = false;
    }
    if (!ImGui::BeginPopupModal("Stop animating?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::Text("\"%s\" of %s: its %d key%s will be deleted and its value will stay as it is now.",
                m_unanimate.name.c_str(), ctx.doc.ObjectName(m_unanimate.ref).c_str(), m_unanimate.keys,
                m_unanimate.keys == 1 ? "" : "s");
    if (ImGui::Button("Delete the keys")) {
        PropInfo info;
        // The value shown now becomes the one that holds.
        const double value = ctx.doc.GetNumber(m_unanimate.ref, m_unanimate.prop);
        // The value was read above while the keys still stood, since clearing the flag deletes
        // them. If the property can no longer be read, nothing is changed and the popup just
        // closes.
        if (ctx.doc.Property(m_unanimate.ref, m_unanimate.prop, info)) {
            // One step for both changes, so the keys and the value go back together.
            ctx.Begin();
            ctx.doc.SetFlags(m_unanimate.ref, m_unanimate.prop, false, info.interpolate);
            ctx.doc.SetNumber(m_unanimate.ref, m_unanimate.prop, value);
            ctx.End();
            ctx.status = CountText(m_unanimate.keys, "key") + " of " + m_unanimate.name + " deleted";
        }
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
