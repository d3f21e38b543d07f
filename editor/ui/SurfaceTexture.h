#pragma once
// A demo surface shown by the interface: one OpenGL texture of the surface's
// size, refilled from its pixels (0xAARRGGBB words, bytes blue, green, red,
// alpha in memory) whenever the picture changes. The alpha byte is ignored:
// the texture is opaque.
#include <cstdint>

class OMZ_Surface;

class SurfaceTexture {
public:
    SurfaceTexture() = default;
    ~SurfaceTexture();
    SurfaceTexture(const SurfaceTexture&) = delete;
    SurfaceTexture& operator=(const SurfaceTexture&) = delete;

    // Copies the surface's pixels into the texture (created or resized as
    // needed). Needs the window's GL context to be current.
    void Upload(const OMZ_Surface& surface);
    // The texture name as Dear ImGui's texture identifier (0: none yet).
    void* Id() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    unsigned m_texture = 0;
    int m_width = 0;
    int m_height = 0;
};
