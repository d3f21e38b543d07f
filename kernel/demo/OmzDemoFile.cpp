// Saving and loading a demo as an XML document: the root "OmzDemo" (version
// "1", "rowsPerBeat" when the key grid is not 1, "end" when the demo ends
// before its music) holds "music", "Resources",
// "Layers" and, when there are any, "Markers" and "SyncTracks"; each object is an element
// named by its class holding one "Prop<id>" element per property.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "anim/OmzKeyFrame.h"
#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "demo/OmzDemoEnd.h"
#include "demo/OmzDocumentCheck.h"
#include "demo/OmzMarkers.h"
#include "demo/OmzMusic.h"
#include "demo/OmzSyncTrack.h"
#include "layers/OmzLayer.h"
#include "platform/XmlDocument.h"
#include "platform/XmlText.h"
#include "resources/OmzResource.h"

// The section a class of any kind belongs under; "" for no class.
static std::string SectionOfClass(const std::string& className)
{
    if (OMZ_ClassRegistry::FindClass(className, OMZ_ClassKind::Layer))
        return "Layers";
    if (OMZ_ClassRegistry::FindClass(className, OMZ_ClassKind::Resource))
        return "Resources";
    if (OMZ_ClassRegistry::FindClass(className, OMZ_ClassKind::SyncTrack))
        return "SyncTracks";
    return std::string();
}

// Writes back, in the order they were read, the unknown root elements that followed the given
// section. The empty section stands for those before the first known one, because LoadDocument
// starts with lastSection empty. Save calls this right after appending a section, so an element
// found between "music" and "Resources" returns to that place.
void COmzDemo::WriteKeptAfter(OMZ_XmlDocument& doc, OMZ_XmlElement& root, const std::string& section) const
{
    for (const KeptElement& kept : m_Kept)
        if (kept.place == KeptElement::Place::Root && kept.afterSection == section)
            root.AppendChild(doc.CreateElementFromXml(kept.xml));
}

// Writes one list with the kept elements of the same place among its objects. Each goes just
// before the object it points to: a section holding X, A, Y, B with X and Y unknown comes out in
// that order again. The before pointers are compared, not followed, so their objects may be gone
// by the time of saving.
template <class List>
void COmzDemo::WriteList(OMZ_XmlDocument& doc, OMZ_XmlElement& list, const List& objects,
                         KeptElement::Place place) const
{
    for (const COmzModifiable* object : objects) {
        for (const KeptElement& kept : m_Kept)
            if (kept.place == place && kept.before == object)
                list.AppendChild(doc.CreateElementFromXml(kept.xml));
        OMZ_XmlElement e = doc.CreateElement(object->GetClass().c_str());
        object->Save(doc, e);
        list.AppendChild(e);
    }
    // At the end: those that stood last, and any whose object is gone.
    for (const KeptElement& kept : m_Kept)
        if (kept.place == place && std::find(objects.begin(), objects.end(), kept.before) == objects.end())
            list.AppendChild(doc.CreateElementFromXml(kept.xml));
}

