// EditorDocument: the lists of layers and resources. New objects come from
// the demo's factories and cut and paste go through the demo's clipboards;
// deleting, duplicating and reordering edit the document text and rebuild
// the demo from it.
#include <cstring>
#include <iterator>
#include <sstream>

#include <pugixml.hpp>

#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "anim/OmzModifiable.h"
#include "anim/OmzProp.h"
#include "anim/OmzPropString.h"
#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "layers/OmzLayer.h"
#include "resources/OmzResource.h"

namespace {

// One row ties what the editor shows of a kind of object to the demo member that makes it. The
// member returns the common base, so Add makes every kind through the same call, (demo.*make)().
struct Factory {
    FactoryInfo info;
    COmzModifiable* (COmzDemo::*make)();
};

// Factories, ObjectKindName and Add all read this table, so a kind missing here can be neither
// offered nor added and shows its bare class name. The factory name also has to be known to the
// class registry for NameNewObject to number it, and the class name has to equal what GetClass
// returns.
const std::vector<Factory>& FactoryTable()
{
    static const std::vector<Factory> table = {
        {{"AddLayerSprite", "Sprite (picture)", true, "COmzLayerSprite"}, &COmzDemo::AddLayerSprite},
        {{"AddLayerVideo", "Sprite (video)", true, "COmzLayerVideo"}, &COmzDemo::AddLayerVideo},
        {{"AddLayerObject3D", "3D object", true, "COmzLayer3DObject"}, &COmzDemo::AddLayerObject3D},
        {{"AddLayerWhite", "White fade", true, "COmzLayerWhite"}, &COmzDemo::AddLayerWhite},
        {{"AddLayerBlack", "Black fade", true, "COmzLayerBlack"}, &COmzDemo::AddLayerBlack},
        {{"AddLayerBlurX", "Horizontal blur", true, "COmzLayerBlurX"}, &COmzDemo::AddLayerBlurX},
        {{"AddLayerBlurY", "Vertical blur", true, "COmzLayerBlurY"}, &COmzDemo::AddLayerBlurY},
        {{"AddLayerRadialBlur", "Radial blur", true, "COmzLayerRadialBlur"}, &COmzDemo::AddLayerRadialBlur},
        {{"AddLayerMinMax", "Brightest pixel (MaxFx)", true, "COmzLayerMax"}, &COmzDemo::AddLayerMinMax},
        {{"AddLayerDispersion", "Dispersion", true, "COmzLayerDispersion"}, &COmzDemo::AddLayerDispersion},
        {{"AddLayerParasitize", "Parasitize (row wave)", true, "COmzLayerParasitize"},
         &COmzDemo::AddLayerParasitize},
        {{"AddLayerRotozoomTV", "Rotozoom TV", true, "COmzLayerRotozoomTV"}, &COmzDemo::AddLayerRotozoomTV},
        {{"AddLayerParticles", "Particles", true, "COmzLayerParticles"}, &COmzDemo::AddLayerParticles},
        {{"AddLayerEffect", "Effect", true, "COmzLayerEffect"}, &COmzDemo::AddLayerEffect},
        {{"AddResImage", "Picture", false, "COmzResImage"}, &COmzDemo::AddResImage},
        {{"AddResVideo", "Video (picture sequence)", false, "COmzResVideo"}, &COmzDemo::AddResVideo},
        {{"AddResObject3D", "3D mesh (LWO2)", false, "COmzResObject3D"}, &COmzDemo::AddResObject3D},
    };
    return table;
}

// Music and sync tracks live in neither list. Cut, copy, paste, duplicate, delete and move test
// this first and refuse before any change is opened.
bool IsListKind(ObjectRef ref) { return ref.kind == ObjectRef::Kind::Layer || ref.kind == ObjectRef::Kind::Resource; }

// The index-th object's element: elements of classes the reader does not
// know are kept in the text but are no objects.
pugi::xml_node NthElement(pugi::xml_node list, int index)
{
    const OMZ_ClassKind kind = std::strcmp(list.name(), "Layers") == 0 ? OMZ_ClassKind::Layer : OMZ_ClassKind::Resource;
    int i = 0;
    // The increment stands last in the condition, so only elements of known classes are counted.
    // With children known, unknown, known, index 1 gives the third child. Counting the unknown one
    // would shift every later edit onto the wrong object.
    for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && OMZ_ClassRegistry::FindClass(child.name(), kind) && i++ == index)
            return child;
    // An index past the end gives a null node, which the edit functions below turn into false.
    return pugi::xml_node();
}

