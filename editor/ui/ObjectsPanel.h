#pragma once
// The layer list (in drawing order) and the resource list, each entry with
// its name and class: select, add through any factory, rename, show or
// hide, cut, copy, paste, duplicate, delete, and reorder by dragging or with
// Ctrl+Up/Down. A resource whose file is missing says so.
#include <string>

#include "EditorDocument.h"

struct EditorContext;

class ObjectsPanel {
public:
    void DrawLayers(EditorContext& ctx);
    void DrawResources(EditorContext& ctx);

    // The actions the keys and the menus share.
    static void CutSelection(EditorContext& ctx);
    static void CopySelection(EditorContext& ctx);
    static void PasteAtSelection(EditorContext& ctx);
    static void DuplicateSelection(EditorContext& ctx);
    // Deletes at once, or asks first (naming them) when others name it.
    static void DeleteSelection(EditorContext& ctx);
    static void MoveSelection(EditorContext& ctx, int delta);
    // Adds above the selected layer (after the selected resource), else on
    // top of its list.
    static void AddObject(EditorContext& ctx, const FactoryInfo& factory);
    // Opens the name of the selected layer or resource for typing (F2).
    void RenameSelection(const EditorContext& ctx);

private:
    void DrawList(EditorContext& ctx, ObjectRef::Kind kind);
    void DrawRenamePopup(EditorContext& ctx);
    // Asks before deleting an object that others name (see DeleteSelection).
    static void DrawDeletePopup(EditorContext& ctx, ObjectRef::Kind kind);

    ObjectRef m_renaming;
    std::string m_renameText;
    bool m_bRenameOpen = false;
};