// Builds the whole tree first and assigns text only once the root is attached, so a false return
// leaves the caller's text as it was. The order of the sections is fixed here, whatever order the
// loaded file had.
bool COmzDemo::Save(std::string& text)
{
    OMZ_XmlDocument doc;
    OMZ_XmlElement root = doc.CreateElement("OmzDemo");
    if (!root)
        return false;
    root.SetAttribute("version", "1");
    // Left out at 1 because LoadDocument starts from 1 when the attribute is absent.
    if (m_iRowsPerBeat != 1)
        root.SetAttributeInt("rowsPerBeat", m_iRowsPerBeat);
    // Written as key frame text, not as a tick count, because OMZ_ReadDemoEnd reads it back as a
    // frame.
    if (HasEnd())
        root.SetAttribute("end", OMZ_KeyFrameText(m_iEndTicks));
    WriteKeptAfter(doc, root, "");

    OMZ_XmlElement music = doc.CreateElement("music");
    m_pMusic->Save(doc, music);
    root.AppendChild(music);
    WriteKeptAfter(doc, root, "music");

    OMZ_XmlElement resources = doc.CreateElement("Resources");
    WriteList(doc, resources, m_Resources, KeptElement::Place::Resources);
    root.AppendChild(resources);
    WriteKeptAfter(doc, root, "Resources");

    OMZ_XmlElement layers = doc.CreateElement("Layers");
    WriteList(doc, layers, m_Layers, KeptElement::Place::Layers);
    root.AppendChild(layers);
    WriteKeptAfter(doc, root, "Layers");
    OMZ_SaveMarkers(doc, root, m_Markers);
    WriteKeptAfter(doc, root, "Markers");
    // Documents without sync tracks stay as they were.
    const bool keptTracks = std::any_of(m_Kept.begin(), m_Kept.end(), [](const KeptElement& kept) {
        return kept.place == KeptElement::Place::SyncTracks;
    });
    // A section whose tracks are all of unknown classes has an empty list but still must be
    // written, or the kept elements would be lost on saving.
    if (!m_SyncTracks.empty() || keptTracks) {
        OMZ_XmlElement tracks = doc.CreateElement("SyncTracks");
        WriteList(doc, tracks, m_SyncTracks, KeptElement::Place::SyncTracks);
        root.AppendChild(tracks);
        WriteKeptAfter(doc, root, "SyncTracks");
    }

    if (!doc.AppendChild(root))
        return false;
    text = doc.GetIndentedXml();
    return true;
}

bool COmzDemo::Load(const std::string& path)
{
    // Binary mode hands the parser the file's own bytes, with no line end translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::printf("%s: cannot open the demo file\n", path.c_str());
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    // An empty file sets the fail bit of contents, not the bad bit of file, so it passes here and
    // goes to the parser as an empty text.
    if (file.bad()) {
        std::printf("%s: cannot read the demo file\n", path.c_str());
        return false;
    }
    return LoadFromText(contents.str(), path);
}

// The name only heads the messages; nothing is opened by it.
bool COmzDemo::LoadFromText(const std::string& text, const std::string& name, bool keepMusicPlaying)
{
    OMZ_XmlDocument doc;
    if (!doc.LoadXml(text)) {
        std::printf("%s: not a well-formed XML document: %s\n", name.c_str(), doc.GetLoadError().c_str());
        return false;
    }
    return LoadDocument(doc, name, keepMusicPlaying);
}

