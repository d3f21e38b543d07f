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

    // Key edits applied to every property in list order.
    void DeleteKeys(int a, int b);
    void CopyKeys(int first, int last, int target);

    // One child element "Prop<id>" per saved property, in list order.
    void Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const;
    // Loads each child element into the first property whose identifier is
    // the number after the element name's first four characters; other
    // children are skipped.
    void Load(OMZ_XmlNode node);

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

private:
    OMZ_PropList m_Properties;
    COmzPropString* m_pName;
};
