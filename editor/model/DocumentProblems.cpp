// EditorDocument::Problems: what in the document draws nothing, found live
// after every edit rather than only when a document is loaded.
#include <filesystem>

#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "object3d/OmzResObject3D.h"
#include "resources/OmzResPicture.h"
#include "resources/OmzResource.h"

namespace {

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
    // Names that lead nowhere, by the layers' own look-ups.
    for (int i = 0; i < LayerCount(); ++i) {
        const ObjectRef layer = ObjectRef::Layer(i);
        for (int p = 0; p < PropertyCount(layer); ++p) {
            const std::string name = m->NameTargets(layer, p) ? GetString(layer, p) : std::string();
            PropInfo info;
            if (name.empty() || !m->NameTarget(layer, p).IsNone() || !Property(layer, p, info))
                continue;
            m->problems.push_back(document + "layer \"" + ObjectName(layer) + "\": \"" + info.name + "\" is \"" +
                                  name + "\", but no " + m->NameKinds(layer, p) +
                                  " has that name: nothing is drawn from it");
        }
    }
    return m->problems;
}
