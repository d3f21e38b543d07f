#pragma once
// Picture resources: a still image (COmzResImage) and the picture a video
// layer shows (COmzResVideo). Both follow their "Filename" property: when it
// differs from the name last loaded, the old picture is dropped and the new
// file is read (a PNG by its signature; otherwise a BMP when the name ends
// in a lower-case 'p', else a JPEG). A failed load is not retried until the
// name changes.
#include <string>

#include "anim/OmzPropString.h"
#include "resources/OmzResource.h"

class OMZ_Surface;

class COmzResPicture : public COmzResource {
public:
    COmzResPicture();
    ~COmzResPicture() override;

    void Update() override;
    // The picture, or null; no reference is given to the caller.
    OMZ_Surface* GetSurface() const { return m_pSurface; }
    COmzPropString* GetFilenameProperty() const { return m_pFilename; }
    // Why the file named could not be loaded when the reason is one the
    // maker can act on ("12-bit JPEG is not supported: ..."); empty otherwise.
    const char* GetLoadProblem() const;
    // Whether the picture's file gave it an alpha channel (a PNG with one,
    // or with a transparent colour): sprites then draw by it.
    bool HasAlpha() const { return m_pSurface && m_bAlpha; }

protected:
    COmzPropString* m_pFilename;
    OMZ_Surface* m_pSurface;
    std::string m_strLoaded;
    int m_iLoadResult;
    bool m_bAlpha;
};

class COmzResImage : public COmzResPicture {};
class COmzResVideo : public COmzResPicture {};
