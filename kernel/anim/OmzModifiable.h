#pragma once
// A named object that a demo author adjusts: a layer, a resource, the music.
// It lists its properties in creation order, the name ("Name", "Mon nom")
// first; derived classes create theirs in their constructors, keep one
// reference on each, append them with AppendProperty and release them in
// their destructors. The list itself holds no references.
#include <string>
#include <vector>

#include "anim/OmzPropBase.h"
#include "anim/OmzPropString.h"
#include "foundation/OmzObject.h"
#include "platform/XmlDocument.h"

using OMZ_PropList = std::vector<COmzPropBase*>;

class COmzModifiable : public COmzObject {
public:
    COmzModifiable();
    // A copy gets its own name property (a copy of the source's) and a list
    // holding only it: properties created by derived classes belong to their
    // objects and are never shared. The count starts at 0.
    COmzModifiable(const COmzModifiable& other);
    // Copies the name property's text, flags and track; keeps this object's
    // own properties, list and count.
    COmzModifiable& operator=(const COmzModifiable& other);
    ~COmzModifiable() override;

    virtual const OMZ_PropList& GetProperties() const { return m_Properties; }

    std::string GetName() const;
    void SetName(const std::string& name);

    // Key edits applied to every property in list order; frames in beats,
    // as COmzPropBase takes them.
    void DeleteKeys(double a, double b);
    void CopyKeys(double first, double last, double target);

    // One child element "Prop<id>" per saved property, in list order.
    void Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const;
    // Loads each child element into the first property whose identifier is
    // the number after the element name's first four characters. Other
    // child elements (properties of a later version, say) are kept as they
    // are, and Save writes them back after the object's own.
    void Load(OMZ_XmlNode node);
    // Those kept elements as document text, in document order.
    const std::vector<std::string>& GetUnknownElements() const { return m_Unknown; }

    // Child elements other than "Prop<id>" that a class reads itself (an
    // effect layer's parameters, stored by name): Load hands them to
    // LoadOwnElement, Save calls SaveOwnElements after the property
    // elements, and a document check leaves them to the class.
    virtual bool ReadsOwnElement(const OMZ_XmlNode& child) const
    {
        (void)child;
        return false;
    }

protected:
    // Appends a property created by a derived class (which keeps its own
    // reference on it). A null pointer is ignored.
    void AppendProperty(COmzPropBase* property);
    // Whether Save writes the property: all of them, unless a class leaves
    // out one that documents written before it existed do not have.
    virtual bool SavesProperty(const COmzPropBase& property) const
    {
        (void)property;
        return true;
    }
    // Called by Load before the children (so a class can drop what a
    // previous load gave it), then once per element ReadsOwnElement claims.
    virtual void BeginOwnElements() {}
    virtual void LoadOwnElement(OMZ_XmlNode child) { (void)child; }
    virtual void SaveOwnElements(OMZ_XmlDocument& doc, OMZ_XmlElement element) const
    {
        (void)doc;
        (void)element;
    }

private:
    OMZ_PropList m_Properties;
    COmzPropString* m_pName;
    std::vector<std::string> m_Unknown;
};
