#pragma once
// One property's element as text and back, for the property tests.
#include <gtest/gtest.h>

#include <string>

#include "OmzKernel.h"

namespace omztest {

// Text of one property saved into an element "P".
inline std::string SaveText(const COmzPropBase& p)
{
    OMZ_XmlDocument doc;
    OMZ_XmlElement e = doc.CreateElement("P");
    p.Save(doc, e);
    doc.AppendChild(e);
    return doc.GetXml();
}

// Loads a property from the root element of xml.
inline void LoadText(COmzPropBase& p, const std::string& xml)
{
    OMZ_XmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(xml)) << xml;
    p.Load(doc.GetDocumentElement());
}

} // namespace omztest
