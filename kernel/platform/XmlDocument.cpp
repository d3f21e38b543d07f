/*
 * Keeps one pugixml tree per document and hands out raw node pointers as handles, which each
 * method wraps again to read or edit the tree. New elements start under a hidden staging node and
 * reach the output once an AppendChild moves them into the visible tree. Both load methods discard
 * the old tree, so they invalidate earlier handles and must rebuild the staging node before
 * elements can be created again. A copy of the text given to LoadXml is kept beside the tree, and
 * the offset methods combine the two to find where a node or attribute was written.
 */
#include "platform/XmlDocument.h"

#include <cstring>
#include <sstream>

#include <pugixml.hpp>

#include "platform/XmlText.h"

// Elements created but not yet placed in the tree wait under a hidden
// staging element, first child of the document node. Serialisation and
// searches skip it, so it never shows.
static const char* const kStagingName = "omz-staging";

struct OMZ_XmlDocument::Impl {
    pugi::xml_document doc;
    pugi::xml_node staging;
    std::string loadError;
    std::string text; // what LoadXml parsed, for positions

    // Must run after anything that resets or loads doc, because that destroys the previous staging
    // node and leaves the staging handle dangling. Elements still waiting there are lost with it.
    void MakeStaging() { staging = doc.prepend_child(kStagingName); }
};

// A null pointer becomes an empty pugixml node, whose reads yield empty names, no attributes and
// no children. That is why most readers below need no null check of their own.
static pugi::xml_node Node(pugi::xml_node_struct* raw)
{
    return pugi::xml_node(raw);
}

// ---- OMZ_XmlNode ----------------------------------------------------------

bool OMZ_XmlNode::IsElement() const
{
    return Node(m_pNode).type() == pugi::node_element;
}

std::string OMZ_XmlNode::GetName() const
{
    return Node(m_pNode).name();
}

bool OMZ_XmlNode::HasAttribute(const char* name) const
{
    return name && Node(m_pNode).attribute(name);
}

std::string OMZ_XmlNode::GetAttribute(const char* name) const
{
    // Starts empty because the overload leaves its output untouched when the attribute is missing.
    std::string value;
    GetAttribute(name, value);
    return value;
}

bool OMZ_XmlNode::GetAttribute(const char* name, std::string& value) const
{
    if (!name)
        return false;
    pugi::xml_attribute a = Node(m_pNode).attribute(name);
    if (!a)
        return false;
    value = a.value();
    return true;
}

std::vector<std::string> OMZ_XmlNode::GetAttributeNames() const
{
    std::vector<std::string> names;
    for (pugi::xml_attribute a : Node(m_pNode).attributes())
        names.push_back(a.name());
    return names;
}

OMZ_XmlNode OMZ_XmlNode::FirstChild() const
{
    return OMZ_XmlNode(Node(m_pNode).first_child().internal_object());
}

OMZ_XmlNode OMZ_XmlNode::NextSibling() const
{
    return OMZ_XmlNode(Node(m_pNode).next_sibling().internal_object());
}

std::vector<OMZ_XmlNode> OMZ_XmlNode::GetChildElements() const
{
    std::vector<OMZ_XmlNode> children;
    for (pugi::xml_node c : Node(m_pNode).children())
        if (c.type() == pugi::node_element)
            children.push_back(OMZ_XmlNode(c.internal_object()));
    return children;
}

