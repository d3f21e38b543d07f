#pragma once
// Cut, copy and paste as the keys and the Edit menu give them: they act on
// what was selected last (keys in the timeline, or an object in a list),
// whichever panel has the keyboard focus, and say in the status line what
// went where. A paste falls back to the other clipboard when the one of the
// last selection is empty.
struct EditorContext;

namespace Clipboard {
void Cut(EditorContext& ctx);
void Copy(EditorContext& ctx);
void Paste(EditorContext& ctx);
void Delete(EditorContext& ctx);
} // namespace Clipboard
