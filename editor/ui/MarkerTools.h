#pragma once
// Markers in the editor: M adds one at the current row and opens its name
// for typing; Ctrl+, and Ctrl+. jump to the previous and next; a small list
// (in the transport) and a right-click on a marker's flag on the ruler
// rename and delete them. Every change is an undo step of the document.
struct EditorContext;

class MarkerTools {
public:
    static void AddHere(EditorContext& ctx);
    // direction < 0: the last marker before the current beat; else the first
    // after it.
    static void Jump(EditorContext& ctx, int direction);
    // The name being typed (ctx.renameMarker), as a modal: every frame.
    static void DrawNameEditor(EditorContext& ctx);
    // The markers with their beats, each to go to, rename or delete.
    static void DrawList(EditorContext& ctx);
};