// Layers drawn around a centre start at the middle of the picture rather
// than at its corner (their default values: no key).
void CentreOnThePicture(COmzModifiable* object)
{
    // Add calls this for each new object, resources too; one without float centre properties
    // passes through unchanged.
    for (COmzPropBase* property : object->GetProperties()) {
        auto* value = dynamic_cast<COmzProp<float>*>(property);
        if (value && property->GetPropId() == PROP_CENTER_X)
            value->SetDefaultValue(COmzDemo::kWidth / 2.0f);
        else if (value && property->GetPropId() == PROP_CENTER_Y)
            value->SetDefaultValue(COmzDemo::kHeight / 2.0f);
    }
}

// Names a new object as the editor does (EditorNewObjectName), or after
// its file when it is given one at once: its file name without folder and
// ending.
void NameNewObject(COmzModifiable* object, const char* factoryName, const std::string& file)
{
    // Stays null for a class without a file name property of string type; a given file is then
    // ignored and the object gets a numbered name.
    COmzPropString* filename = nullptr;
    for (COmzPropBase* property : object->GetProperties())
        if (property->GetPropId() == PROP_FILENAME)
            filename = dynamic_cast<COmzPropString*>(property);
    const std::string stem = EditorNameOfFile(file);
    if (filename && !file.empty()) {
        // The path is kept even when no name can be made from it: "pics/cat.png" names the object
        // "cat", while "pics/" has no stem and falls through to the numbered name.
        filename->SetValue(file);
        if (!stem.empty()) {
            object->SetName(stem);
            return;
        }
    }
    if (const OMZ_ClassEntry* entry = OMZ_ClassRegistry::FindFactory(factoryName))
        object->SetName(EditorNewObjectName(*object, entry->counter));
}

// The unnamed int is there to fit the signature EditText takes. False means no such element, and
// EditText then applies nothing.
bool RemoveElement(pugi::xml_node& list, int index, int)
{
    pugi::xml_node node = NthElement(list, index);
    return node && list.remove_child(node);
}

// The copy has the class of its original, so it counts in NthElement and stands at index + 1,
// where Copy and Duplicate look for it.
bool DuplicateElement(pugi::xml_node& list, int index, int)
{
    pugi::xml_node node = NthElement(list, index);
    return node && list.insert_copy_after(node, node);
}

// Moves element index to position to (already clamped, different).
bool MoveElement(pugi::xml_node& list, int index, int to)
{
    // Both nodes are found before anything moves, since the move shifts the indexes between them.
    pugi::xml_node node = NthElement(list, index);
    pugi::xml_node there = NthElement(list, to);
    if (!node || !there || node == there)
        return false;
    // The side depends on the direction, so that the element ends exactly at index to. In A B C D,
    // moving 0 to 2 puts A after C (B C A D), and moving 3 to 1 puts D before B (A D B C).
    return to > index ? static_cast<bool>(list.insert_move_after(node, there))
                      : static_cast<bool>(list.insert_move_before(node, there));
}

} // namespace

// Saves the demo as text, lets edit change one list of it, and applies the result. When parsing,
// finding the list or the edit fails, nothing is applied and the demo stays as it was. After
// success the demo has been rebuilt, so object pointers taken earlier must not be used; callers
// look objects up again by ObjectRef. Callers open and close the change around it.
bool EditorDocument::State::EditText(bool (*edit)(pugi::xml_node& list, int index, int arg), ObjectRef ref, int arg)
{
    const std::string current = SaveText();
    pugi::xml_document doc;
    if (!doc.load_buffer(current.data(), current.size()))
        return false;
    // Every kind but Layer goes to the resources, so callers must pass a reference to one of the
    // two lists.
    pugi::xml_node list =
        doc.child("OmzDemo").child(ref.kind == ObjectRef::Kind::Layer ? "Layers" : "Resources");
    if (!list || !edit(list, ref.index, arg))
        return false;
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return ApplyText(out.str());
}

const std::vector<FactoryInfo>& EditorDocument::Factories()
{
    // Filled once, on the first call, so the reference returned stays good and the order is that
    // of the table.
    static const std::vector<FactoryInfo> infos = [] {
        std::vector<FactoryInfo> list;
        for (const Factory& factory : FactoryTable())
            list.push_back(factory.info);
        return list;
    }();
    return infos;
}

