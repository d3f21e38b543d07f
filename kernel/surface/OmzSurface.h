#pragma once
// OMZ_Surface: a block of 32-bit pixels 0xAARRGGBB (memory bytes blue, green,
// red, alpha), row-major with no padding, and every drawing operation of the
// kernel. The operations live in one source file per family:
//   SurfaceCore.cpp     construction, whole-surface operations, Plot, Line
//   SurfaceLoad.cpp     picture loading by kind, BMP, Init, SetAlphaChannel
//   SurfaceLoadJpeg.cpp, SurfaceLoadPng.cpp  the JPEG and PNG decoders
//   SurfaceBob*.cpp     the PutBob family
//   SurfaceMapping*.cpp texture-mapped triangles, samplers, DrawSprite
//   SurfaceFilter*.cpp  whole-frame filters and sub-pixel lines
#include <cstdint>

#include "foundation/OmzObject.h"

// A pixel as one value or as its bytes in memory order.
union PIXEL32 {
    uint32_t value;
    struct {
        uint8_t b, g, r, a;
    } bytes;
};

class OMZ_Surface : public COmzObject {
public:
    // A surface of width x height pixels, not initialised. Negative sizes give
    // an empty surface.
    OMZ_Surface(int width, int height);
    // An empty surface (0 x 0, no pixels) until a loader or Init sizes it.
    OMZ_Surface();
    ~OMZ_Surface() override;

    OMZ_Surface(const OMZ_Surface&) = delete;
    OMZ_Surface& operator=(const OMZ_Surface&) = delete;

    // ---- Surface core ----
    void Clear();
    void InverseVideo();
    void Sub(int amount);
    void Add(int amount);
    void Mul(int factor);
    void Copy(OMZ_Surface* source);
    void Plot(int x, int y, uint32_t colour);
    void Line(int x1, int y1, int x2, int y2, uint32_t colour);

    // ---- Picture loading ----
    // Loaders return 0 on success; on failure the surface is left empty
    // (LoadBMP keeps it) and the result is not 0.
    // A PNG is known by its signature whatever its name; any other file is a
    // BMP when its name ends in a lower-case 'p', else a JPEG. hasAlpha,
    // when given, tells whether the file gave the pixels an alpha channel
    // (only a PNG with one, or with a transparent colour, does).
    int LoadFile(const char* path, bool* hasAlpha = nullptr);
    int LoadBMP(const char* path);
    int LoadJPEG(const char* path);
    int LoadPNG(const char* path, bool* hasAlpha = nullptr);
    // LoadJPEG's result for a JPEG of 12-bit samples, which the decoder
    // cannot read.
    static constexpr int kJpeg12Bit = 12;
    void Init(char* text);
    void SetAlphaChannel(OMZ_Surface* mask);

    // ---- Bobs ----
    void PutBob(OMZ_Surface* src, int x, int y);
    void PutBobByCenter(OMZ_Surface* src, int cx, int cy);
    void PutBobAdd(OMZ_Surface* src, int x, int y);
    void PutBobAddByCenter(OMZ_Surface* src, int cx, int cy);
    void PutBobMix(OMZ_Surface* src, int x, int y, int level);
    void PutBobByCenterMix(OMZ_Surface* src, int cx, int cy, int level);
    void PutBobAddMix(OMZ_Surface* src, int x, int y, int level);
    void PutBobAddByCenterMix(OMZ_Surface* src, int cx, int cy, int level);
    void PutBobIncMix(OMZ_Surface* src, int x, int y, int level);
    void PutBobIncByCenterMix(OMZ_Surface* src, int cx, int cy, int level);
    void PutBobZoom(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1);
    void PutBobAddZoom(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1);
    void PutBobZoomMix(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1,
                       unsigned char level);
    void PutBobAddZoomMix(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1,
                          unsigned char level);
    void PutBobSubZoomMix(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1,
                          unsigned char level);
    void PutBobIncZoomMix(OMZ_Surface* src, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1,
                          unsigned char level);
    void PutBobZoomByCenter(OMZ_Surface* src, int cx, int cy, float zoom);
    void PutBobAddZoomByCenter(OMZ_Surface* src, int cx, int cy, float zoom);
    void PutBobZoomByCenterMix(OMZ_Surface* src, int cx, int cy, float zoom, int level);
    void PutBobAddZoomByCenterMix(OMZ_Surface* src, int cx, int cy, float zoom, int level);
    void PutBobSubZoomByCenterMix(OMZ_Surface* src, int cx, int cy, float zoom, int level);
    void PutBobIncZoomByCenterMix(OMZ_Surface* src, int cx, int cy, float zoom, int level);
    void PutBobAlpha(OMZ_Surface* src, int x, int y);
    void PutBobByCenterAlpha(OMZ_Surface* src, int cx, int cy);

    // ---- Sprites and texture-mapped triangles ----
    int GetPixelRGB_BiLinear256(int x, int y);
    void GetPixelRGB_BiLinear256alpha(PIXEL32& out, const int& x, const int& y, const bool& withAlpha) const;
    void Mapping(OMZ_Surface* texture, float xA, float yA, float xB, float yB, float xC, float yC, float uA,
                 float vA, float uB, float vB, float uC, float vC, int bilinear, bool useTextureAlpha, int level);
    void Mapping(OMZ_Surface* texture, float xA, float yA, float xB, float yB, float xC, float yC, float uA,
                 float vA, float uB, float vB, float uC, float vC, int bilinear);
    void MappingZB(unsigned short* zbuffer, OMZ_Surface* texture, float xA, float yA, float xB, float yB, float xC,
                   float yC, float uA, float vA, float zA, float uB, float vB, float zB, float uC, float vC, float zC,
                   int bilinear);
    void DrawSprite(OMZ_Surface* sprite, bool useSpriteAlpha, float x, float y, float zoom, float angle, int level,
                    bool bilinear);

    // ---- Whole-frame filters and sub-pixel lines ----
    void RadialBlur(int cx, int cy, float level);
    void Max(OMZ_Surface* src, int rx, int ry);
    void Min(OMZ_Surface* src, int rx, int ry);
    void Dispersion(OMZ_Surface* src, OMZ_Surface* map, float level);
    void Dispersion2(OMZ_Surface* src, OMZ_Surface* map, float unused);
    void Parasitize(float level);
    void PutBobBlur(OMZ_Surface* src, int unused1, int unused2, float angle, float frequency);
    void Fade(OMZ_Surface* a, OMZ_Surface* b, float t);
    void LineSub(float x1, float y1, float x2, float y2, uint32_t colour);
    void LineAntialias(float x1, float y1, float x2, float y2, int intensity);

    // Number of pixels the array holds (0 for an empty surface).
    int PixelCount() const { return pixels ? width * height : 0; }

    int width;
    int height;
    uint32_t* pixels;

private:
    void BMP_24to32(const unsigned char* triplets, uint32_t* out);
    // Replaces the pixel array by a new one of w x h (nothing for 0 x 0).
    void Reallocate(int w, int h);
};
