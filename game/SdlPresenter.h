#pragma once
// Shows the game's frames in an SDL window: the 512 x 450 surface is
// stretched (nearest pixel) straight into the window's own framebuffer over
// the 716 x 629 drawing area, 1.4 times the surface in each direction. No
// GPU path is involved: on a machine without one a GL renderer would cost
// several times the game itself. Can also save the next presented frame as
// screenshots (the program's test hook).
#include <string>

#include <SDL.h>

#include "GameShell.h"

class COmzGame;

class SdlPresenter : public GamePresenter {
public:
    SdlPresenter();
    ~SdlPresenter() override;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    // Opens the window "Game" sized for a surface of width x height; false
    // (with the reason on standard error) if SDL cannot.
    bool Open(int width, int height);
    SDL_Window* Window() const { return m_pWindow; }

    void Present(OMZ_Surface& screen) override;

    // After the next Present: writes path.bmp (the window), path-surface.bmp
    // (the surface) and path.txt (the state flags of game).
    void RequestShot(const std::string& path, const COmzGame* game);

private:
    void SaveShot(OMZ_Surface& screen, SDL_Surface* target, const SDL_Rect& view);

    SDL_Window* m_pWindow;
    int m_iSurfaceWidth;
    int m_iSurfaceHeight;
    std::string m_shotPath;
    const COmzGame* m_pShotGame;
};