std::string EditorDocument::ObjectKindName(ObjectRef ref) const
{
    if (ref.kind == ObjectRef::Kind::Music)
        return "Music";
    if (ref.kind == ObjectRef::Kind::SyncTrack)
        return m->Object(ref) ? "Sync track" : "";
    // For the other kinds a reference that leads to no object gives an empty string.
    COmzModifiable* object = m->Object(ref);
    if (!object)
        return std::string();
    const std::string className = object->GetClass();
    for (const Factory& factory : FactoryTable())
        if (className == factory.info.className)
            return factory.info.displayName;
    // A class no factory makes is shown by its class name.
    return className;
}

// Makes, names, centres and places the object inside one change. Returns where it ended up, or a
// none reference when the factory name is unknown or the factory makes nothing.
ObjectRef EditorDocument::Add(const std::string& factoryName, ObjectRef after, const std::string& file)
{
    for (const Factory& factory : FactoryTable()) {
        if (factoryName != factory.info.factoryName)
            continue;
        // A drag still open is ended first, so that it does not run into this change.
        if (m->dragging)
            EndDrag();
        const ObjectRef::Kind kind = factory.info.isLayer ? ObjectRef::Kind::Layer : ObjectRef::Kind::Resource;
        m->BeginChange();
        COmzModifiable* object = (m->Demo().*factory.make)();
        ObjectRef added;
        if (object) {
            // The count includes the new object, which is the last. With five layers now and the
            // new one at 4, an after of 1 moves it to 2; an after of 3 needs no move, as it
            // already follows.
            const int count = kind == ObjectRef::Kind::Layer ? LayerCount() : ResourceCount();
            added = ObjectRef{kind, count - 1};
            // Everything that needs the object pointer, or the object at the end of its list,
            // comes before the move: EditText rebuilds the demo and the pointer would no longer
            // hold.
            NameNewObject(object, factory.info.factoryName, file);
            m->MakeNameUnique(added);
            CentreOnThePicture(object);
            // The factory appends; the list's own order is drawing order.
            if (after.kind == kind && after.index >= 0 && after.index < count - 2 &&
                m->EditText(MoveElement, added, after.index + 1))
                added = ObjectRef{kind, after.index + 1};
        }
        m->EndChange();
        return added;
    }
    return ObjectRef();
}

bool EditorDocument::ChooseFile(ObjectRef ref, int prop, const std::string& file)
{
    // Null for anything but a resource, which leaves a layer's file choice as a plain SetString.
    COmzModifiable* object = ref.kind == ObjectRef::Kind::Resource ? m->Object(ref) : nullptr;
    const COmzPropBase* property = m->Prop(ref, prop);
    // The last test below matters because UniqueName counts the object's own name as taken: a
    // resource already called "image 3" that is given "image 3.png" would otherwise be renamed for
    // nothing.
    const std::string stem = EditorNameOfFile(file);
    // Only the first file of a resource the maker has not named: a name
    // typed, or one taken after an earlier file, stays.
    const bool rename = object && property && property->GetPropId() == PROP_FILENAME &&
                        GetString(ref, prop).empty() && EditorHasNewObjectName(*object) && !stem.empty() &&
                        stem != object->GetName();
    if (!rename)
        return SetString(ref, prop, file);
    // SetString and Rename open changes of their own inside this one, which holds file and name
    // together. When the file cannot be set, the name is left alone. With "cat" already taken,
    // "cat.png" gives "cat 2".
    m->BeginChange();
    const bool done = SetString(ref, prop, file) && Rename(ref, UniqueName(stem));
    m->EndChange();
    return done;
}

bool EditorDocument::SetVisible(ObjectRef ref, bool visible)
{
    auto* layer = ref.kind == ObjectRef::Kind::Layer ? dynamic_cast<COmzLayer*>(m->Object(ref)) : nullptr;
    if (!layer)
        return false;
    // SetBool works by index, so the visible property is searched for in the layer's list. Its
    // rule then applies: a key at the current row when visibility is animable, the default value
    // when not.
    const OMZ_PropList& list = layer->GetProperties();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == layer->GetVisibleProperty())
            return SetBool(ref, static_cast<int>(i), visible);
    return false;
}

bool EditorDocument::Cut(ObjectRef ref)
{
    COmzModifiable* object = IsListKind(ref) ? m->Object(ref) : nullptr;
    if (!object)
        return false;
    if (m->dragging)
        EndDrag();
    m->BeginChange();
    m->Demo().CutModifiable(object);
    m->EndChange();
    return true;
}

