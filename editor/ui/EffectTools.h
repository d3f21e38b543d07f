#pragma once
// The editor's side of effects of a demo's own (EditorEffects does the
// work): the question asked before a document's effect code runs ("Run" /
// "Don't run"), File > New effect... and Run effects..., the layer menu's
// "Edit source", the inspector's unused parameters, the effect lines of the
// Problems panel, and the status line while an effect is rebuilt.
#include <string>
#include <vector>

#include "EditorEffects.h"
#include "FileDialog.h"

struct EditorContext;

class EffectTools {
public:
    // Once per loop, before a frame is drawn: true when the window should
    // paint (new code, a build finished, a question to ask).
    bool Tick(EditorContext& ctx);
    // How long the idle loop may wait for input: short while a build runs
    // or effect files are watched, so a save shows promptly.
    unsigned WaitMilliseconds() const;
    // "New effect..." and "Run effects..." for the File menu.
    void FileMenuItems(EditorContext& ctx);
    // The trust question and New effect's file chooser.
    void DrawModals(EditorContext& ctx);
    // The effect lines, after the document's own problems.
    void AddProblems(EditorContext& ctx, std::vector<std::string>& problems);
    // "Edit source" in a layer's context menu (an "Effect" layer only).
    static void LayerMenuItems(EditorContext& ctx, ObjectRef layer);
    // Above the inspector's table: the selected effect layer's parameters
    // its file no longer declares, greyed, with their keys.
    static void DrawUnusedParameters(EditorContext& ctx);
    // The value of the selected effect layer's property prop as a colour
    // when it is a colour parameter (false, drawing nothing, otherwise).
    static bool DrawColourValue(EditorContext& ctx, int prop);

private:
    void StartNewEffect(EditorContext& ctx);
    void MakeEffect(EditorContext& ctx, const std::string& chosen);

    EditorEffects m_effects;
    FileDialog m_newEffect;
    std::string m_lastBuilt; // "effects/a.cpp 1.234 3": seconds from its save, and a count
    int m_builds = 0;
};
