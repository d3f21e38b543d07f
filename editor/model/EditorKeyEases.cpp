// EditorDocument: the keys' own eases. A change of ease is an ordinary edit
// of the document text (the key's "ease" attribute), so undo, recovery and
// anything comparing texts see it like any other.
#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "anim/OmzProp.h"

void EditorPutKeyEase(COmzPropBase* property, int64_t ticks, OMZ_KeyEase ease)
{
    if (auto* number = dynamic_cast<COmzProp<float>*>(property))
        number->SetKeyEase(OMZ_TicksToFrame(ticks), ease);
}

namespace {
// The key at ticks (the first of them, as the kernel's lookups take it).
const COmzKey* KeyAt(const COmzPropBase* property, int64_t ticks)
{
    if (property)
        for (const COmzKey& key : property->GetTrack())
            if (key.GetTicks() == ticks)
                return &key;
    return nullptr;
}
} // namespace

int EditorDocument::SetKeyEase(const std::vector<KeyRef>& keys, OMZ_KeyEase ease)
{
    if (static_cast<int>(ease) >= OMZ_KEY_EASE_COUNT)
        return 0;
    int count = 0;
    m->BeginChange();
    for (const KeyRef& ref : keys) {
        auto* number = dynamic_cast<COmzProp<float>*>(m->Prop(ref.obj, ref.prop));
        if (!number || m->Shadowed(ref.obj, ref.prop) || !KeyAt(number, ref.ticks))
            continue;
        number->SetKeyEase(OMZ_TicksToFrame(ref.ticks), ease);
        m->RefreshCache(number);
        ++count;
    }
    m->EndChange();
    return count;
}

bool EditorDocument::KeyEase(const KeyRef& key, OMZ_KeyEase& ease) const
{
    const COmzKey* found = KeyAt(m->Prop(key.obj, key.prop), key.ticks);
    if (found)
        ease = found->m_eEase;
    return found != nullptr;
}
