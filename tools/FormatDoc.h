#pragma once
// Builds docs/format.md from its hand-written template (docs/format.md.in)
// and the kernel's own class registry and property lists, so the document's
// tables always say what the kernel reads and writes. Shared by
// tools/make_format_doc.cpp, which writes the file, and the test that checks
// the committed file is up to date.
//
// Placeholders, each alone on its line in the template:
//   @PROPERTY_IDS@  every property identifier: element name, display name
//   @MUSIC@         the music's properties
//   @CLASSES@       the sixteen classes, each with its properties
//   @EXAMPLE@       the example document (docs/example.xml), verbatim
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "OmzKernel.h"
#include "demo/OmzClassRegistry.h"

namespace formatdoc {

inline std::string Code(const std::string& text) { return "`" + text + "`"; }

inline std::string Kind(const COmzPropBase* p)
{
    if (dynamic_cast<const COmzProp<float>*>(p))
        return "float";
    if (dynamic_cast<const COmzProp<int>*>(p))
        return "int";
    if (dynamic_cast<const COmzPropBool*>(p))
        return "bool";
    return "text";
}

inline std::string Default(const COmzPropBase* p)
{
    if (auto* f = dynamic_cast<const COmzProp<float>*>(p))
        return Code(OMZ_XmlFormatFloat(f->GetDefaultValue()));
    if (auto* i = dynamic_cast<const COmzProp<int>*>(p))
        return Code(OMZ_XmlFormatInt(i->GetDefaultValue()));
    if (auto* b = dynamic_cast<const COmzPropBool*>(p))
        return Code(b->GetDefaultValue() ? "1" : "0");
    if (auto* s = dynamic_cast<const COmzPropString*>(p))
        return s->GetValue().empty() ? "(empty)" : Code(s->GetValue());
    return "";
}

inline std::string Range(const COmzPropBase* p)
{
    if (auto* f = dynamic_cast<const COmzProp<float>*>(p))
        if (f->HasRange())
            return OMZ_XmlFormatFloat(f->GetMin()) + " to " + OMZ_XmlFormatFloat(f->GetMax());
    if (auto* i = dynamic_cast<const COmzProp<int>*>(p))
        if (i->HasRange())
            return OMZ_XmlFormatInt(i->GetMin()) + " to " + OMZ_XmlFormatInt(i->GetMax());
    return "";
}

inline std::string Animated(const COmzPropBase* p)
{
    if (Kind(p) == "text" || !p->GetAnimable())
        return "no";
    if (Kind(p) == "bool" || !p->GetInterpolate())
        return "yes, held";
    return "yes";
}

inline std::string PropertyTable(const COmzModifiable& object)
{
    std::string text = "| Element | Display name | Kind | Default | Range | Animated |\n"
                       "|---|---|---|---|---|---|\n";
    for (const COmzPropBase* p : object.GetProperties()) {
        text += "| " + Code("Prop" + std::to_string(int(p->GetPropId()))) + " | " + p->GetPropIdString() + " | " +
                Kind(p) + " | " + Default(p) + " | " + Range(p) + " | " + Animated(p) + " |\n";
    }
    return text;
}

// Resources first, then layers, each in the order of the demo's factories;
// a class the list does not know yet comes last, by name.
inline std::vector<const OMZ_ClassEntry*> OrderedClasses()
{
    static const char* const kFactories[] = {
        "AddResImage",      "AddResVideo",        "AddResObject3D",     "AddLayerSprite",
        "AddLayerObject3D", "AddLayerVideo",      "AddLayerParasitize", "AddLayerWhite",
        "AddLayerBlack",    "AddLayerRadialBlur", "AddLayerMinMax",     "AddLayerRotozoomTV",
        "AddLayerBlurX",    "AddLayerBlurY",      "AddLayerDispersion", "AddLayerParticles"};
    std::vector<const OMZ_ClassEntry*> classes = OMZ_ClassRegistry::GetClasses();
    auto rank = [](const OMZ_ClassEntry* e) {
        const size_t n = sizeof kFactories / sizeof kFactories[0];
        for (size_t i = 0; i < n; ++i)
            if (std::string(kFactories[i]) == e->factoryName)
                return i;
        return n;
    };
    std::sort(classes.begin(), classes.end(), [&](const OMZ_ClassEntry* a, const OMZ_ClassEntry* b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return std::string(a->className) < b->className;
    });
    return classes;
}

inline std::string ClassSections(COmzDemo& demo)
{
    std::string text;
    for (const OMZ_ClassEntry* e : OrderedClasses()) {
        const bool layer = e->kind == OMZ_ClassKind::Layer;
        const bool track = e->kind == OMZ_ClassKind::SyncTrack;
        COmzModifiable* object = e->create(&demo);
        object->AddRef();
        char example[64];
        std::snprintf(example, sizeof example, e->nameFormat, 1);
        text += "### " + std::string(e->className) + "\n\n";
        text += std::string(layer ? "A layer" : track ? "A sync track" : "A resource") + ": element " +
                Code(e->className) + " under " + Code(layer ? "Layers" : track ? "SyncTracks" : "Resources") +
                ". Factory " + Code(std::string("COmzDemo::") + e->factoryName) +
                ", default name " + Code(e->nameFormat) + " (the first one made is \"" + example + "\").\n\n";
        text += PropertyTable(*object) + "\n";
        object->Release();
    }
    return text;
}

inline std::string PropertyIds()
{
    std::string text = "| Element | Display name |\n|---|---|\n";
    const std::string unknown = OMZ_GetPropIdText(-1);
    for (int id = 0; OMZ_GetPropIdText(id) != unknown; ++id)
        text += "| " + Code("Prop" + std::to_string(id)) + " | " + OMZ_GetPropIdText(id) + " |\n";
    return text;
}

// Replaces each placeholder line; error names a placeholder that is missing.
inline bool Build(const std::string& templateText, const std::string& example, std::string& out, std::string& error)
{
    COmzDemo* demo = new COmzDemo;
    demo->AddRef();
    const std::pair<std::string, std::string> parts[] = {
        {"@PROPERTY_IDS@", PropertyIds()},
        {"@MUSIC@", PropertyTable(*demo->GetMusic())},
        {"@CLASSES@", ClassSections(*demo)},
        {"@EXAMPLE@", "```xml\n" + example + (example.empty() || example.back() == '\n' ? "" : "\n") + "```\n"},
    };
    demo->Release();
    out = templateText;
    for (const auto& part : parts) {
        const std::string line = part.first + "\n";
        const size_t at = out.find(line);
        if (at == std::string::npos) {
            error = "the template has no line " + part.first;
            return false;
        }
        out.replace(at, line.size(), part.second);
    }
    return true;
}

} // namespace formatdoc