// Whatever can make this return false is tested before ReleaseLists, so a refused document leaves
// the current demo and its warnings alone. From there on the result is true, and mistakes in the
// content become warnings instead.
bool COmzDemo::LoadDocument(OMZ_XmlDocument& doc, const std::string& name, bool keepMusicPlaying)
{
    const std::vector<OMZ_XmlElement> roots = doc.GetElementsByTagName("OmzDemo");
    if (roots.empty()) {
        std::printf("%s: no \"OmzDemo\" element\n", name.c_str());
        return false;
    }
    const OMZ_XmlElement root = roots.front();
    const long version = OMZ_XmlAtoi(root.GetAttribute("version").c_str());
    // Any version above 0 is accepted, so "2" is read by the same rules as "1".
    if (version <= 0) {
        std::printf("%s: unsupported demo version \"%s\"\n", name.c_str(), root.GetAttribute("version").c_str());
        return false;
    }

    // The check only looks at what the reader below does; it changes nothing.
    std::vector<std::string> warnings;
    OMZ_DocumentCheck check(doc, name, warnings);
    ReleaseLists();
    m_Markers.clear();
    m_iRowsPerBeat = 1;
    OMZ_ReadRowsPerBeat(root.GetAttribute("rowsPerBeat"), m_iRowsPerBeat);
    // Set on the property class, not on one object, and before any section is loaded.
    COmzPropBase::SetRowsPerBeat(m_iRowsPerBeat);
    check.RowsPerBeat(root);
    // Cleared first, so a missing or refused "end" can't leave the previous demo's end in force.
    m_iEndTicks = 0;
    std::string endText;
    if (root.GetAttribute("end", endText)) {
        int64_t ticks = 0;
        const OMZ_DemoEndRead read = OMZ_ReadDemoEnd(endText, ticks);
        if (read == OMZ_DemoEndRead::Exact || read == OMZ_DemoEndRead::Snapped)
            SetEndTicks(ticks);
    }
    check.End(root);
    // Names the latest known section. Unknown sections don't change it, so several in a row share
    // one anchor and WriteKeptAfter returns them together in their order.
    std::string lastSection;
    for (const OMZ_XmlNode& section : root.GetChildElements()) {
        const std::string sectionName = section.GetName();
        if (sectionName == "music") {
            // With keepMusicPlaying the same music object is reloaded without stopping or starting
            // its sound. Its keys are deleted first over the whole int range, to make room for
            // those of the document. Otherwise the music is stopped if open, loaded, and then
            // started up again with the new settings.
            if (keepMusicPlaying) {
                m_pMusic->DeleteKeys(INT_MIN, INT_MAX);
                m_pMusic->Load(section);
            } else {
                if (m_pMusic->IsOpen())
                    m_pMusic->BassStop();
                m_pMusic->Load(section);
                m_pMusic->BassInit();
            }
            check.Object(section, *m_pMusic, "the music");
        } else if (sectionName == "Resources" || sectionName == "Layers" || sectionName == "SyncTracks") {
            const OMZ_ClassKind kind = sectionName == "Layers"      ? OMZ_ClassKind::Layer
                                       : sectionName == "Resources" ? OMZ_ClassKind::Resource
                                                                    : OMZ_ClassKind::SyncTrack;
            const KeptElement::Place place = kind == OMZ_ClassKind::Layer      ? KeptElement::Place::Layers
                                             : kind == OMZ_ClassKind::Resource ? KeptElement::Place::Resources
                                                                               : KeptElement::Place::SyncTracks;
            // Unknown classes stand before the next object read (null: last).
            const size_t firstKept = m_Kept.size();
            for (const OMZ_XmlNode& child : section.GetChildElements()) {
                OMZ_ClassEntry* entry = OMZ_ClassRegistry::FindClass(child.GetName(), kind);
                if (!entry) {
                    check.UnknownClass(child, sectionName, SectionOfClass(child.GetName()));
                    // Kept as text because the nodes belong to a document that the caller may drop
                    // after loading, while the text is needed again at the next save.
                    m_Kept.push_back(KeptElement{place, std::string(), nullptr, child.GetOuterXml()});
                    continue;
                }
                COmzModifiable* object = entry->create(this);
                // Takes the reference held by the list the object is about to join.
                object->AddRef();
                if (kind == OMZ_ClassKind::Layer)
                    m_Layers.push_back(static_cast<COmzLayer*>(object));
                else if (kind == OMZ_ClassKind::Resource)
                    m_Resources.push_back(static_cast<COmzResource*>(object));
                else
                    m_SyncTracks.push_back(static_cast<COmzSyncTrack*>(object));
                // Gives this object to the unknown elements of this section that still have no
                // successor. With X, A, Y and only A known, X gets A, while Y stays null and
                // WriteList puts it last. Starting at firstKept leaves alone the null ones of
                // earlier sections.
                for (size_t i = firstKept; i < m_Kept.size(); ++i)
                    if (!m_Kept[i].before)
                        m_Kept[i].before = object;
                // Has to come before the check, whose message shows the name the object has just
                // loaded.
                object->Load(child);
                const std::string kindText = kind == OMZ_ClassKind::SyncTrack ? "sync track" : child.GetName();
                check.Object(child, *object, kindText + " \"" + object->GetName() + "\"");
            }
        } else if (sectionName == "Markers") {
            for (const OMZ_Marker& marker : OMZ_LoadMarkers(section))
                OMZ_InsertMarker(m_Markers, marker.beat, marker.name);
            check.Markers(section);
        } else {
            check.UnknownSection(section);
            m_Kept.push_back(KeptElement{KeptElement::Place::Root, lastSection, nullptr, section.GetOuterXml()});
            continue;
        }
        lastSection = sectionName;
    }
    // Waits until every section is read, because a layer may name a resource that stands further
    // down in the document. Finish must follow, since it writes the collected findings into
    // warnings.
    check.References(*this);
    check.Finish();
    m_LoadWarnings.swap(warnings);
    return true;
}
