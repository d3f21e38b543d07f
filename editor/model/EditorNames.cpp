// EditorDocument: names. Layers draw from the objects their name properties
// name; these calls find where a name leads the way the layers look it up,
// so that renames carry the references along and choices offer only what a
// property can draw from.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "anim/OmzModifiable.h"
#include "anim/OmzPropString.h"
#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "layers/OmzLayer.h"
#include "resources/OmzResource.h"

namespace {

// What a name property may lead to.
enum : unsigned { kPictures = 1, kVideos = 2, kMeshes = 4, kLayers = 8 };

struct NameRule {
    const char* ownerClass;
    int propId;
    unsigned targets;
};

// As the layers' own lookups go (a video layer's mask is never drawn but
// named like a sprite's).
const NameRule kRules[] = {
    {"COmzLayerSprite", PROP_IMAGE_NAME, kPictures | kLayers},
    {"COmzLayerSprite", PROP_MASK_NAME, kPictures | kLayers},
    {"COmzLayerVideo", PROP_IMAGE_NAME, kVideos},
    {"COmzLayerVideo", PROP_MASK_NAME, kPictures | kLayers},
    {"COmzLayerDispersion", PROP_IMAGE_NAME, kPictures | kLayers},
    {"COmzLayer3DObject", PROP_OBJECT_NAME, kMeshes},
    {"COmzLayer3DObject", PROP_TEXTURE_NAME, kPictures},
};

unsigned ResourceKind(const COmzModifiable* resource)
{
    const std::string name = resource->GetClass();
    if (name == "COmzResImage")
        return kPictures;
    if (name == "COmzResVideo")
        return kVideos;
    if (name == "COmzResObject3D")
        return kMeshes;
    return 0;
}

// What the property takes, 0 when it names nothing.
unsigned Targets(const COmzModifiable* owner, const COmzPropBase* property)
{
    if (!owner || !property || !dynamic_cast<const COmzPropString*>(property))
        return 0;
    const std::string ownerClass = owner->GetClass();
    for (const NameRule& rule : kRules)
        if (ownerClass == rule.ownerClass && property->GetPropId() == rule.propId)
            return rule.targets;
    return 0;
}

template <class List> int IndexOf(const List& list, const void* object)
{
    int i = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++i)
        if (*it == object)
            return i;
    return -1;
}

// Where a name leads for a property taking targets.
ObjectRef Resolve(const COmzDemo& demo, unsigned targets, const std::string& name)
{
    if (name.empty() || !targets)
        return ObjectRef();
    if (COmzResource* resource = demo.GetResourceByName(name))
        if (ResourceKind(resource) & targets)
            return ObjectRef::Resource(IndexOf(demo.GetResources(), resource));
    if (targets & kLayers)
        if (COmzLayer* layer = demo.GetLayerByName(name))
            return ObjectRef::Layer(IndexOf(demo.GetLayers(), layer));
    return ObjectRef();
}

// The name without the number after its last space, when it ends with one.
std::string Stem(const std::string& name)
{
    const size_t space = name.rfind(' ');
    if (space == std::string::npos || space + 1 == name.size())
        return name;
    for (size_t i = space + 1; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return name;
    return name.substr(0, space);
}

std::string UniqueNameIn(const COmzDemo& demo, const std::string& name)
{
    auto taken = [&demo](const std::string& n) { return demo.GetLayerByName(n) || demo.GetResourceByName(n); };
    if (!taken(name))
        return name;
    const std::string stem = Stem(name);
    for (long long n = 2;; ++n) {
        const std::string candidate = stem + " " + std::to_string(n);
        if (!taken(candidate))
            return candidate;
    }
}

// Whether an object other than this one bears the name.
bool TakenByAnother(const COmzDemo& demo, const COmzModifiable* object, const std::string& name)
{
    for (const COmzLayer* layer : demo.GetLayers())
        if (layer != object && layer->GetName() == name)
            return true;
    for (const COmzResource* resource : demo.GetResources())
        if (resource != object && resource->GetName() == name)
            return true;
    return false;
}

} // namespace

