#pragma once
// COmzResObject3D: a LightWave object file as a resource of the demo. It owns
// one triangle mesh and follows its "Filename" property: when the name
// differs from the one last loaded, the old mesh is dropped and the new file
// is read. A failed load leaves no mesh and is not retried until the name
// changes.
#include <string>

#include "anim/OmzPropString.h"
#include "resources/OmzResource.h"

class OGLObject;

class COmzResObject3D : public COmzResource {
public:
    COmzResObject3D();
    ~COmzResObject3D() override;

    void Update() override;
    // The mesh, or null; no reference is given to the caller.
    OGLObject* GetMesh() const { return m_pMesh; }
    COmzPropString* GetFilenameProperty() const { return m_pFilename; }

private:
    COmzPropString* m_pFilename;
    OGLObject* m_pMesh;
    std::string m_strLoaded;
};
