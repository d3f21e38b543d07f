/*
 * Ties a mesh's lifetime to a file name. Update releases the held mesh as soon as the name
 * changes, so a pointer from GetMesh may dangle afterwards unless its user took a reference.
 */
#include "object3d/OmzResObject3D.h"

#include "demo/OmzClassRegistry.h"
#include "object3d/Lwo2Loader.h"
#include "object3d/OglObject.h"

COmzResObject3D::COmzResObject3D() : m_pFilename(new COmzPropString(this, PROP_FILENAME)), m_pMesh(nullptr)
{
    m_pFilename->AddRef();
    AppendProperty(m_pFilename);
}

COmzResObject3D::~COmzResObject3D()
{
    m_pFilename->Release();
    if (m_pMesh)
        m_pMesh->Release();
}

void COmzResObject3D::Update()
{
    const std::string& name = m_pFilename->GetValue();
    if (name == m_strLoaded)
        return;
    if (m_pMesh) {
        m_pMesh->Release();
        m_pMesh = nullptr;
    }
    // Stored before the load is tried, so a failing file is not read again on each Update.
    m_strLoaded = name;
    if (name.empty())
        return;
    OGLObject* mesh = new OGLObject();
    mesh->AddRef();
    LWO2_Loader loader;
    if (loader.LoadLWO(name.c_str(), mesh) != 0) {
        mesh->Release();
        return;
    }
    m_pMesh = mesh;
}

OMZ_REGISTER_RESOURCE(COmzResObject3D, "AddResObject3D", "3D Object %d");
