#include "GameShell.h"

#include "OmzGame.h"

namespace {
// The stretch factor of the view: single-precision 1.4 widened to double.
const double kViewScale = double(1.4f);
} // namespace

int GameViewWidth(int surfaceWidth) { return int(surfaceWidth * kViewScale); }
int GameViewHeight(int surfaceHeight) { return int(surfaceHeight * kViewScale); }

GamePresenter::~GamePresenter() = default;

GameShell::GameShell(COmzGame& game, GameClock& clock, GamePresenter& presenter)
    : m_game(game), m_clock(clock), m_presenter(presenter), m_chronoCharge(clock), m_chronoFrame(clock)
{
    m_chronoFrame.Reset();
}

void GameShell::Paint()
{
    while (m_chronoFrame.GetTime() < kFramePeriod)
        m_clock.SleepOneMillisecond();
    m_chronoFrame.Reset();
    m_game.RunFrame();
    m_presenter.Present(*m_game.m_pScreen);
}

void GameShell::OnKeyDown(bool alreadyDown)
{
    if (alreadyDown || m_game.m_bThrowing || m_game.m_bTitle)
        return;
    m_chronoCharge.Reset();
    m_game.m_chronoPower.Reset();
    m_game.m_bCharging = true;
    m_game.m_bHideResult = false;
}

void GameShell::OnKeyUp()
{
    // A release counts even when its press was ignored (for example pressed
    // during the title): the charge is then the time since the last reset.
    if (m_game.m_bThrowing || m_game.m_bTitle)
        return;
    float charge = float(m_chronoCharge.GetTime());
    if (charge > kMaxCharge)
        charge = kMaxCharge;
    m_game.m_bCharging = false;
    m_game.m_bGesture = true;
    m_chronoCharge.Reset();
    // The gesture runs its own frames without handling other events.
    for (;;) {
        m_game.m_fHandLift = float(2.0 * m_chronoCharge.GetTime());
        if (m_game.m_fHandLift > 0.5f)
            break;
        Paint();
    }
    m_game.m_bGesture = false;
    m_game.Launch(charge);
}
