// EditorDocument::Problems: what in the document draws nothing, found live
// after every edit rather than only when a document is loaded: the session's
// media lines, then the kernel's list of layers that cannot draw.
#include <filesystem>

#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "demo/OmzDemo.h"
#include "demo/OmzDocumentCheck.h"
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
    // Layers that cannot draw: names empty or leading nowhere, by the
    // layers' own look-ups; live, so names of nothing too.
    for (const std::string& problem : OMZ_LayerDrawProblems(demo, true))
        m->problems.push_back(document + problem);
    return m->problems;
}
