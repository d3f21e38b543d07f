/*
 * Keeps an OpenGL texture in step with a surface's pixels. Upload creates the texture at its first
 * use, gives it new storage when the size changes and otherwise refills it; the destructor deletes
 * it, so the GL context must still be current then.
 */
#include "SurfaceTexture.h"

#include <cstdint>

#include <SDL_opengl.h>

#include "surface/OmzSurface.h"

SurfaceTexture::~SurfaceTexture()
{
    if (m_texture) {
        GLuint name = m_texture;
        glDeleteTextures(1, &name);
    }
}

void SurfaceTexture::Upload(const OMZ_Surface& surface)
{
    if (surface.PixelCount() == 0)
        return;
    if (!m_texture) {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_texture = name;
    }
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Unpack settings belong to the whole context and other code may have changed them; a row
    // length of 0 means rows follow each other at the texture's width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (surface.width != m_width || surface.height != m_height) {
        m_width = surface.width;
        m_height = surface.height;
        // Nearest sampling: the preview shows the demo's own pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, m_width, m_height, 0, GL_BGRA, GL_UNSIGNED_BYTE, surface.pixels);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, surface.pixels);
    }
}

void* SurfaceTexture::Id() const
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(m_texture));
}
