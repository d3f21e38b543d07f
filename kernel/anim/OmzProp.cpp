#include "anim/OmzProp.h"

#include <algorithm>
#include <type_traits>

#include "platform/XmlText.h"

// ---- Value words and texts of the two numeric kinds -----------------------

static uint32_t ToWord(float v) { return OMZ_FloatToWord(v); }
static uint32_t ToWord(int v) { return OMZ_IntToWord(v); }

static std::string FloatWordText(uint32_t w) { return OMZ_XmlFormatFloat(OMZ_WordToFloat(w)); }
static std::string IntWordText(uint32_t w) { return OMZ_XmlFormatInt(OMZ_WordToInt(w)); }
// Int values are read as numbers and truncated toward zero, so "2.9" is 2.
static float FloatFromText(const std::string& t) { return OMZ_XmlToFloat(OMZ_XmlAtof(t.c_str())); }
static int IntFromText(const std::string& t) { return OMZ_XmlTruncToInt(OMZ_XmlAtof(t.c_str())); }
static uint32_t FloatWordFromText(const std::string& t) { return OMZ_FloatToWord(FloatFromText(t)); }
static uint32_t IntWordFromText(const std::string& t) { return OMZ_IntToWord(IntFromText(t)); }

template <class M> struct PropTraits;
template <> struct PropTraits<float> {
    static std::string Text(float v) { return OMZ_XmlFormatFloat(v); }
    static float Parse(const std::string& t) { return FloatFromText(t); }
    static constexpr std::string (*WordText)(uint32_t) = FloatWordText;
    static constexpr uint32_t (*WordFromText)(const std::string&) = FloatWordFromText;
};
template <> struct PropTraits<int> {
    static std::string Text(int v) { return OMZ_XmlFormatInt(v); }
    static int Parse(const std::string& t) { return IntFromText(t); }
    static constexpr std::string (*WordText)(uint32_t) = IntWordText;
    static constexpr uint32_t (*WordFromText)(const std::string&) = IntWordFromText;
};

// ---- Construction -----------------------------------------------------------

template <class M>
COmzProp<M>::COmzProp(COmzModifiable* owner, OMZ_PROP_ID id)
    : COmzPropBase(owner, id), m_DefaultValue(0), m_CacheValue(0), m_bRange(false), m_Min(0), m_Max(0)
{
}

// ---- Evaluation -------------------------------------------------------------

// Catmull-Rom through p, s, e, n at t in [0, 1] on the s-e segment.
static float CatmullRom(double p, double s, double e, double n, double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    return static_cast<float>(0.5 * (2.0 * s + (e - p) * t + (2.0 * p - 5.0 * s + 4.0 * e - n) * t2 +
                                     (3.0 * s - p - 3.0 * e + n) * t3));
}

// A key's own ease from s to e at frame x, in double, rounded once to a
// float: t = (x - s) / (e - s). From e's frame on, e's value: frames compare
// as floats, as the segment search does, so the float of a row's frame
// (4 1/3's lies just above it or below) is that row.
static float Eased(OMZ_KeyEase ease, float x, double sFrame, double eFrame, double sv, double ev)
{
    if (x >= static_cast<float>(eFrame))
        return static_cast<float>(ev);
    // Never before s: the float of s's frame may lie below it.
    const double t = std::max(0.0, (x - sFrame) / (eFrame - sFrame));
    switch (ease) {
    case OMZ_KeyEase::Step:
        return static_cast<float>(sv);
    case OMZ_KeyEase::Smooth:
        return static_cast<float>(sv + (ev - sv) * (t * t * (3.0 - 2.0 * t)));
    case OMZ_KeyEase::Ramp:
        return static_cast<float>(sv + (ev - sv) * (t * t));
    default:
        return static_cast<float>(sv + (ev - sv) * t);
    }
}

