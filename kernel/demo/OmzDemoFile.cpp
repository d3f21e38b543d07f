// Saving and loading a demo as an XML document: the root "OmzDemo" (version
// "1") holds "music", "Resources", "Layers" and, when there are any,
// "Markers"; each object is an element named by its class holding one
// "Prop<id>" element per property.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "demo/OmzDocumentCheck.h"
#include "demo/OmzMarkers.h"
#include "demo/OmzMusic.h"
#include "layers/OmzLayer.h"
#include "platform/XmlDocument.h"
#include "platform/XmlText.h"
#include "resources/OmzResource.h"

bool COmzDemo::Save(std::string& text)
{
    OMZ_XmlDocument doc;
    OMZ_XmlElement root = doc.CreateElement("OmzDemo");
    if (!root)
        return false;
    root.SetAttribute("version", "1");

    OMZ_XmlElement music = doc.CreateElement("music");
    m_pMusic->Save(doc, music);
    root.AppendChild(music);

    OMZ_XmlElement resources = doc.CreateElement("Resources");
    for (const COmzResource* resource : m_Resources) {
        OMZ_XmlElement e = doc.CreateElement(resource->GetClass().c_str());
        resource->Save(doc, e);
        resources.AppendChild(e);
    }
    root.AppendChild(resources);

    OMZ_XmlElement layers = doc.CreateElement("Layers");
    for (const COmzLayer* layer : m_Layers) {
        OMZ_XmlElement e = doc.CreateElement(layer->GetClass().c_str());
        layer->Save(doc, e);
        layers.AppendChild(e);
    }
    root.AppendChild(layers);
    OMZ_SaveMarkers(doc, root, m_Markers);

    if (!doc.AppendChild(root))
        return false;
    text = doc.GetXml();
    return true;
}

bool COmzDemo::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::printf("%s: cannot open the demo file\n", path.c_str());
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) {
        std::printf("%s: cannot read the demo file\n", path.c_str());
        return false;
    }
    return LoadFromText(contents.str(), path);
}

bool COmzDemo::LoadFromText(const std::string& text, const std::string& name)
{
    OMZ_XmlDocument doc;
    if (!doc.LoadXml(text)) {
        std::printf("%s: not a well-formed XML document: %s\n", name.c_str(), doc.GetLoadError().c_str());
        return false;
    }
    return LoadDocument(doc, name);
}

bool COmzDemo::LoadDocument(OMZ_XmlDocument& doc, const std::string& name)
{
    const std::vector<OMZ_XmlElement> roots = doc.GetElementsByTagName("OmzDemo");
    if (roots.empty()) {
        std::printf("%s: no \"OmzDemo\" element\n", name.c_str());
        return false;
    }
    const OMZ_XmlElement root = roots.front();
    const long version = OMZ_XmlAtoi(root.GetAttribute("version").c_str());
    if (version <= 0) {
        std::printf("%s: unsupported demo version \"%s\"\n", name.c_str(), root.GetAttribute("version").c_str());
        return false;
    }

    // The check only looks at what the reader below does; it changes nothing.
    std::vector<std::string> warnings;
    OMZ_DocumentCheck check(doc, name, warnings);
    ReleaseLists();
    m_Markers.clear();
    for (const OMZ_XmlNode& section : root.GetChildElements()) {
        const std::string sectionName = section.GetName();
        if (sectionName == "music") {
            if (m_pMusic->IsOpen())
                m_pMusic->BassStop();
            m_pMusic->Load(section);
            m_pMusic->BassInit();
            check.Object(section, *m_pMusic, "the music");
        } else if (sectionName == "Resources" || sectionName == "Layers") {
            const OMZ_ClassKind kind = sectionName == "Layers" ? OMZ_ClassKind::Layer : OMZ_ClassKind::Resource;
            const OMZ_ClassKind other = sectionName == "Layers" ? OMZ_ClassKind::Resource : OMZ_ClassKind::Layer;
            for (const OMZ_XmlNode& child : section.GetChildElements()) {
                OMZ_ClassEntry* entry = OMZ_ClassRegistry::FindClass(child.GetName(), kind);
                if (!entry) {
                    check.UnknownClass(child, sectionName, OMZ_ClassRegistry::FindClass(child.GetName(), other));
                    continue;
                }
                COmzModifiable* object = entry->create(this);
                object->AddRef();
                if (kind == OMZ_ClassKind::Layer)
                    m_Layers.push_back(static_cast<COmzLayer*>(object));
                else
                    m_Resources.push_back(static_cast<COmzResource*>(object));
                object->Load(child);
                check.Object(child, *object, child.GetName() + " \"" + object->GetName() + "\"");
            }
        } else if (sectionName == "Markers") {
            for (const OMZ_Marker& marker : OMZ_LoadMarkers(section))
                OMZ_InsertMarker(m_Markers, marker.beat, marker.name);
            check.Markers(section);
        } else {
            check.UnknownSection(section);
        }
    }
    check.References(*this);
    check.Finish();
    m_LoadWarnings.swap(warnings);
    return true;
}
