#pragma once
// Keyframed boolean property: values are held from key to key, never
// interpolated; a key is true when the lowest byte of its word is non-zero.
#include "anim/OmzPropBase.h"

class COmzPropBool : public COmzPropBase {
public:
    COmzPropBool(COmzModifiable* owner, OMZ_PROP_ID id);

    // Attributes "defaultValue" and "bAnimable", then the track while
    // animable.
    void Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const override;
    void Load(OMZ_XmlNode node) override;

    virtual bool GetValueAt(float x) const;
    virtual bool GetValue();

    bool GetDefaultValue() const { return m_bDefaultValue; }
    void SetDefaultValue(bool value) { m_bDefaultValue = value; }

protected:
    bool m_bDefaultValue;
    bool m_bCacheValue;
};