template <> float COmzProp<float>::GetValueAt(float x) const
{
    if (m_Track.empty())
        return m_DefaultValue;
    size_t s, e;
    FindSegment(x, s, e);
    const float sv = OMZ_WordToFloat(m_Track[s].m_ulValue);
    if (e == npos || s == e)
        return sv;
    // A key with an ease of its own decides its segment, whatever the
    // property's interpolate flag says.
    if (m_Track[s].m_eEase != OMZ_KeyEase::None)
        return Eased(m_Track[s].m_eEase, x, m_Track[s].GetFrame(), m_Track[e].GetFrame(), sv,
                     OMZ_WordToFloat(m_Track[e].m_ulValue));
    if (!m_bInterpolate)
        return sv;
    const float t = SegmentParameter(x, s, e);
    const float ev = OMZ_WordToFloat(m_Track[e].m_ulValue);
    if (s > 0 && e + 1 < m_Track.size()) {
        const float pv = OMZ_WordToFloat(m_Track[s - 1].m_ulValue);
        const float nv = OMZ_WordToFloat(m_Track[e + 1].m_ulValue);
        return CatmullRom(pv, sv, ev, nv, t);
    }
    return static_cast<float>(static_cast<double>(sv) + (static_cast<double>(ev) - sv) * t);
}

// 32-bit two's complement arithmetic: wraps instead of overflowing.
static int32_t Wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

template <> int COmzProp<int>::GetValueAt(float x) const
{
    if (m_Track.empty())
        return m_DefaultValue;
    size_t s, e;
    FindSegment(x, s, e);
    const int64_t sv = OMZ_WordToInt(m_Track[s].m_ulValue);
    if (!m_bInterpolate || e == npos || s == e)
        return static_cast<int>(sv);
    const double t = SegmentParameter(x, s, e);
    const int64_t ev = OMZ_WordToInt(m_Track[e].m_ulValue);
    if (s > 0 && e + 1 < m_Track.size()) {
        const int64_t pv = OMZ_WordToInt(m_Track[s - 1].m_ulValue);
        const int64_t nv = OMZ_WordToInt(m_Track[e + 1].m_ulValue);
        const double a = Wrap(3 * sv - pv - 3 * ev + nv);
        const double b = Wrap(2 * pv - 5 * sv + 4 * ev - nv);
        const double c = Wrap(ev - pv);
        const double twoS = Wrap(2 * sv);
        return OMZ_XmlTruncToInt(0.5 * (b * t * t + a * t * t * t + c * t + twoS));
    }
    const int32_t step = OMZ_XmlTruncToInt(static_cast<double>(Wrap(ev - sv)) * t);
    return Wrap(sv + step);
}

template <class M> M COmzProp<M>::GetValue()
{
    if (!m_bAnimable)
        return m_DefaultValue;
    if (m_siFrame == m_fCacheFrame)
        return m_CacheValue;
    m_CacheValue = GetValueAt(m_siFrame);
    m_fCacheFrame = m_siFrame;
    return m_CacheValue;
}

template <class M> void COmzProp<M>::SetValue(M value)
{
    if (!m_bAnimable) {
        m_DefaultValue = value;
        return;
    }
    if (value == m_CacheValue && m_siFrame == m_fCacheFrame)
        return;
    m_CacheValue = value;
    SetKey(OMZ_GridRowTicks(m_siFrame, m_siRowsPerBeat), ToWord(value));
}

// ---- Document ---------------------------------------------------------------

template <class M> void COmzProp<M>::Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const
{
    COmzPropBase::Save(doc, element);
    element.SetAttribute("defaultValue", PropTraits<M>::Text(m_DefaultValue));
    if (m_bAnimable)
        SaveTrack(doc, element, PropTraits<M>::WordText);
    SaveUnknown(doc, element);
}

template <class M> void COmzProp<M>::Load(OMZ_XmlNode node)
{
    std::string text;
    if (node.GetAttribute("defaultValue", text))
        m_DefaultValue = PropTraits<M>::Parse(text);
    LoadFlag(node, "bAnimable", m_bAnimable);
    LoadFlag(node, "bInterpolate", m_bInterpolate);
    LoadTrack(node, PropTraits<M>::WordFromText, std::is_same<M, float>::value);
    KeepUnknown(node, {"bAnimable", "bInterpolate", "defaultValue"}, true);
}

template <class M> bool COmzProp<M>::SetKeyEase(double frame, OMZ_KeyEase ease)
{
    if (!std::is_same<M, float>::value)
        return false;
    return SetKeyEaseAt(frame, ease);
}

template class COmzProp<float>;
template class COmzProp<int>;
