#pragma once
// Finds what a user most likely mistyped in a demo document that still
// loads: elements and attributes the reader skips, text where a number or a
// flag belongs, keys it drops, names of resources or layers that do not
// exist, a tempo outside the range the demo plays at. It only looks: the
// reader loads the same objects and values with or without it. Each finding
// is one line "<name>:<line>:<column>: <what is wrong> (<element or
// attribute>): <what happens or what to do>", also written to the trace log.
//
// Below it, what the loaded demo tells of its layers' names: what each name
// property may lead to, and which layers cannot draw.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/XmlDocument.h"

class COmzDemo;
class COmzModifiable;
class COmzPropBase;

// What a layer's name property may lead to, as the layers' own look-ups go.
enum : unsigned { OMZ_NAMES_PICTURE = 1, OMZ_NAMES_VIDEO = 2, OMZ_NAMES_MESH = 4, OMZ_NAMES_LAYER = 8 };
// What the property of owner may lead to; 0 when it is no name the owner
// draws from.
unsigned OMZ_NameTargets(const COmzModifiable& owner, const COmzPropBase& property);
// The kinds as a maker reads them: "picture or layer", "3D mesh".
const char* OMZ_NameKinds(unsigned targets);
// The object a name leads to for a property taking targets, or null.
const COmzModifiable* OMZ_NameTarget(const COmzDemo& demo, unsigned targets, const std::string& name);

// The demo's layers that cannot draw, one line each, "layer \"<name>\":
// <why>": a name the layer draws from that is empty, that leads to no object
// of a kind the layer takes, or that leads to a picture or mesh naming no
// file. Names leading to nothing at all are left out unless namesOfNothing
// is set (the load's check gives those with their place in the text). A
// file that is missing or does not load is the media's own problem, not
// repeated here.
std::vector<std::string> OMZ_LayerDrawProblems(const COmzDemo& demo, bool namesOfNothing);

class OMZ_DocumentCheck {
public:
    OMZ_DocumentCheck(const OMZ_XmlDocument& doc, const std::string& name, std::vector<std::string>& warnings);

    // The root's "rowsPerBeat", when it is not a key grid.
    void RowsPerBeat(const OMZ_XmlNode& root);
    // The root's "end", when it is no beat after 0 or lies between 96ths.
    void End(const OMZ_XmlNode& root);
    // An element under the root that is not "music", "Resources", "Layers"
    // or "Markers".
    void UnknownSection(const OMZ_XmlNode& element);
    // A "Markers" element: children that are not markers, markers without a
    // beat the reader takes.
    void Markers(const OMZ_XmlNode& section);
    // An element under "Resources", "Layers" or "SyncTracks" that names no
    // class of that section; belongsUnder names the section of the class it
    // does name, "" when it names none.
    void UnknownClass(const OMZ_XmlNode& element, const std::string& section, const std::string& belongsUnder);
    // The element an object was just loaded from, against that object.
    void Object(const OMZ_XmlNode& element, const COmzModifiable& object, const std::string& what);
    // Once every object is loaded: the names objects give of resources and
    // layers they draw from.
    void References(const COmzDemo& demo);
    // Hands the findings over in document order: at most 100, then one line
    // "<name>: N more mistakes not listed".
    void Finish();

private:
    void Property(const OMZ_XmlNode& element, const COmzPropBase& property, const std::string& what);
    void Keys(const OMZ_XmlNode& track, const COmzPropBase& property, const std::string& what);
    // Attributes not in known; all tells that each of them is needed.
    void Attributes(const OMZ_XmlNode& element, const std::vector<const char*>& known, const std::string& what,
                    bool all = false);
    void Flag(const OMZ_XmlNode& element, const char* attribute, const std::string& what);
    // A key's "frame" that is not a number, or lies between 96ths of a beat.
    void Frame(const OMZ_XmlNode& key, const std::string& what);
    void Number(const OMZ_XmlNode& element, const char* attribute, const std::string& what);
    void Tempo(const OMZ_XmlNode& element, const char* attribute, const std::string& what);
    void MusicOffset(const OMZ_XmlNode& element, const std::string& what);
    // A finding at the attribute of element (the element itself when
    // attribute is null).
    void Warn(const OMZ_XmlNode& element, const char* attribute, const std::string& text);
    long long At(const OMZ_XmlNode& element, const char* attribute) const;

    const OMZ_XmlDocument& m_doc;
    std::string m_name;
    std::vector<std::string>& m_warnings;
    static const size_t kMaxWarnings = 100;
    std::vector<std::pair<long long, std::string>> m_found; // offset, text after the position
    size_t m_notListed;
    // Where each name property took its text from, for References.
    struct NameSource {
        std::string what;
        OMZ_XmlNode element;
    };
    std::map<const COmzPropBase*, NameSource> m_names;
};
