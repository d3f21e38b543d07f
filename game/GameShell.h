#pragma once
// The window-independent part of the program: frame pacing and the keyboard
// protocol that charges and launches a throw. The platform layer feeds it key
// events and idle turns, and shows each finished frame through a presenter.
#include "GameClock.h"

class COmzGame;
class OMZ_Surface;

// The drawing area of the window: the surface size times the
// single-precision 1.4, truncated (716 x 629 for 512 x 450).
int GameViewWidth(int surfaceWidth);
int GameViewHeight(int surfaceHeight);

class GamePresenter {
public:
    virtual ~GamePresenter();
    // Shows the finished 512 x 450 frame.
    virtual void Present(OMZ_Surface& screen) = 0;
};

class GameShell {
public:
    // Frames are at least this far apart: the single-precision value of 1/60 s.
    static constexpr double kFramePeriod = double(1.0f / 60.0f);
    // The longest charge, in seconds of key hold.
    static constexpr float kMaxCharge = 1.0f;

    GameShell(COmzGame& game, GameClock& clock, GamePresenter& presenter);

    // One paced frame: waits out the frame period in 1 ms sleeps, runs the
    // game for one frame and presents it.
    void Paint();
    // A key went down; alreadyDown marks the auto-repeat of a held key.
    void OnKeyDown(bool alreadyDown);
    // A key went up: a quarter second of gesture frames, then the throw.
    void OnKeyUp();

private:
    COmzGame& m_game;
    GameClock& m_clock;
    GamePresenter& m_presenter;
    GameChrono m_chronoCharge;
    GameChrono m_chronoFrame;
};
