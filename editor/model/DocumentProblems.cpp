// EditorDocument::Problems: what in the document draws nothing, found live
// after every edit rather than only when a document is loaded.
#include <filesystem>

#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "layers/OmzLayer.h"
#include "layers/OmzLayerDispersion.h"
#include "layers/OmzLayerSprite.h"
#include "layers/OmzLayerVideo.h"
#include "object3d/OmzLayer3DObject.h"
#include "object3d/OmzResObject3D.h"
#include "resources/OmzResPicture.h"
#include "resources/OmzResource.h"

namespace {

// What a name property of a layer must name to draw something, by the
// layers' own look-ups: the kinds as users read them, and the test.
struct NameRule {
    const char* kinds;
    bool (*found)(const COmzDemo& demo, const std::string& name);
};

bool PictureOrLayer(const COmzDemo& demo, const std::string& name)
{
    return dynamic_cast<COmzResImage*>(demo.GetResourceByName(name)) || demo.GetLayerByName(name);
}
bool Picture(const COmzDemo& demo, const std::string& name)
{
    return dynamic_cast<COmzResImage*>(demo.GetResourceByName(name)) != nullptr;
}
bool Video(const COmzDemo& demo, const std::string& name)
{
    return dynamic_cast<COmzResVideo*>(demo.GetResourceByName(name)) != nullptr;
}
bool Mesh(const COmzDemo& demo, const std::string& name)
{
    return dynamic_cast<COmzResObject3D*>(demo.GetResourceByName(name)) != nullptr;
}
bool Anything(const COmzDemo& demo, const std::string& name)
{
    return demo.GetResourceByName(name) || demo.GetLayerByName(name);
}

NameRule RuleFor(const COmzLayer* layer, int id)
{
    if (id == PROP_IMAGE_NAME && dynamic_cast<const COmzLayerVideo*>(layer))
        return {"video", Video};
    if ((id == PROP_IMAGE_NAME || id == PROP_MASK_NAME) &&
        (dynamic_cast<const COmzLayerSprite*>(layer) || dynamic_cast<const COmzLayerDispersion*>(layer)))
        return {"picture or layer", PictureOrLayer};
    if (id == PROP_OBJECT_NAME)
        return {"3D mesh", Mesh};
    if (id == PROP_TEXTURE_NAME)
        return {"picture", Picture};
    return {"resource or layer", Anything};
}

bool NamesAnObject(int id)
{
    return id == PROP_IMAGE_NAME || id == PROP_VIDEO_NAME || id == PROP_MASK_NAME || id == PROP_OBJECT_NAME ||
           id == PROP_TEXTURE_NAME;
}

// One character per thing that may have loaded or not: the music's stream,
// then each picture or mesh.
void LoadState(COmzDemo& demo, std::string& state)
{
    state.clear();
    state += demo.GetMusic()->GetStream() ? '1' : '0';
    for (const COmzResource* resource : demo.GetResources()) {
        if (auto* picture = dynamic_cast<const COmzResPicture*>(resource))
            state += picture->GetSurface() ? '1' : '0';
        else if (auto* object = dynamic_cast<const COmzResObject3D*>(resource))
            state += object->GetMesh() ? '1' : '0';
    }
}

} // namespace

const std::vector<std::string>& EditorDocument::Problems()
{
    COmzDemo& demo = m->Demo();
    demo.GetMusic()->Update();
    for (COmzResource* resource : demo.GetResources())
        resource->Update();
    LoadState(demo, m->loadedScratch);
    if (m->text == m->problemsText && m->loadedScratch == m->problemsLoaded)
        return m->problems;
    m->problemsText = m->text;
    m->problemsLoaded = m->loadedScratch;

    // The media lines start with the name of the file the session opened:
    // the document may have been saved under another since, or be untitled.
    const std::string document = DisplayName() + ": ";
    const std::string opened = std::filesystem::path(m->session->Path()).filename().string() + ": ";
    m->problems = m->session->MediaProblems();
    for (std::string& problem : m->problems)
        if (problem.compare(0, opened.size(), opened) == 0)
            problem.replace(0, opened.size(), document);
    for (const COmzLayer* layer : demo.GetLayers()) {
        for (COmzPropBase* property : layer->GetProperties()) {
            const int id = property->GetPropId();
            auto* text = dynamic_cast<COmzPropString*>(property);
            if (!text || !NamesAnObject(id) || text->GetValue().empty())
                continue;
            const NameRule rule = RuleFor(layer, id);
            if (rule.found(demo, text->GetValue()))
                continue;
            m->problems.push_back(document + "layer \"" + layer->GetName() + "\": \"" +
                                  property->GetPropIdString() + "\" is \"" + text->GetValue() + "\", but no " +
                                  rule.kinds + " has that name: nothing is drawn from it");
        }
    }
    return m->problems;
}
