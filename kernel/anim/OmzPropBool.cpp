/*
 * Evaluates a held boolean track at the shared frame clock and converts it to and from document
 * text. GetValue keeps one result per frame in front of GetValueAt, while Save and Load hand the
 * two word converters to the base class's track routines.
 */
#include "anim/OmzPropBool.h"

COmzPropBool::COmzPropBool(COmzModifiable* owner, OMZ_PROP_ID id)
    : COmzPropBase(owner, id), m_bDefaultValue(false), m_bCacheValue(false)
{
}

bool COmzPropBool::GetValueAt(float x) const
{
    if (m_Track.empty())
        return m_bDefaultValue;
    // Held values only: the key at or before x, whatever the interpolate flag.
    size_t s, e;
    // Outside the keys a value is still found: before the first key s is that first key, after the
    // last it is the last.
    FindSegment(x, s, e);
    return OMZ_WordToBool(m_Track[s].m_ulValue);
}

bool COmzPropBool::GetValue()
{
    if (!m_bAnimable)
        return m_bDefaultValue;
    // An empty cache holds NaN, which equals nothing, so it falls through to evaluation.
    if (m_siFrame == m_fCacheFrame)
        return m_bCacheValue;
    m_bCacheValue = GetValueAt(m_siFrame);
    m_fCacheFrame = m_siFrame;
    return m_bCacheValue;
}

static std::string BoolWordText(uint32_t w)
{
    return OMZ_WordToBool(w) ? "1" : "0";
}

static uint32_t BoolWordFromText(const std::string& t)
{
    // Only the exact text "1" is true; "true" or "01" gives 0.
    return t == "1" ? 1u : 0u;
}

void COmzPropBool::Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const
{
    element.SetAttribute("defaultValue", m_bDefaultValue ? "1" : "0");
    element.SetAttribute("bAnimable", m_bAnimable ? "1" : "0");
    if (m_bAnimable)
        SaveTrack(doc, element, BoolWordText);
    SaveUnknown(doc, element);
}

void COmzPropBool::Load(OMZ_XmlNode node)
{
    LoadFlag(node, "defaultValue", m_bDefaultValue);
    LoadFlag(node, "bAnimable", m_bAnimable);
    LoadTrack(node, BoolWordFromText);
    KeepUnknown(node, {"defaultValue", "bAnimable"}, true);
}
