#include "anim/OmzPropBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/OmzSniffer.h"
#include "platform/XmlText.h"

float COmzPropBase::m_siFrame = 0.0f;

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
      m_UnknownElements(other.m_UnknownElements)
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
    }
    return *this;
}

COmzPropBase::~COmzPropBase() = default;

std::string COmzPropBase::GetPropIdString() const
{
    return OMZ_GetPropIdText(m_eId);
}

// ---- Track editing ---------------------------------------------------------

void COmzPropBase::AddKey(int frame, uint32_t value)
{
    // First key whose frame is at least frame: a binary search on an ordered
    // track, the same walk in file order otherwise.
    auto atLeast = [frame](const COmzKey& k) { return k.m_iFrame >= frame; };
    OMZ_Track::iterator it;
    if (m_bOrdered)
        it = std::lower_bound(m_Track.begin(), m_Track.end(), frame,
                              [](const COmzKey& k, int f) { return k.m_iFrame < f; });
    else
        it = std::find_if(m_Track.begin(), m_Track.end(), atLeast);
    if (it != m_Track.end() && it->m_iFrame == frame) {
        it->m_ulValue = value;
        return;
    }
    m_Track.insert(it, COmzKey(frame, value));
}

void COmzPropBase::SetKey(int frame, uint32_t value)
{
    if (m_bOrdered) {
        AddKey(frame, value);
        return;
    }
    auto at = std::find_if(m_Track.begin(), m_Track.end(), [frame](const COmzKey& k) { return k.m_iFrame == frame; });
    if (at != m_Track.end()) {
        at->m_ulValue = value;
        return;
    }
    auto after = std::find_if(m_Track.begin(), m_Track.end(), [frame](const COmzKey& k) { return k.m_iFrame > frame; });
    m_Track.insert(after, COmzKey(frame, value));
}

void COmzPropBase::DeleteKeys(int a, int b)
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    m_Track.erase(std::remove_if(m_Track.begin(), m_Track.end(),
                                 [low, high](const COmzKey& k) { return k.m_iFrame >= low && k.m_iFrame <= high; }),
                  m_Track.end());
    UpdateOrdered();
}

void COmzPropBase::CopyKeys(int first, int last, int target)
{
    // Collect the source keys first: copies landing inside [first, last]
    // must not be copied again.
    std::vector<COmzKey> source;
    for (const COmzKey& k : m_Track) {
        if (k.m_iFrame > last)
            break;
        if (k.m_iFrame >= first)
            source.push_back(k);
    }
    for (const COmzKey& k : source) {
        // Shift in 64 bits; a destination outside the int range has no frame
        // to land on and is dropped.
        int64_t to = static_cast<int64_t>(k.m_iFrame) - first + target;
        if (to < std::numeric_limits<int32_t>::min() || to > std::numeric_limits<int32_t>::max()) {
            OMZ_Sniffer::Message("CopyKeys: destination frame out of range, key skipped");
            continue;
        }
        AddKey(static_cast<int>(to), k.m_ulValue);
    }
}

void COmzPropBase::AppendKey(const COmzKey& key)
{
    if (!m_Track.empty() && m_Track.back().m_iFrame > key.m_iFrame)
        m_bOrdered = false;
    m_Track.push_back(key);
}

void COmzPropBase::UpdateOrdered()
{
    m_bOrdered = std::is_sorted(m_Track.begin(), m_Track.end(),
                                [](const COmzKey& a, const COmzKey& b) { return a.m_iFrame < b.m_iFrame; });
}

// ---- Evaluation ------------------------------------------------------------

void COmzPropBase::FindSegment(float x, size_t& start, size_t& end) const
{
    // Frames compare as floats: x <= float(frame).
    auto reached = [x](const COmzKey& k) { return x <= static_cast<float>(k.m_iFrame); };
    size_t e;
    if (m_bOrdered) {
        // Ascending integers stay non-decreasing as floats, so the test is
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
    const float offset = x - static_cast<float>(m_Track[start].m_iFrame);
    // The frame difference in 64 bits: any two int frames are accepted.
    const int64_t span = static_cast<int64_t>(m_Track[end].m_iFrame) - m_Track[start].m_iFrame;
    return static_cast<float>(static_cast<double>(offset) / static_cast<double>(span));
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
        key.SetAttributeInt("frame", k.m_iFrame);
        key.SetAttribute("value", valueText(k.m_ulValue));
        track.AppendChild(key);
    }
    element.AppendChild(track);
}

void COmzPropBase::LoadTrack(OMZ_XmlNode node, uint32_t (*valueWord)(const std::string&))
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
            AppendKey(COmzKey(OMZ_XmlAtoi(frame.c_str()), valueWord(value)));
        }
    }
}

void COmzPropBase::ForgetUnknown()
{
    m_UnknownAttributes.clear();
    m_UnknownElements.clear();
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
