/*
 * Keeps one surface in step with a filename property: Update compares the name with the last one
 * tried, replaces the surface, and leaves the load result for GetLoadProblem.
 */
#include "resources/OmzResPicture.h"

#include "demo/OmzClassRegistry.h"
#include "surface/OmzSurface.h"

COmzResPicture::COmzResPicture()
    : m_pFilename(new COmzPropString(this, PROP_FILENAME)), m_pSurface(nullptr), m_iLoadResult(0), m_bAlpha(false)
{
    m_pFilename->AddRef();
    AppendProperty(m_pFilename);
}

COmzResPicture::~COmzResPicture()
{
    m_pFilename->Release();
    if (m_pSurface)
        m_pSurface->Release();
}

void COmzResPicture::Update()
{
    const std::string& name = m_pFilename->GetValue();
    if (name == m_strLoaded)
        return;
    if (m_pSurface) {
        m_pSurface->Release();
        m_pSurface = nullptr;
    }
    m_strLoaded = name;
    m_iLoadResult = 0;
    m_bAlpha = false;
    if (name.empty())
        return;
    OMZ_Surface* picture = new OMZ_Surface();
    picture->AddRef();
    m_iLoadResult = picture->LoadFile(name.c_str(), &m_bAlpha);
    // Success is judged by whether there are pixels, not by the result code, which stays in
    // m_iLoadResult after the surface is released.
    if (picture->PixelCount() == 0) {
        picture->Release();
        return;
    }
    // The reference taken above passes to the member, so no second AddRef is needed.
    m_pSurface = picture;
}

const char* COmzResPicture::GetLoadProblem() const
{
    if (!m_pSurface && m_iLoadResult == OMZ_Surface::kJpeg12Bit)
        return "12-bit JPEG is not supported: convert it to 8-bit";
    return "";
}

OMZ_REGISTER_RESOURCE(COmzResImage, "AddResImage", "image %d");
OMZ_REGISTER_RESOURCE(COmzResVideo, "AddResVideo", "video %d");
