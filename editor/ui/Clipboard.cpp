/*
 * Chooses between the timeline's keys and the objects panel for an edit command and passes the
 * work on; it keeps no state itself. Cut, copy and delete go by the last selection alone, while
 * paste also asks which of the document's two clipboards holds something.
 */
#include "Clipboard.h"

#include "CountText.h"
#include "EditorContext.h"
#include "ObjectsPanel.h"
#include "TimelinePanel.h"

namespace {
bool OnKeys(const EditorContext& ctx)
{
    return ctx.picked == EditorContext::Picked::Keys && !ctx.keys.empty();
}

bool ObjectClipboardFull(const EditorContext& ctx)
{
    return ctx.doc.CanPaste(ObjectRef::Kind::Layer) || ctx.doc.CanPaste(ObjectRef::Kind::Resource);
}
} // namespace

void Clipboard::Cut(EditorContext& ctx)
{
    if (OnKeys(ctx)) {
        // The copy comes first, as the deletion takes away the selected keys it reads.
        TimelinePanel::CopySelectedKeys(ctx);
        TimelinePanel::DeleteSelectedKeys(ctx);
        ctx.status = CountText(ctx.copiedKeyCount, "key") + " cut";
    } else {
        ObjectsPanel::CutSelection(ctx);
    }
}

void Clipboard::Copy(EditorContext& ctx)
{
    if (OnKeys(ctx))
        TimelinePanel::CopySelectedKeys(ctx);
    else
        ObjectsPanel::CopySelection(ctx);
}

void Clipboard::Paste(EditorContext& ctx)
{
    bool keys = ctx.doc.HasCopiedKeys();
    // With both clipboards full the last pick decides; with keys alone they are pasted even after
    // an object was picked.
    if (keys && (ctx.picked == EditorContext::Picked::Keys || !ObjectClipboardFull(ctx)))
        TimelinePanel::PasteKeysHere(ctx);
    else if (ObjectClipboardFull(ctx))
        ObjectsPanel::PasteAtSelection(ctx);
    else
        ctx.status = "nothing to paste: cut or copy keys or an object first";
}

void Clipboard::Delete(EditorContext& ctx)
{
    if (OnKeys(ctx))
        TimelinePanel::DeleteSelectedKeys(ctx);
    else
        ObjectsPanel::DeleteSelection(ctx);
}
