#include "SdlPresenter.h"

#include <cstdio>

#include "OmzGame.h"
#include "surface/OmzSurface.h"

SdlPresenter::SdlPresenter() : m_pWindow(nullptr), m_iSurfaceWidth(0), m_iSurfaceHeight(0), m_pShotGame(nullptr) {}

SdlPresenter::~SdlPresenter()
{
    if (m_pWindow)
        SDL_DestroyWindow(m_pWindow);
}

bool SdlPresenter::Open(int width, int height)
{
    m_iSurfaceWidth = width;
    m_iSurfaceHeight = height;
    // The window's framebuffer in plain memory, not through a GL renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    m_pWindow = SDL_CreateWindow("Game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GameViewWidth(width),
                                 GameViewHeight(height), SDL_WINDOW_RESIZABLE);
    if (!m_pWindow) {
        std::fprintf(stderr, "Game: cannot open the window: %s\n", SDL_GetError());
        return false;
    }
    if (!SDL_GetWindowSurface(m_pWindow)) {
        std::fprintf(stderr, "Game: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void SdlPresenter::Present(OMZ_Surface& screen)
{
    if (!m_pWindow || screen.width != m_iSurfaceWidth || screen.height != m_iSurfaceHeight || !screen.pixels)
        return;
    // Fetched every frame: a resized window gets a new framebuffer. A frame
    // that cannot be shown is skipped; the next one tries again.
    SDL_Surface* target = SDL_GetWindowSurface(m_pWindow);
    if (!target)
        return;
    // The surface's alpha byte is not opacity once a frame is finished, so
    // the frame is read as 0x00RRGGBB.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(screen.pixels, screen.width, screen.height, 32,
                                                            screen.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!frame)
        return;
    // The image keeps its size whatever the window's: a larger window shows
    // black beyond it, a smaller one crops it.
    SDL_Rect view{0, 0, GameViewWidth(screen.width), GameViewHeight(screen.height)};
    if (target->w > view.w || target->h > view.h)
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect stretched = view;
    SDL_BlitScaled(frame, nullptr, target, &stretched);
    SDL_FreeSurface(frame);
    if (!m_shotPath.empty())
        SaveShot(screen, target, view);
    SDL_UpdateWindowSurface(m_pWindow);
}

void SdlPresenter::RequestShot(const std::string& path, const COmzGame* game)
{
    m_shotPath = path;
    m_pShotGame = game;
}

void SdlPresenter::SaveShot(OMZ_Surface& screen, SDL_Surface* target, const SDL_Rect& view)
{
    const std::string path = m_shotPath;
    m_shotPath.clear();

    // Both pictures as 24-bit BMP files.
    SDL_Surface* windowShot = SDL_CreateRGBSurfaceWithFormat(0, view.w, view.h, 24, SDL_PIXELFORMAT_BGR24);
    SDL_Surface* surfaceShot = SDL_CreateRGBSurfaceWithFormatFrom(
        screen.pixels, screen.width, screen.height, 32, screen.width * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* surface24 = surfaceShot ? SDL_ConvertSurfaceFormat(surfaceShot, SDL_PIXELFORMAT_BGR24, 0) : nullptr;
    SDL_Rect source = view;
    if (!windowShot || SDL_BlitSurface(target, &source, windowShot, nullptr) != 0 ||
        SDL_SaveBMP(windowShot, (path + ".bmp").c_str()) != 0 || !surface24 ||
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
