#pragma once
// A small XML document object for demo files: build a tree of elements and
// serialise it, or load a file and walk its elements. Backed by pugixml; the
// parser never loads a DTD nor resolves external entities.
//
// OMZ_XmlNode and OMZ_XmlElement are cheap handles into a document (like
// pointers): copying one copies the handle, never the tree. A handle stays
// valid while its document lives and is not reloaded. An empty handle is
// safe to use: reads give nothing and writes do nothing.
#include <memory>
#include <string>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

class OMZ_XmlNode {
public:
    OMZ_XmlNode() : m_pNode(nullptr) {}
    explicit OMZ_XmlNode(pugi::xml_node_struct* node) : m_pNode(node) {}

    bool IsNull() const { return m_pNode == nullptr; }
    explicit operator bool() const { return m_pNode != nullptr; }
    bool IsElement() const;
    bool operator==(const OMZ_XmlNode& other) const { return m_pNode == other.m_pNode; }
    bool operator!=(const OMZ_XmlNode& other) const { return m_pNode != other.m_pNode; }

    // Element name ("Prop4", "track"); empty for text nodes and empty handles.
    std::string GetName() const;

    bool HasAttribute(const char* name) const;
    // Value of the attribute, or empty text when it is missing.
    std::string GetAttribute(const char* name) const;
    // Stores the attribute's value in value and returns true, or returns
    // false and leaves value alone when the attribute is missing.
    bool GetAttribute(const char* name, std::string& value) const;

    // Names of the element's attributes in document order.
    std::vector<std::string> GetAttributeNames() const;

    // The element and everything in it as text, written as GetXml writes
    // it; empty for an empty handle.
    std::string GetOuterXml() const;

    // Children in document order: every node, or the elements only.
    OMZ_XmlNode FirstChild() const;
    OMZ_XmlNode NextSibling() const;
    std::vector<OMZ_XmlNode> GetChildElements() const;

    pugi::xml_node_struct* Raw() const { return m_pNode; }

protected:
    pugi::xml_node_struct* m_pNode;
};

class OMZ_XmlElement : public OMZ_XmlNode {
public:
    OMZ_XmlElement() {}
    explicit OMZ_XmlElement(pugi::xml_node_struct* node) : OMZ_XmlNode(node) {}
    // Views a node as an element; empty unless the node is an element.
    explicit OMZ_XmlElement(const OMZ_XmlNode& node);

    // Sets (or replaces) an attribute. Attributes keep the order in which
    // they were first set.
    void SetAttribute(const char* name, const std::string& value) const;
    void SetAttributeInt(const char* name, int32_t value) const;
    // Decimal text of at most 7 significant digits, without an exponent for
    // ordinary magnitudes; see OMZ_XmlFormatFloat.
    void SetAttributeFloat(const char* name, float value) const;

    // Moves child (an element created by the same document, detached or
    // placed elsewhere) to the end of this element's children. Returns false
    // and changes nothing when the child belongs to another document, is an
    // ancestor of this element, or either handle is empty.
    bool AppendChild(const OMZ_XmlElement& child) const;
};

class OMZ_XmlDocument {
public:
    OMZ_XmlDocument();
    ~OMZ_XmlDocument();
    OMZ_XmlDocument(const OMZ_XmlDocument&) = delete;
    OMZ_XmlDocument& operator=(const OMZ_XmlDocument&) = delete;

    // A new element owned by this document, not yet placed in the tree.
    OMZ_XmlElement CreateElement(const char* name);
    // The same, copied with everything in it from the text of one element
    // (as GetOuterXml gives it); empty when the text holds no element.
    OMZ_XmlElement CreateElementFromXml(const std::string& xml);
    // Places an element at the top level of the document (the root).
    bool AppendChild(const OMZ_XmlElement& element);

    // The serialised document: no XML declaration, no white space added
    // between elements, UTF-8. Detached elements are not part of it.
    std::string GetXml() const;
    // The same with one element per line, indented by two spaces a level,
    // and a final newline. An element holding text (or anything else but
    // elements) stays on one line as GetXml writes it, so that no white
    // space is added inside it.
    std::string GetIndentedXml() const;

    // Replaces the document with the parsed contents of a file or a text.
    // Returns false (leaving the document empty) when the file cannot be read
    // or is not well-formed XML. A DOCTYPE is skipped, never followed.
    bool LoadFile(const std::string& path);
    bool LoadXml(const std::string& text);
    // Parser's description of the last load failure (empty after success).
    const std::string& GetLoadError() const;

    // Where a node of a document loaded by LoadXml starts in its text: the
    // byte offset of an element's name (just after its "<"), of an
    // attribute's name in its element's start tag; -1 when unknown (built
    // documents, LoadFile, missing attributes). Line and column follow from
    // OMZ_XmlLineColumn on GetText().
    long long GetOffset(const OMZ_XmlNode& node) const;
    long long GetAttributeOffset(const OMZ_XmlNode& node, const char* name) const;
    // The text last given to LoadXml (empty otherwise).
    const std::string& GetText() const;

    // First top-level element, or an empty handle.
    OMZ_XmlElement GetDocumentElement() const;
    // Every element of that name at any depth, in document order.
    std::vector<OMZ_XmlElement> GetElementsByTagName(const char* name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
