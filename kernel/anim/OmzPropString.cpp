/*
 * Stores a plain text in the property's document element, reading and writing no keys.
 */
#include "anim/OmzPropString.h"

COmzPropString::COmzPropString(COmzModifiable* owner, OMZ_PROP_ID id) : COmzPropBase(owner, id)
{
    m_bAnimable = false;
    m_bInterpolate = false;
}

void COmzPropString::Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const
{
    element.SetAttribute("bAnimable", m_bAnimable ? "1" : "0");
    element.SetAttribute("defaultValue", m_strValue);
    SaveUnknown(doc, element);
}

void COmzPropString::Load(OMZ_XmlNode node)
{
    node.GetAttribute("defaultValue", m_strValue);
    LoadFlag(node, "bAnimable", m_bAnimable);
    // With false, a "track" child counts as unknown too and is kept for Save to write back.
    KeepUnknown(node, {"bAnimable", "defaultValue"}, false);
}
