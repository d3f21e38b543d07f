#include "SdlPresenter.h"

#include <cstdio>
#include <vector>

#include "OmzGame.h"
#include "surface/OmzSurface.h"

SdlPresenter::SdlPresenter()
    : m_pWindow(nullptr), m_pRenderer(nullptr), m_pTexture(nullptr), m_iSurfaceWidth(0), m_iSurfaceHeight(0),
      m_pShotGame(nullptr)
{
}

SdlPresenter::~SdlPresenter()
{
    if (m_pTexture)
        SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer)
        SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow)
        SDL_DestroyWindow(m_pWindow);
}

bool SdlPresenter::Open(int width, int height)
{
    m_iSurfaceWidth = width;
    m_iSurfaceHeight = height;
    // Nearest-pixel stretching keeps every shown pixel one of the surface's.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    m_pWindow = SDL_CreateWindow("Game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GameViewWidth(width),
                                 GameViewHeight(height), SDL_WINDOW_RESIZABLE);
    if (!m_pWindow) {
        std::fprintf(stderr, "Game: cannot open the window: %s\n", SDL_GetError());
        return false;
    }
    m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
    if (!m_pRenderer)
        m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!m_pRenderer) {
        std::fprintf(stderr, "Game: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_pTexture) {
        std::fprintf(stderr, "Game: cannot create the frame texture: %s\n", SDL_GetError());
        return false;
    }
    // The surface's alpha byte is not opacity once a frame is finished.
    SDL_SetTextureBlendMode(m_pTexture, SDL_BLENDMODE_NONE);
    return true;
}

void SdlPresenter::Present(OMZ_Surface& screen)
{
    if (!m_pTexture || screen.width != m_iSurfaceWidth || screen.height != m_iSurfaceHeight || !screen.pixels)
        return;
    SDL_UpdateTexture(m_pTexture, nullptr, screen.pixels, screen.width * int(sizeof(uint32_t)));
    SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
    SDL_RenderClear(m_pRenderer);
    // The image keeps its size whatever the window's: a larger window shows
    // black beyond it, a smaller one crops it.
    const SDL_Rect view{0, 0, GameViewWidth(screen.width), GameViewHeight(screen.height)};
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, &view);
    if (!m_shotPath.empty())
        SaveShot(screen);
    SDL_RenderPresent(m_pRenderer);
}

void SdlPresenter::RequestShot(const std::string& path, const COmzGame* game)
{
    m_shotPath = path;
    m_pShotGame = game;
}

void SdlPresenter::SaveShot(OMZ_Surface& screen)
{
    const std::string path = m_shotPath;
    m_shotPath.clear();

    const int vw = GameViewWidth(screen.width), vh = GameViewHeight(screen.height);
    std::vector<unsigned char> window(size_t(vw) * vh * 3);
    const SDL_Rect view{0, 0, vw, vh};
    if (SDL_RenderReadPixels(m_pRenderer, &view, SDL_PIXELFORMAT_BGR24, window.data(), vw * 3) != 0)
        std::fprintf(stderr, "Game: cannot read the window back: %s\n", SDL_GetError());
    SDL_Surface* windowShot =
        SDL_CreateRGBSurfaceWithFormatFrom(window.data(), vw, vh, 24, vw * 3, SDL_PIXELFORMAT_BGR24);
    SDL_Surface* surfaceShot = SDL_CreateRGBSurfaceWithFormatFrom(
        screen.pixels, screen.width, screen.height, 32, screen.width * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* surface24 = surfaceShot ? SDL_ConvertSurfaceFormat(surfaceShot, SDL_PIXELFORMAT_BGR24, 0) : nullptr;
    if (!windowShot || SDL_SaveBMP(windowShot, (path + ".bmp").c_str()) != 0 || !surface24 ||
        SDL_SaveBMP(surface24, (path + "-surface.bmp").c_str()) != 0)
        std::fprintf(stderr, "Game: cannot save the screenshot %s: %s\n", path.c_str(), SDL_GetError());
    SDL_FreeSurface(windowShot);
    SDL_FreeSurface(surfaceShot);
    SDL_FreeSurface(surface24);

    if (FILE* f = std::fopen((path + ".txt").c_str(), "w")) {
        const COmzGame* g = m_pShotGame;
        if (g)
            std::fprintf(f, "title=%d throwing=%d charging=%d gesture=%d won=%d hideResult=%d\n", g->m_bTitle,
                         g->m_bThrowing, g->m_bCharging, g->m_bGesture, g->m_bWon, g->m_bHideResult);
        std::fclose(f);
    }
}
