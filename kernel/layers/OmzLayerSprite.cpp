#include "layers/OmzLayerSprite.h"

#include <algorithm>
#include <cmath>

#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "foundation/OmzMath.h"
#include "resources/OmzResPicture.h"
#include "surface/OmzSurface.h"

namespace {

// Gives slot a surface of w x h, keeping the one it holds when the size
// matches. A new surface starts cleared.
void PrepareScratch(OMZ_Surface*& slot, int w, int h)
{
    if (slot && slot->width == w && slot->height == h)
        return;
    if (slot)
        slot->Release();
    slot = new OMZ_Surface(w, h);
    slot->AddRef();
    slot->Clear();
}

void ReleaseScratch(OMZ_Surface*& slot)
{
    if (slot)
        slot->Release();
    slot = nullptr;
}

// Holds one reference on a surface until the end of the scope.
struct SurfaceHold {
    OMZ_Surface* surface;
    ~SurfaceHold()
    {
        if (surface)
            surface->Release();
    }
};

// Where a source point lands on the frame: turned about the picture's
// centre (hw, hh), then zoomed about the layer's centre. The wave
// displacement (dx, dy) is added before the zoom.
struct Placement {
    float cx, cy, zoom, c, s, hw, hh;

    float X(float u, float v, float dx = 0.0f) const { return cx + zoom * ((u - hw) * c - (v - hh) * s + dx); }
    float Y(float u, float v, float dy = 0.0f) const { return cy + zoom * ((u - hw) * s + (v - hh) * c + dy); }
};

} // namespace

COmzLayerSprite::COmzLayerSprite(COmzDemo* demo)
    : COmzLayer(demo), m_pLayerPicture(nullptr), m_pLayerPictureBack(nullptr), m_pLayerMask(nullptr),
      m_pLayerMaskBack(nullptr)
{
    m_pAlpha = CreateInt(PROP_ALPHA, 255);
    m_pCenterX = CreateFloat(PROP_CENTER_X, 0.0f);
    m_pCenterY = CreateFloat(PROP_CENTER_Y, 0.0f);
    m_pAngle = CreateFloat(PROP_ANGLE, 0.0f, 0.0f, 6.28f);
    m_pZoom = CreateFloat(PROP_ZOOM, 1.0f, 1.0f, 8.0f);
    m_pBilinear = CreateBool(PROP_BILINEAR, true);
    m_pBilinear->SetAnimable(false);
    m_pWave = CreateBool(PROP_WAVE, true);
    m_pWave->SetAnimable(false);
    m_pWaveAmplitude = CreateFloat(PROP_WAVE_AMPLITUDE, 20.0f, 1.0f, 100.0f);
    m_pWaveOffset = CreateFloat(PROP_WAVE_OFFSET, 0.0f, 0.0f, 62.8f);
    m_pImageName = CreateString(PROP_IMAGE_NAME, "");
    m_pImageName->SetAnimable(false);
    m_pImageName->SetInterpolate(false);
    m_pMaskName = CreateString(PROP_MASK_NAME, "");
    m_pMaskName->SetAnimable(false);
    m_pMaskName->SetInterpolate(false);
}

COmzLayerSprite::~COmzLayerSprite()
{
    ReleaseScratch(m_pLayerPicture);
    ReleaseScratch(m_pLayerPictureBack);
    ReleaseScratch(m_pLayerMask);
    ReleaseScratch(m_pLayerMaskBack);
}

bool COmzLayerSprite::Draw(OMZ_Surface* out, OMZ_Surface*)
{
    if (!out || !m_pDemo)
        return false;
    // Marks this layer as being drawn, so that a chain of picture or mask
    // names leading back here ends instead of recursing.
    DrawingScope scope(*this);
    if (!scope.Entered())
        return false;
    const SurfaceHold hold{AcquireSource()};
    OMZ_Surface* source = hold.surface;
    if (!source)
        return false;
    bool useMask = false;
    // A layer whose picture or mask chain meets a cycle draws nothing.
    if (ApplyMask(source, useMask) && !CycleFound() && source->pixels) {
        // Without a mask, a picture whose file has alpha is drawn by it.
        if (!useMask)
            if (auto* image = dynamic_cast<COmzResImage*>(m_pDemo->GetResourceByName(m_pImageName->GetValue())))
                useMask = image->HasAlpha();
        // Opacities outside a byte would overflow the blend.
        const int level = std::min(255, std::max(0, m_pAlpha->GetValue()));
        if (m_pWave->GetValue())
            DrawWavedGrid(out, source, useMask, level);
        else
            DrawQuad(out, source, useMask, level);
    }
    return false;
}

OMZ_Surface* COmzLayerSprite::AcquireSource()
{
    const std::string& name = m_pImageName->GetValue();
    if (auto* image = dynamic_cast<COmzResImage*>(m_pDemo->GetResourceByName(name))) {
        OMZ_Surface* picture = image->GetSurface();
        if (picture)
            picture->AddRef();
        return picture;
    }
    COmzLayer* layer = m_pDemo->GetLayerByName(name);
    if (!layer)
        return nullptr;
    OMZ_Surface* picture =
        RenderLayer(layer, m_pLayerPicture, m_pLayerPictureBack, COmzDemo::kWidth, COmzDemo::kHeight);
    if (!picture) {
        MarkCycle();
        return nullptr;
    }
    picture->AddRef();
    return picture;
}

