/*
 * Runs key edits, saving and loading over an object's property list, and owns the name property
 * that heads it. The loops go through the virtual GetProperties, so an override decides which
 * properties they reach. Load hands each child element to the class itself, to a matching property
 * or to m_Unknown, whose text Save writes back last.
 */
#include "anim/OmzModifiable.h"

#include <cstdio>

#include "platform/XmlText.h"

COmzModifiable::COmzModifiable() : m_pName(new COmzPropString(this, PROP_NAME))
{
    // The list counts no references, so this one keeps the name alive until the destructor's
    // Release.
    m_pName->AddRef();
    m_pName->SetValue("Mon nom");
    m_Properties.push_back(m_pName);
}

COmzModifiable::COmzModifiable(const COmzModifiable& other)
    : COmzObject(), m_pName(new COmzPropString(*other.m_pName)), m_Unknown(other.m_Unknown)
{
    // The property's copy constructor also copied the owner pointer, which still names the source
    // object.
    m_pName->m_pOwner = this;
    m_pName->AddRef();
    m_Properties.push_back(m_pName);
}

COmzModifiable& COmzModifiable::operator=(const COmzModifiable& other)
{
    if (this != &other) {
        *m_pName = *other.m_pName;
        // Assigning the property overwrote its owner with the other object's.
        m_pName->m_pOwner = this;
        m_Unknown = other.m_Unknown;
    }
    return *this;
}

COmzModifiable::~COmzModifiable()
{
    m_pName->Release();
    m_Properties.clear();
}

std::string COmzModifiable::GetName() const
{
    return m_pName->GetValue();
}

void COmzModifiable::SetName(const std::string& name)
{
    m_pName->SetValue(name);
}

void COmzModifiable::AppendProperty(COmzPropBase* property)
{
    if (property)
        m_Properties.push_back(property);
}

void COmzModifiable::DeleteKeys(double a, double b)
{
    for (COmzPropBase* p : GetProperties())
        p->DeleteKeys(a, b);
}

void COmzModifiable::CopyKeys(double first, double last, double target)
{
    for (COmzPropBase* p : GetProperties())
        p->CopyKeys(first, last, target);
}

void COmzModifiable::Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const
{
    for (const COmzPropBase* p : GetProperties()) {
        if (!SavesProperty(*p))
            continue;
        // Fits the longest 32-bit id: 4 letters, 11 characters and the terminator make 16.
        char name[24];
        std::snprintf(name, sizeof name, "Prop%d", static_cast<int>(p->GetPropId()));
        OMZ_XmlElement child = doc.CreateElement(name);
        p->Save(doc, child);
        element.AppendChild(child);
    }
    SaveOwnElements(doc, element);
    for (const std::string& xml : m_Unknown)
        element.AppendChild(doc.CreateElementFromXml(xml));
}

void COmzModifiable::Load(OMZ_XmlNode node)
{
    // Only elements are property elements; text and other nodes are skipped.
    m_Unknown.clear();
    // KeepUnknown only appends, so leftovers from an earlier load would be saved twice.
    for (COmzPropBase* p : GetProperties())
        p->ForgetUnknown();
    BeginOwnElements();
    for (const OMZ_XmlNode& child : node.GetChildElements()) {
        if (ReadsOwnElement(child)) {
            LoadOwnElement(child);
            continue;
        }
        const std::string name = child.GetName();
        // "Prop12" gives 12; the size test keeps the pointer inside shorter names.
        const int32_t id = OMZ_XmlAtoi(name.size() > 4 ? name.c_str() + 4 : "");
        bool known = false;
        for (COmzPropBase* p : GetProperties()) {
            if (p->GetPropId() == id) {
                p->Load(child);
                known = true;
                break;
            }
        }
        if (!known)
            m_Unknown.push_back(child.GetOuterXml());
    }
}
