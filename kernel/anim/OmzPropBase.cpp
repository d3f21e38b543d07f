#include "anim/OmzPropBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/OmzSniffer.h"
#include "platform/XmlText.h"

float COmzPropBase::m_siFrame = 0.0f;
int COmzPropBase::m_siRowsPerBeat = 1;

bool COmzPropBase::SetRowsPerBeat(int rows)
{
    if (!OMZ_IsRowsPerBeat(rows))
        return false;
    m_siRowsPerBeat = rows;
    return true;
}

COmzPropBase::COmzPropBase(COmzModifiable* owner, OMZ_PROP_ID id)
    : m_eId(id), m_pOwner(owner), m_bAnimable(true), m_bInterpolate(true),
      m_fCacheFrame(std::numeric_limits<float>::quiet_NaN()), m_bOrdered(true)
{
}

// The reference count is deliberately not copied: COmzObject's default
// constructor gives the copy a count of its own.
COmzPropBase::COmzPropBase(const COmzPropBase& other)
    : COmzObject(), m_eId(other.m_eId), m_pOwner(other.m_pOwner), m_Track(other.m_Track),
      m_bAnimable(other.m_bAnimable), m_bInterpolate(other.m_bInterpolate), m_fCacheFrame(other.m_fCacheFrame),
      m_bOrdered(other.m_bOrdered), m_UnknownAttributes(other.m_UnknownAttributes),
      m_UnknownElements(other.m_UnknownElements), m_strLabel(other.m_strLabel)
{
}

COmzPropBase& COmzPropBase::operator=(const COmzPropBase& other)
{
    if (this != &other) {
        m_eId = other.m_eId;
        m_pOwner = other.m_pOwner;
        m_Track = other.m_Track;
        m_bAnimable = other.m_bAnimable;
        m_bInterpolate = other.m_bInterpolate;
        m_fCacheFrame = other.m_fCacheFrame;
        m_bOrdered = other.m_bOrdered;
        m_UnknownAttributes = other.m_UnknownAttributes;
        m_UnknownElements = other.m_UnknownElements;
        m_strLabel = other.m_strLabel;
    }
    return *this;
}

COmzPropBase::~COmzPropBase() = default;

std::string COmzPropBase::GetPropIdString() const
{
    return m_strLabel.empty() ? std::string(OMZ_GetPropIdText(m_eId)) : m_strLabel;
}

// ---- Track editing ---------------------------------------------------------

bool COmzPropBase::AddKey(double frame, uint32_t value)
{
    int64_t ticks;
    if (!OMZ_FrameToTicks(frame, ticks)) {
        OMZ_Sniffer::Message("AddKey: frame not a number or out of range, key skipped");
        return false;
    }
    AddKeyTicks(ticks, value);
    return true;
}

COmzKey& COmzPropBase::AddKeyTicks(int64_t ticks, uint32_t value)
{
    // First key whose frame is at least the new one: a binary search on an
    // ordered track, the same walk in file order otherwise.
    auto before = [](const COmzKey& k, int64_t t) { return k.GetTicks() < t; };
    OMZ_Track::iterator it;
    if (m_bOrdered)
        it = std::lower_bound(m_Track.begin(), m_Track.end(), ticks, before);
    else
        it = std::find_if(m_Track.begin(), m_Track.end(), [ticks](const COmzKey& k) { return k.GetTicks() >= ticks; });
    if (it != m_Track.end() && it->GetTicks() == ticks) {
        it->m_ulValue = value;
        return *it;
    }
    return *m_Track.insert(it, COmzKey::AtTicks(ticks, value));
}

const COmzKey* COmzPropBase::FindKeyTicks(int64_t ticks) const
{
    auto at = std::find_if(m_Track.begin(), m_Track.end(), [ticks](const COmzKey& k) { return k.GetTicks() == ticks; });
    return at == m_Track.end() ? nullptr : &*at;
}

bool COmzPropBase::GetKey(double frame, uint32_t& value) const
{
    int64_t ticks;
    const COmzKey* key = OMZ_FrameToTicks(frame, ticks) ? FindKeyTicks(ticks) : nullptr;
    if (!key)
        return false;
    value = key->m_ulValue;
    return true;
}

bool COmzPropBase::SetKeyEaseAt(double frame, OMZ_KeyEase ease)
{
    int64_t ticks;
    const COmzKey* key = OMZ_FrameToTicks(frame, ticks) ? FindKeyTicks(ticks) : nullptr;
    if (!key)
        return false;
    const_cast<COmzKey*>(key)->m_eEase = ease;
    return true;
}

