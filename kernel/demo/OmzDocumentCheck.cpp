/*
 * Finds mistakes in a demo document and words how each was taken, without changing the document or
 * the demo. The loader calls a check for each part as it reads it; these go down from objects to
 * properties to keys, and findings pass through Warn into a shared list with their text offsets.
 * References has to wait until the resources and layers are loaded, and Finish comes last, since
 * it turns offsets into lines and columns and hands the messages over. The free functions hold the
 * rules for what a layer may draw from and apply them to a live demo.
 */
#include "demo/OmzDocumentCheck.h"

#include <algorithm>
#include <cmath>

#include "anim/OmzKeyFrame.h"
#include "anim/OmzModifiable.h"
#include "anim/OmzProp.h"
#include "anim/OmzPropBool.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "demo/OmzDemoEnd.h"
#include "demo/OmzMarkers.h"
#include "demo/OmzMusic.h"
#include "foundation/OmzSniffer.h"
#include "layers/OmzLayer.h"
#include "object3d/OmzResObject3D.h"
#include "resources/OmzResPicture.h"
#include "resources/OmzResource.h"
#include "platform/XmlText.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Properties whose text names the resource or layer an object draws from.
bool NamesASource(OMZ_PROP_ID id)
{
    // Goes by the identifier alone, whatever the owner's class or the property's type; References
    // tests for a string property later.
    return id == PROP_IMAGE_NAME || id == PROP_VIDEO_NAME || id == PROP_MASK_NAME || id == PROP_OBJECT_NAME ||
           id == PROP_TEXTURE_NAME;
}

// Joins quoted names for a message, with last in place of the final comma. The names frame, value,
// ease and the joiner " or " give "frame", "value" or "ease"; a single name gets no joiner.
std::string List(const std::vector<const char*>& names, const char* last)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? last : ", ";
        text += Quoted(names[i]);
    }
    return text;
}

// One row says which kinds of thing a property of one class may name. The class is compared by its
// exact name, so a derived class with another name needs rows of its own. targets is a set of
// OMZ_NAMES_ bits, tested with a bitwise and.
struct NameRule {
    const char* ownerClass;
    OMZ_PROP_ID propId;
    unsigned targets;
    bool needed; // the layer draws nothing without it
};

// A video layer's mask is never drawn but named like a sprite's.
const NameRule kNameRules[] = {
    {"COmzLayerSprite", PROP_IMAGE_NAME, OMZ_NAMES_PICTURE | OMZ_NAMES_LAYER, true},
    {"COmzLayerSprite", PROP_MASK_NAME, OMZ_NAMES_PICTURE | OMZ_NAMES_LAYER, false},
    {"COmzLayerVideo", PROP_IMAGE_NAME, OMZ_NAMES_VIDEO, true},
    {"COmzLayerVideo", PROP_MASK_NAME, OMZ_NAMES_PICTURE | OMZ_NAMES_LAYER, false},
    {"COmzLayerDispersion", PROP_IMAGE_NAME, OMZ_NAMES_PICTURE | OMZ_NAMES_LAYER, true},
    {"COmzLayer3DObject", PROP_OBJECT_NAME, OMZ_NAMES_MESH, true},
    {"COmzLayer3DObject", PROP_TEXTURE_NAME, OMZ_NAMES_PICTURE, true},
};

// Finds the row for a property, or null when its text isn't such a name. Only string properties
// get a row, and OMZ_LayerDrawProblems depends on that when it casts the property without a test.
const NameRule* RuleFor(const COmzModifiable& owner, const COmzPropBase& property)
{
    if (!dynamic_cast<const COmzPropString*>(&property))
        return nullptr;
    const std::string ownerClass = owner.GetClass();
    for (const NameRule& rule : kNameRules)
        if (ownerClass == rule.ownerClass && property.GetPropId() == rule.propId)
            return &rule;
    return nullptr;
}

// Gives the one bit that stands for the resource's kind. The 0 for other resources shares no bit
// with any rule, so they can't be the target of a name.
unsigned ResourceKind(const COmzResource& resource)
{
    if (dynamic_cast<const COmzResImage*>(&resource))
        return OMZ_NAMES_PICTURE;
    if (dynamic_cast<const COmzResVideo*>(&resource))
        return OMZ_NAMES_VIDEO;
    if (dynamic_cast<const COmzResObject3D*>(&resource))
        return OMZ_NAMES_MESH;
    return 0;
}

