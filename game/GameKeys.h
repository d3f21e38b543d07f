#pragma once
// The key events of one turn of the event loop, handed to the shell in order.
//
// When the window loses the keyboard focus the platform layer makes up a
// release for every key still held, just before it reports the focus loss.
// Such a release did not come from the view, so it does not throw: the
// charge goes on until a real release arrives.
#include <vector>

class GameShell;

struct GameKeyEvent {
    enum class Kind { Down, Up, FocusLost };
    Kind kind = Kind::Down;
    bool repeat = false; // Down: auto-repeat of a key already held
};

// Dispatches events to the shell in order, leaving out the releases that the
// focus loss right behind them made up (only other releases may stand
// between them and the focus loss).
void RouteGameKeys(GameShell& shell, const std::vector<GameKeyEvent>& events);