std::string OMZ_XmlNode::GetOuterXml() const
{
    std::ostringstream out;
    if (m_pNode)
        Node(m_pNode).print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// ---- OMZ_XmlElement -------------------------------------------------------

OMZ_XmlElement::OMZ_XmlElement(const OMZ_XmlNode& node)
    : OMZ_XmlNode(node.IsElement() ? node.Raw() : nullptr)
{
}

// Const because the handle itself does not change; the document it points into does. An attribute
// that already exists is changed in place, so it keeps its position.
void OMZ_XmlElement::SetAttribute(const char* name, const std::string& value) const
{
    pugi::xml_node n = Node(m_pNode);
    if (!n || !name)
        return;
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    // Passed as a C string, so a value with an embedded NUL is cut there.
    a.set_value(value.c_str());
}

void OMZ_XmlElement::SetAttributeInt(const char* name, int32_t value) const
{
    SetAttribute(name, OMZ_XmlFormatInt(value));
}

void OMZ_XmlElement::SetAttributeFloat(const char* name, float value) const
{
    SetAttribute(name, OMZ_XmlFormatFloat(value));
}

// The node is relinked rather than copied, so a child already placed elsewhere leaves its old
// parent and existing handles to it stay valid.
bool OMZ_XmlElement::AppendChild(const OMZ_XmlElement& child) const
{
    pugi::xml_node parent = Node(m_pNode);
    if (!parent || !child)
        return false;
    // append_move refuses nodes of another document and moves into the
    // node's own subtree.
    return !parent.append_move(Node(child.Raw())).empty();
}

// ---- OMZ_XmlDocument ------------------------------------------------------

OMZ_XmlDocument::OMZ_XmlDocument() : m_pImpl(new Impl)
{
    m_pImpl->MakeStaging();
}

// Defined here, where Impl is complete, since unique_ptr needs the full type to delete it.
OMZ_XmlDocument::~OMZ_XmlDocument() = default;

OMZ_XmlElement OMZ_XmlDocument::CreateElement(const char* name)
{
    if (!name)
        return OMZ_XmlElement();
    return OMZ_XmlElement(m_pImpl->staging.append_child(name).internal_object());
}

OMZ_XmlElement OMZ_XmlDocument::CreateElementFromXml(const std::string& xml)
{
    pugi::xml_document fragment;
    if (!fragment.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
        return OMZ_XmlElement();
    pugi::xml_node element = fragment.document_element();
    if (!element)
        return OMZ_XmlElement();
    // The deep copy is needed because fragment and all its nodes die on return. Only the first
    // top-level element is taken; later ones are dropped.
    return OMZ_XmlElement(m_pImpl->staging.append_copy(element).internal_object());
}

bool OMZ_XmlDocument::AppendChild(const OMZ_XmlElement& element)
{
    // The staging node itself must stay where it is, so it is refused like an empty handle.
    if (!element || element.Raw() == m_pImpl->staging.internal_object())
        return false;
    return !m_pImpl->doc.append_move(Node(element.Raw())).empty();
}

namespace {
class StringWriter : public pugi::xml_writer {
public:
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};
} // namespace

std::string OMZ_XmlDocument::GetXml() const
{
    StringWriter writer;
    // Top-level nodes are printed one after another with no separator, including several elements
    // if more than one was appended.
    for (pugi::xml_node c : m_pImpl->doc.children())
        if (c != m_pImpl->staging)
            c.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.text;
}

namespace {

// Deeper elements are written on one line: the indentation is for reading,
// and documents nest a few levels only.
const int kMaxIndentedDepth = 32;

// Also true for a node without children, so WriteIndented checks for a first child separately.
bool HoldsOnlyElements(pugi::xml_node node)
{
    for (pugi::xml_node c : node.children())
        if (c.type() != pugi::node_element)
            return false;
    return true;
}

// Recurses only through elements whose children are all elements, and kMaxIndentedDepth bounds the
// recursion. A node at depth 32 is indented by 64 spaces and then printed whole on one line.
void WriteIndented(pugi::xml_node node, int depth, StringWriter& out)
{
    out.text.append(size_t(depth) * 2, ' ');
    if (!node.first_child() || !HoldsOnlyElements(node) || depth >= kMaxIndentedDepth) {
        node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
        out.text += '\n';
        return;
    }
    // The start tag as the serialiser writes it (attribute escapes and
    // all): a childless copy gives "<name .../>".
    pugi::xml_document tag;
    pugi::xml_node copy = tag.append_child(node.name());
    for (pugi::xml_attribute a : node.attributes())
        copy.append_copy(a);
    copy.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    // Drops the closing "/>" so the tag can stay open for the children: <track id="3"/> becomes
    // <track id="3">.
    out.text.erase(out.text.size() - 2);
    out.text += ">\n";
    for (pugi::xml_node c : node.children())
        WriteIndented(c, depth + 1, out);
    out.text.append(size_t(depth) * 2, ' ');
    out.text += "</";
    out.text += node.name();
    out.text += ">\n";
}

} // namespace

std::string OMZ_XmlDocument::GetIndentedXml() const
{
    StringWriter writer;
    for (pugi::xml_node c : m_pImpl->doc.children())
        if (c != m_pImpl->staging)
            WriteIndented(c, 0, writer);
    return writer.text;
}

// Clearing the kept text makes GetOffset answer -1 for nodes loaded this way. The error is the
// parser's description alone, without a position.
bool OMZ_XmlDocument::LoadFile(const std::string& path)
{
    // The default parse options skip a DOCTYPE without reading it and
    // expand only the predefined and numeric character references.
    m_pImpl->text.clear();
    pugi::xml_parse_result r = m_pImpl->doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
    m_pImpl->loadError = r ? std::string() : std::string(r.description());
    // pugixml keeps whatever it parsed before an error, so the partial tree has to be thrown away.
    if (!r)
        m_pImpl->doc.reset();
    m_pImpl->MakeStaging();
    return bool(r);
}

bool OMZ_XmlDocument::LoadXml(const std::string& text)
{
    // Stored before parsing, so GetText returns the text even when the load fails.
    m_pImpl->text = text;
    pugi::xml_parse_result r =
        m_pImpl->doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    m_pImpl->loadError.clear();
    if (!r) {
        // Turns the parser's byte offset into a readable position in front of its description.
        m_pImpl->loadError = OMZ_XmlTextPosition(text, r.offset) + ": " + r.description();
    }
    if (!r)
        m_pImpl->doc.reset();
    m_pImpl->MakeStaging();
    return bool(r);
}

const std::string& OMZ_XmlDocument::GetLoadError() const
{
    return m_pImpl->loadError;
}

const std::string& OMZ_XmlDocument::GetText() const
{
    return m_pImpl->text;
}

long long OMZ_XmlDocument::GetOffset(const OMZ_XmlNode& node) const
{
    if (m_pImpl->text.empty() || !node)
        return -1;
    const ptrdiff_t offset = Node(node.Raw()).offset_debug();
    // Elements created or copied in after the load have names outside the parsed buffer, for which
    // pugixml reports -1. The upper bound keeps callers that index the text with the result inside
    // it.
    return offset >= 0 && size_t(offset) < m_pImpl->text.size() ? offset : -1;
}

static bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Searches the original text, not the tree: an attribute added since the load gives -1, and one
// whose value changed still gives its original place. In <a x="1" y="2"/> the element offset is 1;
// looking for y skips x at 3, jumps past its closing quote at 7 and returns 9.
long long OMZ_XmlDocument::GetAttributeOffset(const OMZ_XmlNode& node, const char* name) const
{
    const long long start = GetOffset(node);
    if (start < 0 || !name || !node.IsElement())
        return -1;
    // Walk the start tag of a well-formed document: the element's name,
    // then name="value" pairs up to ">" or "/>".
    const std::string& t = m_pImpl->text;
    size_t i = size_t(start);
    while (i < t.size() && !IsXmlSpace(t[i]) && t[i] != '>' && t[i] != '/')
        ++i;
    const size_t length = std::strlen(name);
    while (i < t.size()) {
        while (i < t.size() && IsXmlSpace(t[i]))
            ++i;
        if (i >= t.size() || t[i] == '>' || t[i] == '/')
            return -1;
        const size_t nameStart = i;
        while (i < t.size() && t[i] != '=' && !IsXmlSpace(t[i]))
            ++i;
        // Comparing lengths first keeps "id" from matching the start of "idx".
        if (i - nameStart == length && t.compare(nameStart, length, name) == 0)
            return (long long)nameStart;
        while (i < t.size() && t[i] != '"' && t[i] != '\'')
            ++i;
        if (i >= t.size())
            return -1;
        // Looks for the same quote character that opened the value, so the other kind of quote,
        // ">" or "/" inside it does not end the scan.
        const size_t close = t.find(t[i], i + 1);
        if (close == std::string::npos)
            return -1;
        i = close + 1;
    }
    return -1;
}

OMZ_XmlElement OMZ_XmlDocument::GetDocumentElement() const
{
    for (pugi::xml_node c : m_pImpl->doc.children())
        if (c != m_pImpl->staging && c.type() == pugi::node_element)
            return OMZ_XmlElement(c.internal_object());
    return OMZ_XmlElement();
}

// Depth-first, document order, without recursion (files may nest deeply).
static void CollectByName(pugi::xml_node top, const char* name, std::vector<OMZ_XmlElement>& found)
{
    pugi::xml_node n = top;
    while (n) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0)
            found.push_back(OMZ_XmlElement(n.internal_object()));
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // With no children left to enter, climbs to the nearest ancestor that has a next sibling,
        // but never above top.
        while (n && n != top && !n.next_sibling())
            n = n.parent();
        // Stopping at top leaves its siblings to the caller's loop; going on to them here would
        // report their elements twice. For <a><b/><c/></a> the visit is a, b, c, then back up to a
        // and out.
        if (!n || n == top)
            break;
        n = n.next_sibling();
    }
}

// Elements still in staging are not found until they are placed in the tree.
std::vector<OMZ_XmlElement> OMZ_XmlDocument::GetElementsByTagName(const char* name) const
{
    std::vector<OMZ_XmlElement> found;
    if (!name)
        return found;
    for (pugi::xml_node c : m_pImpl->doc.children())
        if (c != m_pImpl->staging)
            CollectByName(c, name, found);
    return found;
}