bool EditorDocument::Copy(ObjectRef ref)
{
    if (!IsListKind(ref) || !m->Object(ref))
        return false;
    if (m->dragging)
        EndDrag();
    // A cut of a copy: the document ends as it was, so this is no step.
    m->BeginChange();
    // The copy is fetched by its place only after the text edit, since the rebuild replaces the
    // objects. The cut then takes the copy and leaves the original in the list.
    bool copied = m->EditText(DuplicateElement, ref, 0);
    if (copied) {
        COmzModifiable* copy = m->Object(ObjectRef{ref.kind, ref.index + 1});
        copied = copy != nullptr;
        if (copied)
            m->Demo().CutModifiable(copy);
    }
    m->EndChange();
    return copied;
}

// Layers and resources have a clipboard each, so a cut layer does not make pasting a resource
// possible.
bool EditorDocument::CanPaste(ObjectRef::Kind kind) const
{
    const COmzDemo& demo = m->session->Demo();
    if (kind == ObjectRef::Kind::Layer)
        return demo.GetLayerClipboard() != nullptr;
    if (kind == ObjectRef::Kind::Resource)
        return demo.GetResourceClipboard() != nullptr;
    return false;
}

ObjectRef EditorDocument::PasteBefore(ObjectRef ref)
{
    if (!IsListKind(ref) || !CanPaste(ref.kind))
        return ObjectRef();
    if (m->dragging)
        EndDrag();
    COmzDemo& demo = m->Demo();
    COmzModifiable* clipboard = ref.kind == ObjectRef::Kind::Layer
                                    ? static_cast<COmzModifiable*>(demo.GetLayerClipboard())
                                    : static_cast<COmzModifiable*>(demo.GetResourceClipboard());
    // Taken before the paste, so it is the index the object gets when it is appended: with three
    // layers, a reference to index 9 leads to no object and the paste lands at 3.
    const int count = ref.kind == ObjectRef::Kind::Layer ? LayerCount() : ResourceCount();
    COmzModifiable* before = m->Object(ref);
    int position = ref.index;
    if (!before) {
        // The clipboard's own object is in no list: the demo then pastes
        // at the end of the list of its kind (the null paste would empty
        // both clipboards).
        before = clipboard;
        position = count;
    }
    m->BeginChange();
    demo.PasteModifiableBefore(before);
    // What is pasted may bear a name in use, for instance after Copy, whose original is still
    // there.
    m->MakeNameUnique(ObjectRef{ref.kind, position});
    m->EndChange();
    return ObjectRef{ref.kind, position};
}

// The copy follows its original directly and gets a name of its own: "cat" gives "cat 2", and a
// copy of "cat 2" becomes "cat 3" when that is free. Layers naming the original still lead to it,
// as only the copy's name is changed.
ObjectRef EditorDocument::Duplicate(ObjectRef ref)
{
    if (!IsListKind(ref) || !m->Object(ref))
        return ObjectRef();
    if (m->dragging)
        EndDrag();
    m->BeginChange();
    const bool done = m->EditText(DuplicateElement, ref, 0);
    if (done)
        m->MakeNameUnique(ObjectRef{ref.kind, ref.index + 1});
    m->EndChange();
    return done ? ObjectRef{ref.kind, ref.index + 1} : ObjectRef();
}

// Only the element itself goes. Name properties that led to the object keep their text.
bool EditorDocument::Delete(ObjectRef ref)
{
    if (!IsListKind(ref) || !m->Object(ref))
        return false;
    if (m->dragging)
        EndDrag();
    m->BeginChange();
    const bool done = m->EditText(RemoveElement, ref, 0);
    m->EndChange();
    return done;
}

ObjectRef EditorDocument::Move(ObjectRef ref, int delta)
{
    if (!IsListKind(ref) || !m->Object(ref))
        return ref;
    const int count = ref.kind == ObjectRef::Kind::Layer ? LayerCount() : ResourceCount();
    // Added in 64 bits so that a large delta cannot overflow, then clamped to the list: with four
    // layers, index 1 and delta -5 goes to 0, and delta 10 goes to 3.
    long long to = static_cast<long long>(ref.index) + delta;
    to = to < 0 ? 0 : (to > count - 1 ? count - 1 : to);
    // An object already at the end it is pushed towards returns here, before a change is opened.
    if (to == ref.index)
        return ref;
    if (m->dragging)
        EndDrag();
    m->BeginChange();
    const bool done = m->EditText(MoveElement, ref, static_cast<int>(to));
    m->EndChange();
    return done ? ObjectRef{ref.kind, static_cast<int>(to)} : ref;
}
