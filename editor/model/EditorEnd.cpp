// The demo's end in the editing model: the document's "end", set, moved and
// cleared as undoable steps.
#include "EditorDocumentState.h"
#include "demo/OmzDemo.h"

int64_t EditorDocument::EndTicks() const { return m->session->Demo().GetEndTicks(); }

bool EditorDocument::SetEnd(int64_t ticks)
{
    if (ticks <= 0 || ticks > OMZ_MAX_KEY_TICKS)
        return false;
    m->BeginChange();
    m->Demo().SetEndTicks(ticks);
    m->EndChange();
    return true;
}

bool EditorDocument::ClearEnd()
{
    if (!m->Demo().HasEnd())
        return false;
    m->BeginChange();
    m->Demo().ClearEnd();
    m->EndChange();
    return true;
}

float EditorDocument::PlayedEndBeat() { return DemoSession::EndBeatOf(m->Demo()); }
