// EditorDocument: property values, flags and keys. Values are set at the
// current beat the way the layers' own editing does it (SetValue: a key at
// the row of the key grid holding the beat when the property is animable,
// the default value when not).
#include <algorithm>
#include <cstdint>

#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "anim/OmzKey.h"
#include "anim/OmzModifiable.h"
#include "anim/OmzProp.h"
#include "anim/OmzPropBool.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "foundation/OmzTrunc.h"
#include "platform/XmlText.h"

namespace {

// Goes by the property's class. On false, kind is left unset, so callers must give up before
// reading it.
bool KindOf(const COmzPropBase* property, PropKind& kind)
{
    if (dynamic_cast<const COmzProp<float>*>(property))
        kind = PropKind::Float;
    else if (dynamic_cast<const COmzProp<int>*>(property))
        kind = PropKind::Int;
    else if (dynamic_cast<const COmzPropBool*>(property))
        kind = PropKind::Bool;
    else if (dynamic_cast<const COmzPropString*>(property))
        kind = PropKind::String;
    else
        return false;
    return true;
}

// Keys of all kinds hold a 32-bit word; this packs a number into it. A boolean takes any value but
// zero as true, so 0.25 gives 1. Strings have no word form and give 0, which is why AddKeyHere
// turns them away.
uint32_t WordOf(PropKind kind, double value)
{
    switch (kind) {
    case PropKind::Float:
        return OMZ_FloatToWord(static_cast<float>(value));
    case PropKind::Int:
        return OMZ_IntToWord(OMZ_TruncToInt(value));
    case PropKind::Bool:
        return value != 0.0 ? 1u : 0u;
    default:
        return 0u;
    }
}

// The way back from WordOf; booleans come out as exactly 1.0 or 0.0.
double ValueOf(PropKind kind, uint32_t word)
{
    switch (kind) {
    case PropKind::Float:
        return OMZ_WordToFloat(word);
    case PropKind::Int:
        return OMZ_WordToInt(word);
    case PropKind::Bool:
        return OMZ_WordToBool(word) ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

// Value of a numeric property at a beat as drawing would read it: the
// default value while not animable, else the track's value.
bool NumberAt(const COmzPropBase* property, float beat, double& value)
{
    // On a string, or any other class, value is left as it was and the result is false. GetNumber
    // relies on this for its 0.0.
    if (auto* f = dynamic_cast<const COmzProp<float>*>(property))
        value = property->GetAnimable() ? f->GetValueAt(beat) : f->GetDefaultValue();
    else if (auto* i = dynamic_cast<const COmzProp<int>*>(property))
        value = property->GetAnimable() ? i->GetValueAt(beat) : i->GetDefaultValue();
    else if (auto* b = dynamic_cast<const COmzPropBool*>(property))
        value = (property->GetAnimable() ? b->GetValueAt(beat) : b->GetDefaultValue()) ? 1.0 : 0.0;
    else
        return false;
    return true;
}

// Matches the exact tick, without nearness, and sets word only when a key is found. The property
// must not be null.
bool FindKey(const COmzPropBase* property, int64_t ticks, uint32_t& word)
{
    for (const COmzKey& key : property->GetTrack())
        if (key.GetTicks() == ticks) {
            word = key.m_ulValue;
            return true;
        }
    return false;
}

// Both ends are allowed. MoveKeys and PasteKeys ask this before a shifted key is written.
bool InFrameRange(int64_t ticks) { return ticks >= OMZ_MIN_KEY_TICKS && ticks <= OMZ_MAX_KEY_TICKS; }

// The kernel takes frames in beats and puts them at their nearest tick:
// a tick count goes through its frame and back unchanged.
double FrameOf(int64_t ticks) { return OMZ_TicksToFrame(ticks); }

// The beat in ticks, unrounded, for comparing with keys.
double BeatTicksOf(float beat) { return static_cast<double>(beat) * OMZ_TICKS_PER_BEAT; }

// Whether a key lies after (direction > 0) or before the beat. A beat
// that is the key's frame as a float is the key's own row (the float of
// 4 1/3 lies above it, that of 4 1/6 below), as the kernel's grid takes it.
bool Beyond(int64_t ticks, float beat, int direction)
{
    // Without this test, stepping would stick on keys whose beat a float cannot hold. The float of
    // 4 1/3 lies above the key there, so PrevKey would find that same key again; at 4 1/6 NextKey
    // would.
    if (static_cast<float>(FrameOf(ticks)) == beat)
        return false;
    const double at = BeatTicksOf(beat);
    return direction > 0 ? static_cast<double>(ticks) > at : static_cast<double>(ticks) < at;
}

// Keys of one object (prop -1: every property) strictly after (direction
// > 0) or before the beat: the nearest one's ticks.
bool NearestKey(const COmzModifiable* object, int prop, float beat, int direction, int64_t& found)
{
    if (!object)
        return false;
    // Until this is set, found holds whatever the caller passed in, so the first key beyond the
    // beat is taken regardless of it. Later keys must be nearer. Comparing every key this way
    // works across several tracks and needs no order among them.
    bool any = false;
    const OMZ_PropList& list = object->GetProperties();
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (prop < 0 || prop == i)
            for (const COmzKey& key : list[static_cast<size_t>(i)]->GetTrack()) {
                const int64_t ticks = key.GetTicks();
                const bool beyond = Beyond(ticks, beat, direction);
                const bool nearer = direction > 0 ? ticks < found : ticks > found;
                if (beyond && (!any || nearer)) {
                    found = ticks;
                    any = true;
                }
            }
    return any;
}

} // namespace

bool EditorDocument::State::Keyable(ObjectRef ref, int prop) const
{
    COmzPropBase* property = Prop(ref, prop);
    // The music's clock has one origin: its reader drops flags and keys
    // of the offset, and a document holds the offset only when not 0.
    const COmzMusic* music = ref.kind == ObjectRef::Kind::Music ? session->Demo().GetMusic() : nullptr;
    // A missing property is not keyable either.
    return property && !(music && property == music->GetOffsetProp());
}

// Whether the document text can keep these flags; SetFlags refuses the ones it would lose.
bool EditorDocument::State::HoldsFlags(ObjectRef ref, int prop, bool animable, bool interpolate) const
{
    COmzPropBase* property = Prop(ref, prop);
    if (!property)
        return false;
    // The music offset can only have both flags off.
    if (!Keyable(ref, prop))
        return !animable && !interpolate;
    // The interpolate flag is kept for numbers only. For a boolean or a string, asking for the
    // value it already has is accepted and asking for the other is refused.
    const bool storesInterpolate =
        dynamic_cast<COmzProp<float>*>(property) != nullptr || dynamic_cast<COmzProp<int>*>(property) != nullptr;
    return storesInterpolate || interpolate == property->GetInterpolate();
}

// ---- Properties ------------------------------------------------------------------

int EditorDocument::PropertyCount(ObjectRef ref) const
{
    // A reference to nothing counts no properties, so loops over them simply do not run.
    COmzModifiable* object = m->Object(ref);
    return object ? static_cast<int>(object->GetProperties().size()) : 0;
}

// On false, info has not been touched.
bool EditorDocument::Property(ObjectRef ref, int prop, PropInfo& info) const
{
    COmzPropBase* property = m->Prop(ref, prop);
    if (!property || !KindOf(property, info.kind))
        return false;
    info.name = property->GetPropIdString();
    info.id = property->GetPropId();
    info.animable = property->GetAnimable();
    info.interpolate = property->GetInterpolate();
    // Booleans and strings keep these values: no range, both limits 0.
    info.hasRange = false;
    info.minimum = info.maximum = 0.0;
    if (auto* f = dynamic_cast<COmzProp<float>*>(property)) {
        info.hasRange = f->HasRange();
        info.minimum = f->GetMin();
        info.maximum = f->GetMax();
    } else if (auto* i = dynamic_cast<COmzProp<int>*>(property)) {
        info.hasRange = i->HasRange();
        info.minimum = i->GetMin();
        info.maximum = i->GetMax();
    }
    info.keyCount = static_cast<int>(property->GetTrack().size());
    info.shadowed = m->Shadowed(ref, prop);
    info.namesObject = m->NameTargets(ref, prop) != 0;
    info.keyable = m->Keyable(ref, prop);
    return true;
}

// Reads at the document's current beat. A missing property and a string both give 0.0, so callers
// that must tell them apart ask Property first.
double EditorDocument::GetNumber(ObjectRef ref, int prop) const
{
    double value = 0.0;
    COmzPropBase* property = m->Prop(ref, prop);
    if (property)
        NumberAt(property, m->beat, value);
    return value;
}

// Empty text and a missing or non-string property look the same here.
std::string EditorDocument::GetString(ObjectRef ref, int prop) const
{
    auto* text = dynamic_cast<COmzPropString*>(m->Prop(ref, prop));
    return text ? text->GetValue() : std::string();
}

std::string EditorDocument::ValueText(ObjectRef ref, int prop) const
{
    COmzPropBase* property = m->Prop(ref, prop);
    PropKind kind;
    if (!property || !KindOf(property, kind))
        return std::string();
    // Holds float and 32-bit integer values exactly, so narrowing them again below loses nothing.
    // For a string it is 0.0 and goes unused, as the default case reads the text.
    const double value = GetNumber(ref, prop);
    switch (kind) {
    case PropKind::Float:
        return OMZ_XmlFormatFloat(static_cast<float>(value));
    case PropKind::Int:
        return OMZ_XmlFormatInt(static_cast<int32_t>(value));
    case PropKind::Bool:
        return value != 0.0 ? "1" : "0";
    default:
        return GetString(ref, prop);
    }
}

bool EditorDocument::SetFloat(ObjectRef ref, int prop, float value)
{
    // Cleared first, so that a text left from an earlier tempo does not outlive a later attempt.
    m->refusal.clear();
    auto* property = dynamic_cast<COmzProp<float>*>(m->Prop(ref, prop));
    if (!property || m->Shadowed(ref, prop))
        return false;
    // The player would play another tempo than the one shown.
    if (property->GetPropId() == PROP_MUSIC_BPM && !COmzMusic::IsUsableBpm(value)) {
        m->refusal = "tempo " + OMZ_XmlFormatFloat(value) + " refused: give " + COmzMusic::BpmRangeText() +
                     ", the range music's beats lie in";
        return false;
    }
    m->BeginChange();
    // SetValue sets no key when the value equals the one it last read at
    // this frame: typing the value shown must key it all the same.
    m->RefreshCache(property);
    // The frame is shared by all properties, not held by this one, so it is set right before
    // SetValue, which decides by it where the key goes.
    COmzPropBase::SetFrame(m->beat);
    property->SetValue(value);
    // Refreshed again now that the track or the default value has changed.
    m->RefreshCache(property);
    m->EndChange();
    return true;
}

// Goes the same way as SetFloat, without a tempo to check.
bool EditorDocument::SetInt(ObjectRef ref, int prop, int value)
{
    auto* property = dynamic_cast<COmzProp<int>*>(m->Prop(ref, prop));
    if (!property || m->Shadowed(ref, prop))
        return false;
    m->BeginChange();
    // SetValue sets no key when the value equals the one it last read at
    // this frame: typing the value shown must key it all the same.
    m->RefreshCache(property);
    // The shared frame again: it may still stand where another property was last set.
    COmzPropBase::SetFrame(m->beat);
    property->SetValue(value);
    m->RefreshCache(property);
    m->EndChange();
    return true;
}

bool EditorDocument::SetBool(ObjectRef ref, int prop, bool value)
{
    auto* property = dynamic_cast<COmzPropBool*>(m->Prop(ref, prop));
    if (!property || m->Shadowed(ref, prop))
        return false;
    // Booleans have no set-at-current-frame of their own: the same rule.
    m->BeginChange();
    // The key goes to the grid row holding the beat, not to the beat itself. A property that is
    // not animable has its default value changed instead, which is what NumberAt reads for it.
    if (property->GetAnimable())
        property->AddKey(FrameOf(m->RowTicks()), value ? 1u : 0u);
    else
        property->SetDefaultValue(value);
    m->RefreshCache(property);
    m->EndChange();
    return true;
}

bool EditorDocument::SetString(ObjectRef ref, int prop, const std::string& value)
{
    auto* property = dynamic_cast<COmzPropString*>(m->Prop(ref, prop));
    if (!property || m->Shadowed(ref, prop))
        return false;
    // The object's own name is its first property, and changing it goes through Rename so that
    // layers naming the object follow. A property with the same identifier further down the list
    // is an ordinary string. The object exists here, since the property was found on it.
    if (property->GetPropId() == PROP_NAME && m->Object(ref)->GetProperties().front() == property)
        return Rename(ref, value);
    m->BeginChange();
    property->SetValue(value);
    m->EndChange();
    return true;
}

// Of the setters here, SetFloat and SetNumber clear this text and only a tempo outside the usable
// range fills it. Other failures return false without a text.
const std::string& EditorDocument::Refusal() const { return m->refusal; }

// Picks the setter by the property's kind, so callers can hold every number as a double. Strings
// are refused.
bool EditorDocument::SetNumber(ObjectRef ref, int prop, double value)
{
    m->refusal.clear();
    PropKind kind;
    COmzPropBase* property = m->Prop(ref, prop);
    if (!property || !KindOf(property, kind))
        return false;
    switch (kind) {
    case PropKind::Float:
        return SetFloat(ref, prop, static_cast<float>(value));
    case PropKind::Int:
        return SetInt(ref, prop, OMZ_TruncToInt(value));
    case PropKind::Bool:
        return SetBool(ref, prop, value != 0.0);
    default:
        return false;
    }
}

// Turning animation off removes all keys of the property. The default value is not touched, and it
// is what is read from then on, so the value at the current beat can change with the flag.
bool EditorDocument::SetFlags(ObjectRef ref, int prop, bool animable, bool interpolate)
{
    COmzPropBase* property = m->Prop(ref, prop);
    if (!property || m->Shadowed(ref, prop) || !m->HoldsFlags(ref, prop, animable, interpolate))
        return false;
    m->BeginChange();
    property->SetAnimable(animable);
    property->SetInterpolate(interpolate);
    // The format stores keys only while animated.
    if (!animable)
        property->DeleteKeys(INT32_MIN, INT32_MAX);
    m->RefreshCache(property);
    m->EndChange();
    return true;
}

// Keys the value seen at the current beat and makes the property animable if it was not. Strings
// and the music offset are refused.
bool EditorDocument::AddKeyHere(ObjectRef ref, int prop)
{
    COmzPropBase* property = m->Prop(ref, prop);
    PropKind kind;
    double value = 0.0;
    if (!property || !KindOf(property, kind) || kind == PropKind::String || m->Shadowed(ref, prop) ||
        !m->Keyable(ref, prop) || !NumberAt(property, m->beat, value))
        return false;
    m->BeginChange();
    // The value was read above, before this flag changes: a property that was not animable gets a
    // key of its default value. Read after this line it would come from the track instead.
    property->SetAnimable(true);
    property->AddKey(FrameOf(m->RowTicks()), WordOf(kind, value));
    m->RefreshCache(property);
    m->EndChange();
    return true;
}

// ---- Keys --------------------------------------------------------------------------

bool EditorDocument::HasKeyAt(ObjectRef ref, int prop, int64_t ticks) const
{
    // With prop -1 a key of any property at these ticks will do; an index outside the list matches
    // nothing.
    COmzModifiable* object = m->Object(ref);
    if (!object)
        return false;
    const OMZ_PropList& list = object->GetProperties();
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        uint32_t word;
        if ((prop < 0 || prop == i) && FindKey(list[static_cast<size_t>(i)], ticks, word))
            return true;
    }
    return false;
}

// A key at the beat itself does not count, so going to the key found and asking again moves on.
// When there is none, next is left as it was.
bool EditorDocument::NextKey(ObjectRef ref, int prop, float beat, int64_t& next) const
{
    return NearestKey(m->Object(ref), prop, beat, +1, next);
}

// With keys at beats 1, 2 and 4 and the beat at 2, this gives the ticks of 1 and NextKey those of
// 4.
bool EditorDocument::PrevKey(ObjectRef ref, int prop, float beat, int64_t& previous) const
{
    return NearestKey(m->Object(ref), prop, beat, -1, previous);
}

// In the order of the track, with each word turned back into a number by the property's kind. A
// missing property gives an empty list.
std::vector<KeyInfo> EditorDocument::Keys(ObjectRef ref, int prop) const
{
    std::vector<KeyInfo> keys;
    COmzPropBase* property = m->Prop(ref, prop);
    PropKind kind;
    if (!property || !KindOf(property, kind))
        return keys;
    for (const COmzKey& key : property->GetTrack())
        keys.push_back(KeyInfo{key.GetTicks(), ValueOf(kind, key.m_ulValue), key.m_eEase});
    return keys;
}

bool EditorDocument::SampleCurve(ObjectRef ref, int prop, const std::vector<float>& beats,
                                 std::vector<double>& values) const
{
    COmzPropBase* property = m->Prop(ref, prop);
    // One reading at beat 0 settles whether the property has numbers at all, before values is
    // resized. That depends on its class alone, so the readings in the loop below cannot fail.
    double probe;
    if (!property || !NumberAt(property, 0.0f, probe))
        return false;
    values.resize(beats.size());
    for (size_t i = 0; i < beats.size(); ++i)
        NumberAt(property, beats[i], values[i]);
    return true;
}

// Changes a key that is already there and makes none: without a key at exactly these ticks the
// result is false.
bool EditorDocument::SetKeyValue(const KeyRef& key, double value)
{
    COmzPropBase* property = m->Prop(key.obj, key.prop);
    PropKind kind;
    uint32_t word;
    if (!property || !KindOf(property, kind) || m->Shadowed(key.obj, key.prop) ||
        !FindKey(property, key.ticks, word))
        return false;
    m->BeginChange();
    // The frame leads back to the same tick, so the new value lands on the key found above.
    property->AddKey(FrameOf(key.ticks), WordOf(kind, value));
    m->RefreshCache(property);
    m->EndChange();
    return true;
}

// Works in two passes: the first only collects and checks, the second edits. References to missing
// keys or shadowed properties are passed over.
bool EditorDocument::MoveKeys(const std::vector<KeyRef>& keys, int64_t deltaTicks)
{
    // The keys that exist, grouped by property, each once.
    struct Moving {
        COmzPropBase* property;
        std::vector<COmzKey> keys;
    };
    std::vector<Moving> groups;
    for (const KeyRef& ref : keys) {
        COmzPropBase* property = m->Prop(ref.obj, ref.prop);
        uint32_t word;
        if (!property || m->Shadowed(ref.obj, ref.prop) || !FindKey(property, ref.ticks, word))
            continue;
        // One key that would leave the range refuses the whole move. Nothing has been edited yet,
        // so the keys keep their distances and no change is left half done.
        if (!InFrameRange(ref.ticks + deltaTicks))
            return false;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Moving& g) { return g.property == property; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Moving{property, {}});
        // A key listed twice is taken once.
        if (std::none_of(group->keys.begin(), group->keys.end(),
                         [&](const COmzKey& k) { return k.GetTicks() == ref.ticks; })) {
            group->keys.push_back(COmzKey::AtTicks(ref.ticks, word));
            // The ease is read now, while the key still exists; the second pass deletes it before
            // writing it at its new place.
            property->GetKeyEase(FrameOf(ref.ticks), group->keys.back().m_eEase);
        }
    }
    if (groups.empty())
        return false;
    m->BeginChange();
    for (Moving& group : groups) {
        // All old keys of the property go before any new one is written. Moving keys at 10 and 20
        // by 10 deletes both, then writes 20 and 30. Done one by one, the first would land on 20
        // and be deleted with the second.
        for (const COmzKey& key : group.keys)
            group.property->DeleteKeys(key.GetFrame(), key.GetFrame());
        // A key landing on another takes its place, ease and all.
        for (const COmzKey& key : group.keys) {
            group.property->AddKey(FrameOf(key.GetTicks() + deltaTicks), key.m_ulValue);
            EditorPutKeyEase(group.property, key.GetTicks() + deltaTicks, key.m_eEase);
        }
        m->RefreshCache(group.property);
    }
    m->EndChange();
    return true;
}