// The file name of a picture or mesh resource; null for anything else.
const COmzPropString* FileNameOf(const COmzModifiable& object)
{
    if (auto* picture = dynamic_cast<const COmzResPicture*>(&object))
        return picture->GetFilenameProperty();
    if (auto* mesh = dynamic_cast<const COmzResObject3D*>(&object))
        return mesh->GetFilenameProperty();
    return nullptr;
}

} // namespace

// Gives 0 for a property without a rule, which OMZ_NameTarget answers with null.
unsigned OMZ_NameTargets(const COmzModifiable& owner, const COmzPropBase& property)
{
    const NameRule* rule = RuleFor(owner, property);
    return rule ? rule->targets : 0;
}

// Matches whole combinations, not single bits, so a new combination in kNameRules needs its own
// case here or it gets the general wording.
const char* OMZ_NameKinds(unsigned targets)
{
    switch (targets) {
    case OMZ_NAMES_PICTURE | OMZ_NAMES_LAYER:
        return "picture or layer";
    case OMZ_NAMES_PICTURE:
        return "picture";
    case OMZ_NAMES_VIDEO:
        return "video";
    case OMZ_NAMES_MESH:
        return "3D mesh";
    default:
        return "resource or layer";
    }
}

// Looks among the resources first, then among the layers if the rule allows them. A resource of
// the wrong kind doesn't end the search: when a sprite's image name belongs to both a video and a
// layer, the video is passed over and the layer is returned.
const COmzModifiable* OMZ_NameTarget(const COmzDemo& demo, unsigned targets, const std::string& name)
{
    if (name.empty() || !targets)
        return nullptr;
    if (const COmzResource* resource = demo.GetResourceByName(name))
        if (ResourceKind(*resource) & targets)
            return resource;
    if (targets & OMZ_NAMES_LAYER)
        return demo.GetLayerByName(name);
    return nullptr;
}

// Lists why layers draw nothing, judged from the demo as it is now and not from a document. With
// namesOfNothing false, a name that belongs to nothing at all is left out, while one that belongs
// to something of the wrong kind is still listed. References reports names of the first sort at
// load time.
std::vector<std::string> OMZ_LayerDrawProblems(const COmzDemo& demo, bool namesOfNothing)
{
    std::vector<std::string> problems;
    for (const COmzLayer* layer : demo.GetLayers()) {
        const std::string who = "layer " + Quoted(layer->GetName()) + ": ";
        for (const COmzPropBase* property : layer->GetProperties()) {
            const NameRule* rule = RuleFor(*layer, *property);
            if (!rule)
                continue;
            const std::string name = static_cast<const COmzPropString*>(property)->GetValue();
            const std::string what = Quoted(property->GetPropIdString());
            const char* kinds = OMZ_NameKinds(rule->targets);
            if (name.empty()) {
                // An optional name, such as a mask, may stay empty without a message.
                if (rule->needed)
                    problems.push_back(who + what + " is empty: nothing is drawn until it names a " + kinds);
                continue;
            }
            const COmzModifiable* target = OMZ_NameTarget(demo, rule->targets, name);
            if (!target) {
                if (namesOfNothing || demo.GetResourceByName(name) || demo.GetLayerByName(name))
                    problems.push_back(who + what + " is " + Quoted(name) + ", but no " + kinds +
                                       " has that name: nothing is drawn from it");
                continue;
            }
            // Null when the target is a layer or a video, so only pictures and meshes are tested
            // for an empty file name. The test is also limited to needed names: a mask whose
            // picture has no file isn't listed.
            const COmzPropString* file = FileNameOf(*target);
            if (rule->needed && file && file->GetValue().empty())
                problems.push_back(who + what + " is " + Quoted(name) + ", which names no file: nothing is drawn " +
                                   "until it does");
        }
    }
    return problems;
}

OMZ_DocumentCheck::OMZ_DocumentCheck(const OMZ_XmlDocument& doc, const std::string& name,
                                     std::vector<std::string>& warnings)
    : m_doc(doc), m_name(name), m_warnings(warnings), m_notListed(0)
{
}

// The attribute's name, or the "<" that opens the element.
long long OMZ_DocumentCheck::At(const OMZ_XmlNode& element, const char* attribute) const
{
    // A negative offset means the attribute wasn't found, and the element's own place is used
    // instead.
    const long long offset = attribute ? m_doc.GetAttributeOffset(element, attribute) : -1;
    if (offset >= 0)
        return offset;
    // The offset is that of the element's name, one past the "<": a name at 120 gives 119. Zero
    // and negative values pass unchanged, and Finish takes a negative one as an unknown place.
    const long long name = m_doc.GetOffset(element);
    return name > 0 ? name - 1 : name;
}

