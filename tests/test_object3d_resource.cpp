/*
 * Drives a 3D object resource as a host does: set the filename property, call Update, then look at
 * GetMesh. The meshes come from a cube file written afresh for each test by the code of the
 * make_lwo tool, included here without its main. Together the tests fix when a file is read, when
 * the old mesh is dropped and who keeps a mesh alive.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "OmzKernel.h"
#include "demo/OmzClassRegistry.h"
#include "object3d/OglObject.h"
#include "object3d/OmzResObject3D.h"
#include "support/TestFiles.h"

#define OMZ_MAKE_LWO_NO_MAIN
#include "../tools/make_lwo.cpp"

namespace {

using omztest::ScratchPath;

class ResObject3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opened before anything loads, since a later test searches this trace for the reason a
        // file was refused.
        OMZ_Sniffer::Open(ScratchPath("object3d.trace.txt"));
        m_cube = ScratchPath("cube.lwo");
        omztest::WriteFile(m_cube, lwomake::Cube().Lwo2());
        m_res.AddRef();
    }
    // One frame of a host: the new name is set, and the Update after it acts on the change.
    void Show(const std::string& name)
    {
        m_res.GetFilenameProperty()->SetValue(name);
        m_res.Update();
    }

    COmzResObject3D m_res; // held by the test: never deleted through Release
    std::string m_cube;
};

TEST_F(ResObject3D, StartsWithNameAndFilenameAndNoMesh)
{
    const OMZ_PropList& props = m_res.GetProperties();
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0]->GetPropId(), PROP_NAME);
    EXPECT_EQ(props[1]->GetPropId(), PROP_FILENAME);
    EXPECT_EQ(props[1], m_res.GetFilenameProperty());
    EXPECT_FALSE(props[1]->GetAnimable());
    EXPECT_FALSE(props[1]->GetInterpolate());
    EXPECT_EQ(m_res.GetFilenameProperty()->GetValue(), "");
    EXPECT_EQ(m_res.GetMesh(), nullptr);
    EXPECT_EQ(m_res.GetClass(), "COmzResObject3D");
    m_res.Update();
    EXPECT_EQ(m_res.GetMesh(), nullptr);
}

TEST_F(ResObject3D, IsRegisteredAsAResourceClass)
{
    const OMZ_ClassEntry* entry = OMZ_ClassRegistry::FindClass("COmzResObject3D", OMZ_ClassKind::Resource);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->factoryName, "AddResObject3D");
    EXPECT_STREQ(entry->nameFormat, "3D Object %d");
}

TEST_F(ResObject3D, LoadsOnceWhenTheNameChanges)
{
    Show(m_cube);
    OGLObject* mesh = m_res.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 6 * 2 * 3); // six quads, two triangles each
    // The one reference is the resource's own: GetMesh hands out the pointer without adding to the
    // count, so a caller that keeps it must call AddRef.
    EXPECT_EQ(mesh->GetRefCount(), 1);
    std::remove(m_cube.c_str()); // later frames do not read the file again
    m_res.Update();
    EXPECT_EQ(m_res.GetMesh(), mesh);
}

TEST_F(ResObject3D, FailedNamesAreNotRetriedUntilTheyChange)
{
    const std::string late = ScratchPath("late.lwo");
    Show(late);
    EXPECT_EQ(m_res.GetMesh(), nullptr);
    // The file is now good, so a mesh still missing after Update shows that the unchanged name was
    // not tried again.
    omztest::WriteFile(late, lwomake::Cube().Lwo2());
    m_res.Update();
    EXPECT_EQ(m_res.GetMesh(), nullptr);
    // Passing through the empty name makes the next name a change; setting the same late name
    // again would not be one.
    Show("");
    Show(late);
    EXPECT_NE(m_res.GetMesh(), nullptr);
}

TEST_F(ResObject3D, BadFilesLeaveNoMeshAndTheHostRuns)
{
    const std::string text = ScratchPath("notes.lwo");
    omztest::WriteText(text, "not an object at all");
    // A good mesh is loaded first, so the null below shows that a failed load also drops the mesh
    // before it.
    Show(m_cube);
    ASSERT_NE(m_res.GetMesh(), nullptr);
    Show(text);
    EXPECT_EQ(m_res.GetMesh(), nullptr);
    EXPECT_NE(omztest::ReadText(ScratchPath("object3d.trace.txt")).find("is not an IFF file"), std::string::npos);
}

TEST_F(ResObject3D, EmptyNameReleasesTheMeshButHoldersKeepIt)
{
    Show(m_cube);
    OGLObject* mesh = m_res.GetMesh();
    ASSERT_NE(mesh, nullptr);
    // The count goes from 1 to 2 here and back to 1 when the resource lets go; the Release at the
    // end frees the mesh.
    mesh->AddRef(); // a layer keeping the mesh beyond one call
    Show("");
    EXPECT_EQ(m_res.GetMesh(), nullptr);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    EXPECT_EQ(mesh->GetVertexCount(), 36);
    mesh->Release();
}

TEST_F(ResObject3D, ReleasingTheResourceReleasesItsMesh)
{
    COmzResObject3D* res = new COmzResObject3D();
    res->AddRef();
    res->GetFilenameProperty()->SetValue(m_cube);
    res->Update();
    ASSERT_NE(res->GetMesh(), nullptr);
    res->Release(); // the sanitizer build checks that nothing leaks
}

} // namespace