// Each reference is looked up afresh, so one listed twice finds no key the second time and is
// skipped. The result tells whether any key was removed.
bool EditorDocument::DeleteKeys(const std::vector<KeyRef>& keys)
{
    bool any = false;
    m->BeginChange();
    for (const KeyRef& ref : keys) {
        COmzPropBase* property = m->Prop(ref.obj, ref.prop);
        uint32_t word;
        if (!property || m->Shadowed(ref.obj, ref.prop) || !FindKey(property, ref.ticks, word))
            continue;
        // Both ends of the range are the same frame, which takes out the keys at that tick and no
        // others.
        property->DeleteKeys(FrameOf(ref.ticks), FrameOf(ref.ticks));
        m->RefreshCache(property);
        any = true;
    }
    m->EndChange();
    return any;
}

// Only reads the document, so no change is opened and shadowed properties may be copied from.
// Returns how many keys were taken.
int EditorDocument::CopyKeys(const std::vector<KeyRef>& keys)
{
    std::vector<State::CopiedKey> copied;
    for (const KeyRef& ref : keys) {
        COmzPropBase* property = m->Prop(ref.obj, ref.prop);
        State::CopiedKey key;
        if (!property || !KindOf(property, key.kind) || !FindKey(property, ref.ticks, key.word))
            continue;
        key.obj = ref.obj;
        key.prop = ref.prop;
        // Kept along with the index, because on another object the same index may be a different
        // property; PasteKeys compares both.
        key.propId = property->GetPropId();
        key.ticks = ref.ticks;
        property->GetKeyEase(FrameOf(ref.ticks), key.ease);
        copied.push_back(key);
    }
    // When no key was found, the keys copied earlier stay ready for pasting.
    if (!copied.empty())
        m->copiedKeys = copied;
    return static_cast<int>(copied.size());
}