bool COmzPropBase::GetKeyEase(double frame, OMZ_KeyEase& ease) const
{
    int64_t ticks;
    const COmzKey* key = OMZ_FrameToTicks(frame, ticks) ? FindKeyTicks(ticks) : nullptr;
    if (!key)
        return false;
    ease = key->m_eEase;
    return true;
}

void COmzPropBase::SetKey(int64_t ticks, uint32_t value)
{
    if (m_bOrdered) {
        AddKeyTicks(ticks, value);
        return;
    }
    auto at = std::find_if(m_Track.begin(), m_Track.end(), [ticks](const COmzKey& k) { return k.GetTicks() == ticks; });
    if (at != m_Track.end()) {
        at->m_ulValue = value;
        return;
    }
    auto after = std::find_if(m_Track.begin(), m_Track.end(), [ticks](const COmzKey& k) { return k.GetTicks() > ticks; });
    m_Track.insert(after, COmzKey::AtTicks(ticks, value));
}

void COmzPropBase::DeleteKeys(double a, double b)
{
    int64_t low, high;
    if (!OMZ_FrameRangeTicks(a, b, low, high))
        return;
    m_Track.erase(std::remove_if(m_Track.begin(), m_Track.end(),
                                 [low, high](const COmzKey& k) { return k.GetTicks() >= low && k.GetTicks() <= high; }),
                  m_Track.end());
    UpdateOrdered();
}

void COmzPropBase::CopyKeys(double first, double last, double target)
{
    // The bounds are not reordered: nothing is copied when first > last.
    int64_t low, high;
    if (!(first <= last) || !std::isfinite(target) || !OMZ_FrameRangeTicks(first, last, low, high))
        return;
    // The shift from first's tick to target's, exact in doubles for frames
    // within the key frames; a shift longer than all of them lands no key.
    const double shift =
        std::nearbyint(target * OMZ_TICKS_PER_BEAT) - std::nearbyint(first * OMZ_TICKS_PER_BEAT);
    if (std::fabs(shift) > double(OMZ_MAX_KEY_TICKS - OMZ_MIN_KEY_TICKS))
        return;
    // Collect the source keys first: copies landing inside [first, last]
    // must not be copied again.
    std::vector<COmzKey> source;
    for (const COmzKey& k : m_Track) {
        if (k.GetTicks() > high)
            break;
        if (k.GetTicks() >= low)
            source.push_back(k);
    }
    for (const COmzKey& k : source) {
        // A destination beyond the key frames has no frame to land on and is
        // dropped.
        const int64_t ticks = k.GetTicks() + int64_t(shift);
        if (ticks < OMZ_MIN_KEY_TICKS || ticks > OMZ_MAX_KEY_TICKS) {
            OMZ_Sniffer::Message("CopyKeys: destination frame out of range, key skipped");
            continue;
        }
        AddKeyTicks(ticks, k.m_ulValue).m_eEase = k.m_eEase;
    }
}

void COmzPropBase::AppendKey(const COmzKey& key)
{
    if (!m_Track.empty() && m_Track.back().GetTicks() > key.GetTicks())
        m_bOrdered = false;
    m_Track.push_back(key);
}

void COmzPropBase::UpdateOrdered()
{
    m_bOrdered = std::is_sorted(m_Track.begin(), m_Track.end(),
                                [](const COmzKey& a, const COmzKey& b) { return a.GetTicks() < b.GetTicks(); });
}

// ---- Evaluation ------------------------------------------------------------

void COmzPropBase::FindSegment(float x, size_t& start, size_t& end) const
{
    // Frames compare as floats: x <= float(frame), whole or not. Whole
    // frames convert directly (the same float), sparing long walks a
    // division per key.
    auto reached = [x](const COmzKey& k) {
        return x <= (k.m_iTick == 0 ? static_cast<float>(k.m_iFrame) : static_cast<float>(k.GetFrame()));
    };
    size_t e;
    if (m_bOrdered) {
        // Ascending frames stay non-decreasing as floats, so the test is
        // false then true along the track.
        e = std::partition_point(m_Track.begin(), m_Track.end(), [&](const COmzKey& k) { return !reached(k); }) -
            m_Track.begin();
    } else {
        e = std::find_if(m_Track.begin(), m_Track.end(), reached) - m_Track.begin();
    }
    if (e == m_Track.size()) {
        end = npos;
        start = m_Track.size() - 1;
    } else {
        end = e;
        start = e == 0 ? 0 : e - 1;
    }
}

