/*
 * Replays one turn's key events into the shell, looking ahead from each release to tell a real one
 * from one caused by a focus loss.
 */
#include "GameKeys.h"

#include <cstddef>

#include "GameShell.h"

namespace {

bool ReleasedByFocusLoss(const std::vector<GameKeyEvent>& events, std::size_t i)
{
    // With Up, Up, FocusLost both releases are dropped; with Up, Down, FocusLost the Down ends the
    // search and the release counts.
    for (std::size_t j = i + 1; j < events.size(); ++j) {
        if (events[j].kind == GameKeyEvent::Kind::FocusLost)
            return true;
        if (events[j].kind != GameKeyEvent::Kind::Up)
            return false;
    }
    return false;
}

} // namespace

void RouteGameKeys(GameShell& shell, const std::vector<GameKeyEvent>& events)
{
    for (std::size_t i = 0; i < events.size(); ++i) {
        switch (events[i].kind) {
        case GameKeyEvent::Kind::Down:
            shell.OnKeyDown(events[i].repeat);
            break;
        case GameKeyEvent::Kind::Up:
            if (!ReleasedByFocusLoss(events, i))
                shell.OnKeyUp();
            break;
        case GameKeyEvent::Kind::FocusLost:
            break;
        }
    }
}
