// EditorDocument: the keys of a take (record mode) replacing a span of a
// float property's keys, each eased linearly so that the property plays
// the take as it was thinned, whatever its interpolation.
#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "anim/OmzKey.h"
#include "anim/OmzProp.h"

bool EditorDocument::ReplaceKeys(ObjectRef ref, int prop, int64_t firstTicks, int64_t lastTicks,
                                 const std::vector<RecordedKey>& keys)
{
    auto* property = dynamic_cast<COmzProp<float>*>(m->Prop(ref, prop));
    if (!property || m->Shadowed(ref, prop) || !m->Keyable(ref, prop) || firstTicks > lastTicks ||
        firstTicks < OMZ_MIN_KEY_TICKS || lastTicks > OMZ_MAX_KEY_TICKS)
        return false;
    for (const RecordedKey& key : keys)
        if (key.ticks < firstTicks || key.ticks > lastTicks)
            return false;
    m->BeginChange();
    property->SetAnimable(true);
    property->DeleteKeys(OMZ_TicksToFrame(firstTicks), OMZ_TicksToFrame(lastTicks));
    for (const RecordedKey& key : keys) {
        const double frame = OMZ_TicksToFrame(key.ticks);
        property->AddKey(frame, OMZ_FloatToWord(key.value));
        property->SetKeyEase(frame, OMZ_KeyEase::Linear);
    }
    m->RefreshCache(property);
    m->Settle(m->Object(ref));
    m->EndChange();
    return true;
}