// Stores a finding under its offset; nothing is shown until Finish. The limit counts findings in
// the order the checks make them, not in document order, so the ones dropped are the latest found
// and not always the lowest in the text.
void OMZ_DocumentCheck::Warn(const OMZ_XmlNode& element, const char* attribute, const std::string& text)
{
    // A file of thousands of mistakes is more likely not a demo at all: the
    // first ones say enough, and the list stays cheap to make and to show.
    if (m_found.size() >= kMaxWarnings) {
        ++m_notListed;
        return;
    }
    m_found.emplace_back(At(element, attribute), text);
}

void OMZ_DocumentCheck::Finish()
{
    // The pass below only moves forward, so it needs rising offsets. The checks don't deliver them
    // that way: References adds its findings after all sections are done. A stable sort keeps
    // findings at the same offset in the order they were made.
    std::stable_sort(m_found.begin(), m_found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Lines and columns in one pass over the text, in offset order.
    const std::string& text = m_doc.GetText();
    size_t at = 0;
    long long line = 1, column = 1;
    for (const auto& found : m_found) {
        // Unknown places stop at 0 and sort first, so they don't move the position. The upper
        // bound keeps the loop within the text.
        const size_t stop = found.first < 0 ? 0 : std::min(size_t(found.first), text.size());
        for (; at < stop; ++at) {
            if (text[at] == '\n') {
                ++line;
                column = 1;
            }
            else {
                ++column;
            }
        }
        const long long shownLine = found.first < 0 ? 1 : line, shownColumn = found.first < 0 ? 1 : column;
        const std::string warning =
            m_name + ":" + std::to_string(shownLine) + ":" + std::to_string(shownColumn) + ": " + found.second;
        OMZ_Sniffer::Message(warning.c_str());
        m_warnings.push_back(warning);
    }
    // This message has no line or column, because only the number of dropped findings was kept.
    if (m_notListed > 0) {
        const std::string more = m_name + ": " + std::to_string(m_notListed) + " more mistakes not listed";
        OMZ_Sniffer::Message(more.c_str());
        m_warnings.push_back(more);
    }
    // Emptied so that a second call doesn't repeat the same messages.
    m_found.clear();
    m_notListed = 0;
}

// Reads the attribute again into a local that is thrown away, with the same function the loader
// uses, so both agree on what a valid grid is. A missing attribute is no mistake.
void OMZ_DocumentCheck::RowsPerBeat(const OMZ_XmlNode& root)
{
    std::string text;
    int rows = 1;
    if (!root.GetAttribute("rowsPerBeat", text) || OMZ_ReadRowsPerBeat(text, rows))
        return;
    Warn(root, "rowsPerBeat",
         Quoted(text) + " is not a key grid (attribute \"rowsPerBeat\" of \"OmzDemo\"): read as 1 row a beat; give 1, "
                        "2, 3, 4, 6, 8, 12, 16, 24 or 32");
}

// Repeats the loader's call to OMZ_ReadDemoEnd and words its answer. A missing attribute and an
// exact frame give no message; ticks is shown only for a snapped frame, since the two refused
// cases don't set it.
void OMZ_DocumentCheck::End(const OMZ_XmlNode& root)
{
    std::string text;
    if (!root.GetAttribute("end", text))
        return;
    int64_t ticks = 0;
    const std::string where = " (attribute \"end\" of \"OmzDemo\"): ";
    switch (OMZ_ReadDemoEnd(text, ticks)) {
    case OMZ_DemoEndRead::Exact:
        break;
    case OMZ_DemoEndRead::Snapped:
        Warn(root, "end",
             Quoted(text) + " lies between 96ths of a beat" + where + "read as " + OMZ_KeyFrameText(ticks) +
                 ", the nearest");
        break;
    case OMZ_DemoEndRead::NotAFrame:
        Warn(root, "end", Quoted(text) + " is not a number" + where + "the demo ends with its music; give a beat");
        break;
    case OMZ_DemoEndRead::NotAfterZero:
        Warn(root, "end",
             Quoted(text) + " is not after beat 0" + where + "the demo ends with its music; give a later beat");
        break;
    }
}

void OMZ_DocumentCheck::UnknownSection(const OMZ_XmlNode& element)
{
    Warn(element, nullptr,
         "unknown element " + Quoted(element.GetName()) +
             " under \"OmzDemo\": skipped; expected \"music\", \"Resources\", \"Layers\" or \"Markers\"");
}

void OMZ_DocumentCheck::Markers(const OMZ_XmlNode& section)
{
    for (const OMZ_XmlNode& marker : section.GetChildElements()) {
        if (marker.GetName() != "Marker") {
            Warn(marker, nullptr,
                 "unknown element " + Quoted(marker.GetName()) + " under \"Markers\": skipped; expected \"Marker\"");
            continue;
        }
        const std::string what = "marker " + Quoted(marker.GetAttribute("name"));
        Attributes(marker, {"beat", "name"}, what, true);
        float beat = 0.0f;
        // The call only tells whether there is a usable beat. Whether the attribute is there at
        // all then decides between the two messages, and also whether the finding points at the
        // element or at the attribute.
        if (OMZ_MarkerBeat(marker, beat))
            continue;
        std::string text;
        if (!marker.GetAttribute("beat", text))
            Warn(marker, nullptr, what + " without \"beat\": skipped; give the beat it marks");
        else
            Warn(marker, "beat",
                 Quoted(text) + " is not a beat (attribute \"beat\" of " + what + "): marker skipped; give a number");
    }
}

void OMZ_DocumentCheck::UnknownClass(const OMZ_XmlNode& element, const std::string& section, bool otherKind)
{
    const std::string name = element.GetName();
    if (otherKind) {
        const bool layer = section == "Resources";
        Warn(element, nullptr,
             std::string(layer ? "layer" : "resource") + " class " + Quoted(name) + " under " + Quoted(section) +
                 ": element skipped; it belongs under " + (layer ? "\"Layers\"" : "\"Resources\""));
        return;
    }
    Warn(element, nullptr, "unknown class " + Quoted(name) + ": element skipped");
}

// Checks the elements of an object that is already loaded, because the messages and m_names work
// with its live properties.
void OMZ_DocumentCheck::Object(const OMZ_XmlNode& element, const COmzModifiable& object, const std::string& what)
{
    // The reader's own rule: the number after the name's first four
    // characters picks the first property with that identifier.
    for (const OMZ_XmlNode& child : element.GetChildElements()) {
        if (object.ReadsOwnElement(child)) continue; // the class's own elements (an effect's parameters)
        const std::string name = child.GetName();
        // "Prop12" gives 12, and so would "Item12", as the first four characters aren't compared.
        // The length test matters for names under four characters, where a pointer four places on
        // would lie past the end of the string.
        const int32_t id = OMZ_XmlAtoi(name.size() > 4 ? name.c_str() + 4 : "");
        const COmzPropBase* property = nullptr;
        for (const COmzPropBase* p : object.GetProperties()) {
            if (p->GetPropId() == id) {
                property = p;
                break;
            }
        }
        if (!property) {
            Warn(child, nullptr, "unknown property element " + Quoted(name) + " (in " + what + "): ignored");
            continue;
        }
        Property(child, *property, name + " " + Quoted(property->GetPropIdString()) + " of " + what);
        // Remembered for References, which can't judge the name before everything is loaded.
        // Without "defaultValue" there would be no attribute for its message to point at. If two
        // elements set the same property, the later one replaces the earlier.
        if (NamesASource(property->GetPropId()) && child.HasAttribute("defaultValue"))
            m_names[property] = NameSource{what, child};
    }
}

// Picks the checks by the property's C++ type. Numbers, switches and the rest differ in the
// attributes they know and in how "defaultValue" is tested; in the last group any text will do as
// a value. Only the first two groups may hold a "track".
void OMZ_DocumentCheck::Property(const OMZ_XmlNode& element, const COmzPropBase& property, const std::string& what)
{
    const bool isFloat = dynamic_cast<const COmzProp<float>*>(&property) != nullptr;
    const bool isInt = dynamic_cast<const COmzProp<int>*>(&property) != nullptr;
    const bool isBool = dynamic_cast<const COmzPropBool*>(&property) != nullptr;
    if (isFloat || isInt) {
        Attributes(element, {"bAnimable", "bInterpolate", "defaultValue"}, what);
        Flag(element, "bAnimable", what);
        Flag(element, "bInterpolate", what);
        Number(element, "defaultValue", what);
    }
    else if (isBool) {
        Attributes(element, {"defaultValue", "bAnimable"}, what);
        Flag(element, "defaultValue", what);
        Flag(element, "bAnimable", what);
    }
    else {
        Attributes(element, {"bAnimable", "defaultValue"}, what);
        Flag(element, "bAnimable", what);
    }
    // Comes on top of the number test above: "abc" is reported by Number alone, "-5" by Tempo
    // alone.
    if (property.GetPropId() == PROP_MUSIC_BPM)
        Tempo(element, "defaultValue", what);
    if (property.GetPropId() == PROP_MUSIC_OFFSET)
        MusicOffset(element, what);

    for (const OMZ_XmlNode& child : element.GetChildElements()) {
        const std::string name = child.GetName();
        if (name == "track" && (isFloat || isInt || isBool)) {
            Keys(child, property, what);
            continue;
        }
        Warn(child, nullptr,
             "unknown element " + Quoted(name) + " (in " + what + "): ignored" +
                 (isFloat || isInt || isBool ? "; keys go in \"track\"" : ""));
    }
}

void OMZ_DocumentCheck::Keys(const OMZ_XmlNode& track, const COmzPropBase& property, const std::string& what)
{
    const bool isBool = dynamic_cast<const COmzPropBool*>(&property) != nullptr;
    // Float keys may have an ease of their own (anim/OmzKey.h).
    const bool takesEase = dynamic_cast<const COmzProp<float>*>(&property) != nullptr;
    const std::string keyWhat = "a key of " + what;
    // Every element under "track" is read as a key, whatever its name.
    for (const OMZ_XmlNode& key : track.GetChildElements()) {
        // The two lists end in different joiners: "ease" is optional, so its list reads as a
        // choice, while a plain key needs both attributes named.
        if (takesEase)
            Attributes(key, {"frame", "value", "ease"}, keyWhat, false);
        else
            Attributes(key, {"frame", "value"}, keyWhat, true);
        std::string ease;
        OMZ_KeyEase read;
        // A wrong ease doesn't drop the key, so the checks of its frame and value still follow. On
        // a key that takes no ease, the attribute was already reported as unknown above.
        if (takesEase && key.GetAttribute("ease", ease) && !OMZ_ReadKeyEase(ease, read))
            Warn(key, "ease",
                 Quoted(ease) + " is no ease (attribute \"ease\" of " + keyWhat +
                     "): the property's own interpolation is used; give \"step\", \"linear\", \"smooth\" or "
                     "\"ramp\"");
        for (const char* needed : {"frame", "value"}) {
            if (!key.HasAttribute(needed)) {
                Warn(key, nullptr, "key without " + Quoted(needed) + " (in " + what + "): skipped");
                // One message for each key is enough, even when both attributes are missing.
                break;
            }
        }
        // The break above leaves only the inner loop, so the test is made again here to skip the
        // key. Frame relies on it, as it reads "frame" without asking whether it is there.
        if (!key.HasAttribute("frame") || !key.HasAttribute("value"))
            continue;
        Frame(key, keyWhat);
        if (isBool)
            Flag(key, "value", keyWhat);
        else
            Number(key, "value", keyWhat);
        if (property.GetPropId() == PROP_MUSIC_BPM)
            Tempo(key, "value", keyWhat);
    }
}

// Reports the attributes that aren't in known; missing ones are left to the callers. The flag all
// only chooses the joining word in the message: " and " when true, " or " when false.
void OMZ_DocumentCheck::Attributes(const OMZ_XmlNode& element, const std::vector<const char*>& known,
                                   const std::string& what, bool all)
{
    for (const std::string& name : element.GetAttributeNames()) {
        if (std::find(known.begin(), known.end(), name) != known.end())
            continue;
        Warn(element, name.c_str(),
             "unknown attribute " + Quoted(name) + " (on " + what + "): ignored; expected " +
                 List(known, all ? " and " : " or "));
    }
}

// Compares the exact text, so "true" and "01" are both reported. A missing attribute passes
// without a message.
void OMZ_DocumentCheck::Flag(const OMZ_XmlNode& element, const char* attribute, const std::string& what)
{
    std::string text;
    if (!element.GetAttribute(attribute, text) || text == "0" || text == "1")
        return;
    Warn(element, attribute,
         Quoted(text) + " is neither 1 nor 0 (attribute " + Quoted(attribute) + " of " + what + "): read as 0");
}

// A missing attribute passes. For a bad one the message shows the value that the XML number
// functions make of the text, so the user sees what it turned into.
void OMZ_DocumentCheck::Number(const OMZ_XmlNode& element, const char* attribute, const std::string& what)
{
    std::string text;
    if (!element.GetAttribute(attribute, text) || OMZ_XmlIsNumber(text.c_str()))
        return;
    Warn(element, attribute,
         Quoted(text) + " is not a number (attribute " + Quoted(attribute) + " of " + what +
             "): read as " + OMZ_XmlFormatFloat(OMZ_XmlToFloat(OMZ_XmlAtof(text.c_str()))));
}

// Unlike an end, a frame at or before beat 0 is accepted here without a message. Text that isn't a
// number still has a frame to show, because a key, unlike an end, isn't given up for it.
void OMZ_DocumentCheck::Frame(const OMZ_XmlNode& key, const std::string& what)
{
    const std::string text = key.GetAttribute("frame");
    int64_t ticks = 0;
    const OMZ_KeyFrameRead read = OMZ_ReadKeyFrame(text.c_str(), ticks);
    const std::string where = " (attribute \"frame\" of " + what + "): ";
    if (read == OMZ_KeyFrameRead::NotAFrame)
        Warn(key, "frame", Quoted(text) + " is not a number" + where + "read as " + OMZ_KeyFrameText(ticks));
    else if (read == OMZ_KeyFrameRead::Snapped)
        Warn(key, "frame",
             Quoted(text) + " lies between 96ths of a beat" + where + "read as " + OMZ_KeyFrameText(ticks) +
                 ", the nearest");
}

void OMZ_DocumentCheck::Tempo(const OMZ_XmlNode& element, const char* attribute, const std::string& what)
{
    std::string text;
    // Text that isn't a number is left to Number, so one mistake doesn't give two messages.
    if (!element.GetAttribute(attribute, text) || !OMZ_XmlIsNumber(text.c_str()))
        return;
    const float bpm = OMZ_XmlToFloat(OMZ_XmlAtof(text.c_str()));
    if (COmzMusic::IsUsableBpm(bpm))
        return;
    const std::string where = " (attribute " + Quoted(attribute) + " of " + what + "): ";
    // Written as a negation so that a value that is not a number would land here too, since
    // comparing it with 0 is false. The other branch is for tempos above 0 but outside the usable
    // range: "0" is reported here, a positive one there.
    if (!(bpm > 0.0f))
        Warn(element, attribute,
             "tempo " + Quoted(text) + " is not above 0" + where +
                 "played at " + OMZ_XmlFormatFloat(COmzMusic::kDefaultBpm) + "; give the music's beats per minute");
    else
        Warn(element, attribute,
             "tempo " + Quoted(text) + " is outside " + COmzMusic::BpmRangeText() + where + "played at " +
                 OMZ_XmlFormatFloat(COmzMusic::kDefaultBpm) + "; give the music's beats per minute");
}

// Accepts 0 and any finite time above it. "-0.5" is reported here; text that isn't a number is
// left to Number, which Property has already called.
void OMZ_DocumentCheck::MusicOffset(const OMZ_XmlNode& element, const std::string& what)
{
    std::string text;
    if (!element.GetAttribute("defaultValue", text) || !OMZ_XmlIsNumber(text.c_str()))
        return;
    const float offset = OMZ_XmlToFloat(OMZ_XmlAtof(text.c_str()));
    if (std::isfinite(offset) && offset >= 0.0f)
        return;
    Warn(element, "defaultValue",
         "music offset " + Quoted(text) + " is not a time in the file (attribute \"defaultValue\" of " + what +
             "): read as 0; give where the first beat lies, in seconds from the file's start");
}

// Looks up the names remembered by Object. It asks only whether a resource or layer of that name
// exists, not whether its kind fits; OMZ_LayerDrawProblems tests the kind. The keys of m_names
// point at properties of live objects, so this must run while those objects still exist.
void OMZ_DocumentCheck::References(const COmzDemo& demo)
{
    for (const auto& entry : m_names) {
        const auto* text = dynamic_cast<const COmzPropString*>(entry.first);
        if (!text)
            continue;
        // Taken from the loaded property and not from the attribute, so the name judged is the one
        // the object really holds. An empty name refers to nothing and isn't reported.
        const std::string name = text->GetValue();
        if (name.empty() || demo.GetResourceByName(name) || demo.GetLayerByName(name))
            continue;
        const OMZ_XmlNode& element = entry.second.element;
        Warn(element, "defaultValue",
             "no resource or layer is named " + Quoted(name) + " (attribute \"defaultValue\" of " + element.GetName() +
                 " " + Quoted(entry.first->GetPropIdString()) + " of " + entry.second.what +
                 "): nothing is drawn from it");
    }
}
