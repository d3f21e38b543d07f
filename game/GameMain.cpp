// The Game program: one window showing the dice game, frames paced to at
// most 60 a second whenever no event is waiting. Any key charges a throw,
// its release in the window throws.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "DisplayCheck.h"
#include "GameKeys.h"
#include "GameScript.h"
#include "GameShell.h"
#include "OmzGame.h"
#include "SdlPresenter.h"
#include "surface/OmzSurface.h"

namespace {

// Puts a space bar event in SDL's own queue, so a scripted key goes through the same polling in
// main as a pressed one. The repeat count is zero because the shell ignores repeated presses.
void PushKey(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = 0;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    e.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&e);
}

// Plays the due steps of the test script.
class ScriptPlayer {
public:
    // The stopwatch starts here, and main builds the player after the pictures are loaded and the
    // window is open, so neither uses up script time. The presenter and game are kept by reference
    // and have to outlive the player.
    ScriptPlayer(std::vector<GameScriptStep> steps, SdlPresenter& presenter, const COmzGame& game)
        : m_steps(std::move(steps)), m_next(0), m_presenter(presenter), m_game(game), m_chrono(SystemClock())
    {
    }

    void Run()
    {
        // All due steps run in one call. A step timed before its predecessor waits behind it: with
        // 2.0 followed by 1.0, both run at 2.0 seconds.
        while (m_next < m_steps.size() && m_chrono.GetTime() >= m_steps[m_next].seconds) {
            const GameScriptStep& step = m_steps[m_next++];
            if (step.action == "down")
                PushKey(SDL_KEYDOWN);
            else if (step.action == "up")
                PushKey(SDL_KEYUP);
            else if (step.action == "shot")
                m_presenter.RequestShot(step.argument, &m_game);
            else if (step.action == "quit") {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        }
    }

private:
    std::vector<GameScriptStep> m_steps;
    size_t m_next;
    SdlPresenter& m_presenter;
    const COmzGame& m_game;
    GameChrono m_chrono;
};

} // namespace

int main(int, char**)
{
    std::vector<GameScriptStep> script;
    const char* scriptPath = std::getenv("OMZ_GAME_SCRIPT");
    // An unset or empty variable means no script. An unreadable one ends the program with status 2
    // before SDL starts, while display and window failures give 1.
    if (scriptPath && *scriptPath && !ReadGameScript(scriptPath, script))
        return 2;

    const std::string noDisplay = MissingDisplayReason();
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "Game: %s; start it on a desktop, or choose a video driver with SDL_VIDEODRIVER\n",
                     noDisplay.c_str());
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Game: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    // The block below closes before SDL_Quit, so the presenter and game are destroyed while SDL is
    // still running.
    int status = 0;
    {
        // Every picture loads here, before the window opens.
        COmzGame game;
        SdlPresenter presenter;
        if (presenter.Open(game.m_pScreen->width, game.m_pScreen->height)) {
            GameShell shell(game, SystemClock(), presenter);
            ScriptPlayer player(std::move(script), presenter, game);
            bool running = true;
            std::vector<GameKeyEvent> keys;
            while (running) {
                // Runs before the polling so that events it pushes are picked up in this same
                // turn.
                player.Run();
                // The whole queue at once: a focus loss is reported after the
                // releases it makes up, and those must be recognised.
                keys.clear();
                SDL_Event e;
                while (running && SDL_PollEvent(&e)) {
                    if (e.type == SDL_QUIT)
                        running = false;
                    else if (e.type == SDL_KEYDOWN)
                        keys.push_back({GameKeyEvent::Kind::Down, e.key.repeat != 0});
                    else if (e.type == SDL_KEYUP)
                        keys.push_back({GameKeyEvent::Kind::Up, false});
                    else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                        keys.push_back({GameKeyEvent::Kind::FocusLost, false});
                }
                // Key events gathered ahead of a quit are dropped.
                if (!running)
                    break;
                // A counted release plays the whole gesture inside this call, painting its frames;
                // script steps falling due meanwhile wait for the next turn.
                RouteGameKeys(shell, keys);
                shell.Paint();
            }
        } else {
            status = 1;
        }
    }
    SDL_Quit();
    return status;
}