std::string EditorNewObjectName(const COmzModifiable& object, int number)
{
    const std::string className = object.GetClass();
    // The kernel calls its meshes "3D Object N" and its 3D object layers
    // "3D object N": two kinds a maker cannot tell apart by their names.
    // The editor calls meshes as its Add menu does.
    if (className == "COmzResObject3D")
        return "3D mesh " + std::to_string(number);
    const OMZ_ClassEntry* entry = OMZ_ClassRegistry::FindClass(className, OMZ_ClassKind::Layer);
    if (!entry)
        entry = OMZ_ClassRegistry::FindClass(className, OMZ_ClassKind::Resource);
    if (!entry)
        return className + " " + std::to_string(number);
    char name[96];
    std::snprintf(name, sizeof name, entry->nameFormat, number);
    return name;
}

bool EditorHasNewObjectName(const COmzModifiable& object)
{
    // "image 1" without its number: the part every number shares.
    const std::string first = EditorNewObjectName(object, 1);
    if (first.empty() || first.back() != '1')
        return false;
    const std::string prefix = first.substr(0, first.size() - 1);
    const std::string name = object.GetName();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::string EditorNameOfFile(const std::string& file) { return std::filesystem::path(file).stem().string(); }

unsigned EditorDocument::State::NameTargets(ObjectRef ref, int prop) const { return Targets(Object(ref), Prop(ref, prop)); }

ObjectRef EditorDocument::State::NameTarget(ObjectRef ref, int prop) const
{
    auto* text = dynamic_cast<COmzPropString*>(Prop(ref, prop));
    return text ? Resolve(session->Demo(), NameTargets(ref, prop), text->GetValue()) : ObjectRef();
}

const char* EditorDocument::State::NameKinds(ObjectRef ref, int prop) const
{
    switch (NameTargets(ref, prop)) {
    case kPictures | kLayers:
        return "picture or layer";
    case kPictures:
        return "picture";
    case kVideos:
        return "video";
    case kMeshes:
        return "3D mesh";
    default:
        return "resource or layer";
    }
}

std::vector<std::string> EditorDocument::NameChoices(ObjectRef ref, int prop) const
{
    std::vector<std::string> names;
    const unsigned targets = m->NameTargets(ref, prop);
    const COmzDemo& demo = m->session->Demo();
    auto offer = [&](ObjectRef candidate) {
        const std::string name = ObjectName(candidate);
        if (candidate != ref && Resolve(demo, targets, name) == candidate)
            names.push_back(name);
    };
    for (int i = 0; i < ResourceCount(); ++i)
        offer(ObjectRef::Resource(i));
    if (targets & kLayers)
        for (int i = 0; i < LayerCount(); ++i)
            offer(ObjectRef::Layer(i));
    return names;
}

std::vector<NameUse> EditorDocument::NamedBy(ObjectRef ref) const
{
    std::vector<NameUse> uses;
    if (!m->Object(ref) || ref.kind == ObjectRef::Kind::Music)
        return uses;
    const COmzDemo& demo = m->session->Demo();
    for (int i = 0; i < LayerCount(); ++i) {
        const ObjectRef layer = ObjectRef::Layer(i);
        for (int p = 0; p < PropertyCount(layer); ++p) {
            const unsigned targets = m->NameTargets(layer, p);
            if (targets && Resolve(demo, targets, GetString(layer, p)) == ref)
                uses.push_back(NameUse{layer, p});
        }
    }
    return uses;
}

std::string EditorDocument::UniqueName(const std::string& name) const
{
    return UniqueNameIn(m->session->Demo(), name);
}

bool EditorDocument::Rename(ObjectRef ref, const std::string& name)
{
    COmzModifiable* object = m->Object(ref);
    if (!object)
        return false;
    const std::vector<NameUse> uses = NamedBy(ref);
    m->BeginChange();
    object->SetName(name);
    for (const NameUse& use : uses)
        if (auto* text = dynamic_cast<COmzPropString*>(m->Prop(use.obj, use.prop)))
            text->SetValue(name);
    m->EndChange();
    return true;
}

void EditorDocument::State::MakeNameUnique(ObjectRef ref)
{
    COmzModifiable* object = Object(ref);
    if (!object)
        return;
    const std::string name = object->GetName();
    if (!TakenByAnother(session->Demo(), object, name))
        return;
    // Unique among the others: the object steps aside while looking (no
    // name looked for is empty). An unnamed copy is named as a new object
    // of its kind would be.
    object->SetName(std::string());
    object->SetName(UniqueNameIn(session->Demo(), name.empty() ? EditorNewObjectName(*object, 1) : name));
}
