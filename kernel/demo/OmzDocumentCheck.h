#pragma once
// Finds what a user most likely mistyped in a demo document that still
// loads: elements and attributes the reader skips, text where a number or a
// flag belongs, keys it drops, names of resources or layers that do not
// exist, a tempo of 0 or below. It only looks: the reader loads the same
// objects and values with or without it. Each finding is one line
// "<name>:<line>:<column>: <what is wrong> (<element or attribute>): <what
// happens or what to do>", also written to the trace log.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/XmlDocument.h"

class COmzDemo;
class COmzModifiable;
class COmzPropBase;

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
    // An element under "Resources" or "Layers" that names no class of that
    // section; otherKind tells that it names one of the other section.
    void UnknownClass(const OMZ_XmlNode& element, const std::string& section, bool otherKind);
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
