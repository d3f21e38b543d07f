// Runs of keys written at once over a span of a float property: hits turned
// into keys, the music followed, a take recorded.
#include "EditorDocument.h"
#include "EditorDocumentState.h"

#include "anim/OmzProp.h"

bool EditorDocument::ReplaceFloatKeys(ObjectRef ref, int prop, int64_t firstTicks, int64_t lastTicks,
                                      const std::vector<FloatKeyWrite>& keys)
{
    auto* property = dynamic_cast<COmzProp<float>*>(m->Prop(ref, prop));
    if (!property || m->Shadowed(ref, prop) || !m->Keyable(ref, prop) || firstTicks > lastTicks ||
        firstTicks < OMZ_MIN_KEY_TICKS || lastTicks > OMZ_MAX_KEY_TICKS)
        return false;
    for (const FloatKeyWrite& key : keys)
        if (key.ticks < firstTicks || key.ticks > lastTicks)
            return false;
    m->BeginChange();
    property->SetAnimable(true);
    property->DeleteKeys(OMZ_TicksToFrame(firstTicks), OMZ_TicksToFrame(lastTicks));
    for (const FloatKeyWrite& key : keys) {
        const double frame = OMZ_TicksToFrame(key.ticks);
        property->AddKey(frame, OMZ_FloatToWord(key.value));
        property->SetKeyEase(frame, key.ease);
    }
    m->RefreshCache(property);
    m->Settle(m->Object(ref));
    m->EndChange();
    return true;
}
