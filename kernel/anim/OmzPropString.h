#pragma once
// Text property (names, file names). It has no per-frame value: its track
// stays empty and both flags are cleared by the constructor.
#include <string>

#include "anim/OmzPropBase.h"

class COmzPropString : public COmzPropBase {
public:
    COmzPropString(COmzModifiable* owner, OMZ_PROP_ID id);

    // Attributes "bAnimable" and "defaultValue" (the text).
    void Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const override;
    void Load(OMZ_XmlNode node) override;

    // The text itself: callers that keep it take a copy; reading it each
    // frame allocates nothing.
    const std::string& GetValue() const { return m_strValue; }
    void SetValue(const std::string& text) { m_strValue = text; }

protected:
    std::string m_strValue;
};