bool COmzLayerSprite::ApplyMask(OMZ_Surface* source, bool& useMask)
{
    useMask = false;
    const std::string& name = m_pMaskName->GetValue();
    if (auto* image = dynamic_cast<COmzResImage*>(m_pDemo->GetResourceByName(name))) {
        useMask = true;
        // The alpha is written into the picture itself, once per mask file:
        // it stays there on the following frames.
        const std::string& filename = image->GetFilenameProperty()->GetValue();
        if (filename != m_strAppliedMask) {
            m_strAppliedMask = filename;
            if (image->GetSurface())
                source->SetAlphaChannel(image->GetSurface());
        }
        return true;
    }
    COmzLayer* layer = m_pDemo->GetLayerByName(name);
    if (!layer)
        return true;
    useMask = true;
    // A layer mask is rendered anew every frame at the picture's size.
    OMZ_Surface* mask = RenderLayer(layer, m_pLayerMask, m_pLayerMaskBack, source->width, source->height);
    if (!mask) {
        MarkCycle();
        return false;
    }
    source->SetAlphaChannel(mask);
    return true;
}

OMZ_Surface* COmzLayerSprite::RenderLayer(COmzLayer* layer, OMZ_Surface*& picture, OMZ_Surface*& back, int w, int h)
{
    PrepareScratch(picture, w, h);
    PrepareScratch(back, w, h);
    picture->Clear();
    bool resultInBack = false;
    if (!layer->DrawAsSource(picture, back, resultInBack))
        return nullptr;
    return resultInBack ? back : picture;
}

void COmzLayerSprite::DrawQuad(OMZ_Surface* out, OMZ_Surface* source, bool useMask, int level)
{
    const float a = m_pAngle->GetValue();
    const float w = float(source->width);
    const float h = float(source->height);
    const Placement p{m_pCenterX->GetValue(), m_pCenterY->GetValue(), m_pZoom->GetValue(), OMZ_Cosf(a),
                      OMZ_Sinf(a), w * 0.5f, h * 0.5f};
    const int bilinear = m_pBilinear->GetValue() ? 1 : 0;
    const float u1 = w - 1, v1 = h - 1;
    out->Mapping(source, p.X(0, 0), p.Y(0, 0), p.X(u1, 0), p.Y(u1, 0), p.X(u1, v1), p.Y(u1, v1), 0, 0, u1, 0, u1,
                 v1, bilinear, useMask, level);
    out->Mapping(source, p.X(0, 0), p.Y(0, 0), p.X(0, v1), p.Y(0, v1), p.X(u1, v1), p.Y(u1, v1), 0, 0, 0, v1, u1,
                 v1, bilinear, useMask, level);
}

void COmzLayerSprite::DrawWavedGrid(OMZ_Surface* out, OMZ_Surface* source, bool useMask, int level)
{
    const float a = m_pAngle->GetValue();
    const float w = float(source->width);
    const float h = float(source->height);
    const Placement p{m_pCenterX->GetValue(), m_pCenterY->GetValue(), m_pZoom->GetValue(), OMZ_Cosf(a),
                      OMZ_Sinf(a), w * 0.5f, h * 0.5f};
    const float amplitude = m_pWaveAmplitude->GetValue();
    const float offset = m_pWaveOffset->GetValue();
    const float cw = w / kWaveCells;
    const float ch = h / kWaveCells;

    // Frame positions of the grid vertices, (column j, row i).
    const int n = kWaveCells + 1;
    float gx[n][n], gy[n][n];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float u = j * cw;
            const float v = i * ch;
            gx[i][j] = p.X(u, v, amplitude * OMZ_Cosf(offset + 0.1f * j + 0.31f * i));
            gy[i][j] = p.Y(u, v, amplitude * OMZ_Sinf(offset + 0.4f * j + 0.23f * i));
        }
    }

    const int bilinear = m_pBilinear->GetValue() ? 1 : 0;
    for (int i = 0; i < kWaveCells; ++i) {
        const float top = i * ch;
        const float bottom = top + ch;
        for (int j = 0; j < kWaveCells; ++j) {
            const float left = j * cw;
            const float right = left + cw;
            out->Mapping(source, gx[i][j], gy[i][j], gx[i][j + 1], gy[i][j + 1], gx[i + 1][j + 1], gy[i + 1][j + 1],
                         left, top, right, top, right, bottom, bilinear, useMask, level);
            out->Mapping(source, gx[i][j], gy[i][j], gx[i + 1][j], gy[i + 1][j], gx[i + 1][j + 1], gy[i + 1][j + 1],
                         left, top, left, bottom, right, bottom, bilinear, useMask, level);
        }
    }
}

void COmzLayerSprite::DrawEditMarks(OMZ_Surface* target)
{
    DrawCenterMarks(target, m_pCenterX, m_pCenterY);
}

void COmzLayerSprite::BeginDrag(float x, float y)
{
    BeginCenterDrag(x, y, m_pCenterX, m_pCenterY);
}

void COmzLayerSprite::Drag(float x, float y, unsigned)
{
    CenterDrag(x, y, m_pCenterX, m_pCenterY);
}

OMZ_REGISTER_LAYER(COmzLayerSprite, "AddLayerSprite", "sprite image %d");