bool EditorDocument::HasCopiedKeys() const { return !m->copiedKeys.empty(); }

bool EditorDocument::PasteKeys(int64_t atTicks, ObjectRef target)
{
    if (m->copiedKeys.empty())
        return false;
    // The earliest copied key lands on atTicks and the others keep their distance from it. Keys
    // copied at 100 and 160 and pasted at 400 get an offset of 300 and land on 400 and 460. The
    // copied keys need not be in order.
    int64_t first = m->copiedKeys.front().ticks;
    for (const State::CopiedKey& key : m->copiedKeys)
        first = std::min(first, key.ticks);
    const int64_t offset = atTicks - first;
    bool any = false;
    m->BeginChange();
    for (const State::CopiedKey& key : m->copiedKeys) {
        // Without a target each key goes back to the object it came from; with one, all of them go
        // to that object.
        const ObjectRef obj = target.IsNone() ? key.obj : target;
        COmzPropBase* property = m->Prop(obj, key.prop);
        PropKind kind;
        // Unlike in MoveKeys, a key that would fall outside the range is skipped alone and the
        // rest are still pasted.
        const int64_t ticks = key.ticks + offset;
        // Only onto a property of the same identifier and kind.
        if (!property || !KindOf(property, kind) || kind != key.kind || property->GetPropId() != key.propId ||
            m->Shadowed(obj, key.prop) || !m->Keyable(obj, key.prop) || !InFrameRange(ticks))
            continue;
        // Keys are kept only while animated.
        property->SetAnimable(true);
        // The ease is put on after the key, as it belongs to the key at that tick. For anything
        // but a float property EditorPutKeyEase does nothing.
        property->AddKey(FrameOf(ticks), key.word);
        EditorPutKeyEase(property, ticks, key.ease);
        m->RefreshCache(property);
        any = true;
    }
    m->EndChange();
    return any;
}

// Acts on the whole object, all its properties at once. True means only that the object exists,
// not that a key was copied.
bool EditorDocument::CopyObjectKeys(ObjectRef ref, int64_t first, int64_t last, int64_t target)
{
    COmzModifiable* object = m->Object(ref);
    if (!object)
        return false;
    m->BeginChange();
    object->CopyKeys(FrameOf(first), FrameOf(last), FrameOf(target));
    // The object's call does not tell which tracks it changed, so every property is refreshed.
    for (COmzPropBase* property : object->GetProperties())
        m->RefreshCache(property);
    m->EndChange();
    return true;
}

// As with CopyObjectKeys, true says that the object was found, even when no key lay between a and
// b.
bool EditorDocument::DeleteObjectKeys(ObjectRef ref, int64_t a, int64_t b)
{
    COmzModifiable* object = m->Object(ref);
    if (!object)
        return false;
    m->BeginChange();
    object->DeleteKeys(FrameOf(a), FrameOf(b));
    for (COmzPropBase* property : object->GetProperties())
        m->RefreshCache(property);
    m->EndChange();
    return true;
}