float COmzPropBase::SegmentParameter(float x, size_t start, size_t end) const
{
    const float offset = x - static_cast<float>(m_Track[start].GetFrame());
    // The frame difference counted exactly in ticks (any two key frames are
    // accepted), then in beats: whole for whole frames, as it always was.
    const double span = OMZ_TicksToFrame(m_Track[end].GetTicks() - m_Track[start].GetTicks());
    return static_cast<float>(static_cast<double>(offset) / span);
}

// ---- Document --------------------------------------------------------------

static const char* FlagText(bool flag)
{
    return flag ? "1" : "0";
}

void COmzPropBase::Save(OMZ_XmlDocument&, OMZ_XmlElement element) const
{
    element.SetAttribute("bAnimable", FlagText(m_bAnimable));
    element.SetAttribute("bInterpolate", FlagText(m_bInterpolate));
}

void COmzPropBase::Load(OMZ_XmlNode)
{
}

void COmzPropBase::SaveTrack(OMZ_XmlDocument& doc, OMZ_XmlElement element, std::string (*valueText)(uint32_t)) const
{
    OMZ_XmlElement track = doc.CreateElement("track");
    for (const COmzKey& k : m_Track) {
        OMZ_XmlElement key = doc.CreateElement("key");
        key.SetAttribute("frame", OMZ_KeyFrameText(k.GetTicks()));
        key.SetAttribute("value", valueText(k.m_ulValue));
        // Written only where set, so documents without eases keep their text.
        if (k.m_eEase != OMZ_KeyEase::None)
            key.SetAttribute("ease", OMZ_KeyEaseText(k.m_eEase));
        track.AppendChild(key);
    }
    element.AppendChild(track);
}

void COmzPropBase::LoadTrack(OMZ_XmlNode node, uint32_t (*valueWord)(const std::string&), bool takesEase)
{
    for (const OMZ_XmlNode& track : node.GetChildElements()) {
        if (track.GetName() != "track")
            continue;
        // Every element under "track" is a key, whatever its name.
        for (const OMZ_XmlNode& key : track.GetChildElements()) {
            std::string frame, value;
            if (!key.GetAttribute("frame", frame) || !key.GetAttribute("value", value)) {
                OMZ_Sniffer::Message("Key without frame or value skipped");
                continue;
            }
            // Whole frames as ever; others at their tick, the nearest one for
            // a frame between ticks (the document check names those).
            int64_t ticks;
            OMZ_ReadKeyFrame(frame.c_str(), ticks);
            COmzKey k = COmzKey::AtTicks(ticks, valueWord(value));
            std::string ease;
            if (takesEase && key.GetAttribute("ease", ease) && !OMZ_ReadKeyEase(ease, k.m_eEase))
                OMZ_Sniffer::Message("Key with an unknown ease: the property's own interpolation used");
            AppendKey(k);
        }
    }
}

void COmzPropBase::ForgetUnknown()
{
    m_UnknownAttributes.clear();
    m_UnknownElements.clear();
}

void COmzPropBase::ForgetUnknownAttribute(const char* name)
{
    for (auto it = m_UnknownAttributes.begin(); it != m_UnknownAttributes.end();)
        it = it->first == name ? m_UnknownAttributes.erase(it) : it + 1;
}

void COmzPropBase::KeepUnknown(OMZ_XmlNode node, std::initializer_list<const char*> known, bool readsTrack)
{
    for (const std::string& name : node.GetAttributeNames()) {
        bool read = false;
        for (const char* k : known)
            read = read || name == k;
        if (!read)
            m_UnknownAttributes.emplace_back(name, node.GetAttribute(name.c_str()));
    }
    for (const OMZ_XmlNode& child : node.GetChildElements())
        if (!readsTrack || child.GetName() != "track")
            m_UnknownElements.push_back(child.GetOuterXml());
}

void COmzPropBase::SaveUnknown(OMZ_XmlDocument& doc, OMZ_XmlElement element) const
{
    for (const auto& attribute : m_UnknownAttributes)
        element.SetAttribute(attribute.first.c_str(), attribute.second);
    for (const std::string& xml : m_UnknownElements)
        element.AppendChild(doc.CreateElementFromXml(xml));
}

void COmzPropBase::LoadFlag(OMZ_XmlNode node, const char* name, bool& flag)
{
    std::string text;
    if (node.GetAttribute(name, text))
        flag = (text == "1");
}
