// The dice game without a window: title phase, throws from launch to rest,
// the win/lose rule, the power bar, the keyboard protocol and pacing, and
// what happens when pictures are missing or wrongly sized.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GameKeys.h"
#include "GameShell.h"
#include "OmzGame.h"
#include "support/TestFiles.h"
#include "surface/OmzSurface.h"

namespace fs = std::filesystem;

namespace {

const int W = COmzGame::kScreenWidth;
const int H = COmzGame::kScreenHeight;

// Time that moves only when told to; a millisecond sleep moves it by 1 ms.
class ManualClock : public GameClock {
public:
    double Now() override { return now; }
    void SleepOneMillisecond() override { now += 0.001; }
    // In seconds. Tests advance it directly, and only differences between readings matter.
    double now = 100.0;
};

// Draws nothing and notes the clock at each presented frame, so one list gives both the number of
// frames and their spacing.
class CountingPresenter : public GamePresenter {
public:
    explicit CountingPresenter(ManualClock& clock) : m_clock(clock) {}
    void Present(OMZ_Surface&) override { times.push_back(m_clock.now); }
    std::vector<double> times;

private:
    ManualClock& m_clock;
};

std::vector<std::string> SourceData() { return {OMZ_SOURCE_DIR}; }

// The phases are static members shared by all games, so without this reset a test would start from
// whatever an earlier one left behind.
void ResetPhases()
{
    COmzGame::s_fHandPhase = COmzGame::s_fControlPhase = COmzGame::s_fResultPhase = 0.0f;
}

bool SamePixels(const OMZ_Surface& a, const OMZ_Surface& b)
{
    // Sizes go first: the loop below indexes both surfaces with the pixel count of a.
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int i = 0; i < a.PixelCount(); ++i)
        if (a.pixels[i] != b.pixels[i])
            return false;
    return true;
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPhases(); }
    // Moves past the title phase.
    void SkipTitle(COmzGame& game)
    {
        // The frame that finds the title time elapsed clears m_bTitle and already draws the game,
        // so callers start one game frame in.
        clock.now += COmzGame::kTitleSeconds;
        game.RunFrame();
        ASSERT_FALSE(game.m_bTitle);
    }
    ManualClock clock;
};

TEST_F(GameTest, StartsInTheTitleWithTheBlockUpright)
{
    COmzGame game(clock, SourceData());
    EXPECT_TRUE(game.m_bTitle);
    EXPECT_FALSE(game.m_bThrowing);
    EXPECT_TRUE(game.m_bHideResult);
    EXPECT_EQ(game.m_pScreen->width, W);
    EXPECT_EQ(game.m_pScreen->height, H);
    EXPECT_FLOAT_EQ(game.m_vBlockPos.y, -1.0f);
    for (OMZ_Surface* face : game.m_pFace) {
        EXPECT_EQ(face->width, 256);
        EXPECT_EQ(face->height, 256);
    }
    EXPECT_EQ(game.m_pHand->GetRefCount(), 1);
    EXPECT_EQ(game.m_pScreen->GetRefCount(), 1);
}

TEST_F(GameTest, TheFirstFiveSecondsShowOnlyTheTitle)
{
    COmzGame game(clock, SourceData());
    const double start = clock.now;
    // 4.999 probes the last moment of the title; exactly 5.0, tested below, already belongs to the
    // game.
    for (double t : {0.0, 0.5, 2.0, 4.999}) {
        clock.now = start + t;
        game.RunFrame();
        EXPECT_TRUE(SamePixels(*game.m_pScreen, *game.m_pTitle)) << "at " << t << " s";
        EXPECT_TRUE(game.m_bTitle);
    }
    EXPECT_EQ(COmzGame::s_fHandPhase, 0.0f) << "nothing else moves during the title";

    clock.now = start + 5.0;
    game.RunFrame();
    EXPECT_FALSE(game.m_bTitle);
    EXPECT_FALSE(SamePixels(*game.m_pScreen, *game.m_pTitle));
    // Away from the block and the sprites, the frame is the background.
    for (int x = 0; x < W; ++x)
        EXPECT_EQ(game.m_pScreen->pixels[5 * W + x], game.m_pBackground->pixels[5 * W + x]);
}

TEST_F(GameTest, LaunchSpeedsFollowTheCharge)
{
    // Both ends of the charge range. The spin is -6 * (0.35 + 0.25 * charge), so a full charge
    // gives -6 * 0.6 = -3.6 and an empty one -6 * 0.35 = -2.1. The sideways speed does not depend
    // on the charge.
    struct Case {
        float charge, spin, velY;
    };
    for (const Case& c : {Case{1.0f, -3.6f, -12.0f}, Case{0.0f, -2.1f, -7.0f}}) {
        COmzGame game(clock, SourceData());
        game.m_bCharging = true;
        game.Launch(c.charge);
        EXPECT_TRUE(game.m_bThrowing);
        EXPECT_FALSE(game.m_bCharging);
        EXPECT_FLOAT_EQ(game.m_fSpin, c.spin);
        EXPECT_FLOAT_EQ(game.m_fVelY, c.velY);
        EXPECT_EQ(game.m_fVelX, -3.0f);
        EXPECT_EQ(game.m_fAngle, 0.0f);
        EXPECT_EQ(game.m_vBlockPos.x, 0.0f);
        EXPECT_EQ(game.m_vBlockPos.y, -1.1f);
        EXPECT_EQ(game.m_vBlockPos.z, 0.0f);
    }
}

// Plays a throw to its end and checks what holds on the way.
TEST_F(GameTest, ThrowsRunFromLaunchToRest)
{
    for (float charge : {1.0f, 0.0f}) {
        COmzGame game(clock, SourceData());
        SkipTitle(game);
        game.m_bHideResult = false;
        game.Launch(charge);
        int frames = 0, contacts = 0;
        float lastAngle = 0.0f;
        // The frame limit turns a throw that never settles into a failed assertion instead of an
        // endless loop.
        while (game.m_bThrowing && frames < 5000) {
            const float spinBefore = game.m_fSpin;
            // The angle this frame is about to reach, worked out beforehand: the frame that ends
            // the throw also resets m_fAngle to 0, so it could not be read afterwards.
            lastAngle = game.m_fAngle + game.m_fSpin * COmzGame::kTimeStep;
            game.RunFrame();
            ++frames;
            // The block stays in the plane z = 0 and only turns about z.
            EXPECT_EQ(game.m_vBlockPos.z, 0.0f);
            EXPECT_EQ(game.m_matBlock.m[2][2], 1.0f);
            EXPECT_EQ(game.m_matBlock.m[0][2], 0.0f);
            EXPECT_EQ(game.m_matBlock.m[1][2], 0.0f);
            // The final frame sets the spin to 0, which the check below would otherwise mistake
            // for a contact.
            if (!game.m_bThrowing)
                break;
            // Between frames the spin either stays or is a contact: 0.8 times, maybe turned.
            if (game.m_fSpin != spinBefore) {
                ++contacts;
                // The factor is applied in double and then rounded to float, as in 3.6 to 2.88 to
                // 2.304. Taking absolute values leaves the direction free to flip.
                EXPECT_FLOAT_EQ(std::fabs(game.m_fSpin), float(std::fabs(double(spinBefore)) * 0.8));
                // A spin under 0.001 ends the throw, so a block still moving cannot have one.
                EXPECT_GE(std::fabs(game.m_fSpin), 0.001f);
            }
        }
        ASSERT_FALSE(game.m_bThrowing) << "charge " << charge;
        // A loose lower bound: at 0.8 per contact, bringing 3.6 below 0.001 takes 37 contacts.
        EXPECT_GT(contacts, 10);
        // At rest: back upright at the start, result taken from the last angle.
        EXPECT_EQ(game.m_fAngle, 0.0f);
        EXPECT_EQ(game.m_fSpin, 0.0f);
        EXPECT_EQ(game.m_fVelX, 0.0f);
        EXPECT_EQ(game.m_fVelY, 0.0f);
        EXPECT_EQ(game.m_vBlockPos.y, -1.0f);
        // A throw is lost when the block ends within about 5.7 degrees of a multiple of a half
        // turn, where the sine's size is below 0.1.
        EXPECT_EQ(game.m_bWon, std::fabs(float(std::sin(double(lastAngle)))) >= 0.1f);
        std::printf("charge %.1f: %d frames, %d contacts, %s\n", double(charge), frames, contacts,
                    game.m_bWon ? "won" : "lost");
    }
}

TEST_F(GameTest, TheRestAngleDecidesWinOrLose)
{
    struct Case {
        double restAngle;
        bool won;
    };
    // asin(0.05) has a sine under the 0.1 limit and loses although the block is slightly tilted.
    // 0.5 and -0.5 both have a sine of size 0.48 and win, so the side it leans to does not matter.
    for (const Case& c : {Case{std::asin(0.05), false}, Case{0.5, true}, Case{-0.5, true}, Case{0.0, false}}) {
        COmzGame game(clock, SourceData());
        SkipTitle(game);
        game.m_bThrowing = true;
        // A spin below the rest threshold ends the throw this frame, after
        // one last tiny turn.
        game.m_fSpin = 0.0005f;
        // Starts one step short, so that the frame's own turn lands on the angle under test.
        game.m_fAngle = float(c.restAngle) - game.m_fSpin * COmzGame::kTimeStep;
        game.RunFrame();
        EXPECT_FALSE(game.m_bThrowing);
        EXPECT_EQ(game.m_bWon, c.won) << "angle " << c.restAngle;
        EXPECT_EQ(game.m_fAngle, 0.0f);
    }
}

TEST_F(GameTest, APowerBarGrowsWithTheHoldAndStopsAtTheFullWidth)
{
    struct Case {
        double held;
        int length;
    };
    // The bar is 512 pixels per second of hold, so 0.25 s gives 128, and it stops growing at one
    // second.
    for (const Case& c : {Case{0.0, 0}, Case{0.25, 128}, Case{0.5, 256}, Case{1.0, 512}, Case{3.0, 512}}) {
        COmzGame game(clock, SourceData());
        SkipTitle(game);
        game.m_bCharging = true;
        // The hold is measured from this reset, so it must come before the clock is advanced.
        game.m_chronoPower.Reset();
        clock.now += c.held;
        game.RunFrame();
        const uint32_t* px = game.m_pScreen->pixels;
        // The bar fills ten rows, 430 to 439 on a screen 450 high. The checks after the loop make
        // sure the rows just above and below, 429 and 440, are not red.
        for (int y = H - 20; y <= H - 11; ++y) {
            int length = 0;
            // Counts red pixels from the left edge; the limit W keeps a full bar from running on
            // into the next row.
            while (length < W && px[y * W + length] == 0xFF0000u)
                ++length;
            EXPECT_EQ(length, c.length) << "held " << c.held << " row " << y;
        }
        EXPECT_NE(px[(H - 21) * W], 0xFF0000u);
        EXPECT_NE(px[(H - 10) * W], 0xFF0000u);
    }
}

TEST_F(GameTest, TheResultShowsOnlyAfterAKeyPress)
{
    COmzGame game(clock, SourceData());
    SkipTitle(game);
    game.RunFrame();
    // An overlay's phase advances only when it is drawn, so the phases show which overlays a frame
    // contained without comparing pixels.
    EXPECT_EQ(COmzGame::s_fResultPhase, 0.0f);
    EXPECT_GT(COmzGame::s_fControlPhase, 0.0f);
    OMZ_Surface hidden(W, H);
    hidden.Copy(game.m_pScreen);

    game.m_bHideResult = false;
    game.RunFrame();
    EXPECT_GT(COmzGame::s_fResultPhase, 0.0f);
    // The lose picture now covers the middle of the screen.
    const int centre = (H / 2) * W + W / 2;
    EXPECT_NE(game.m_pScreen->pixels[centre], game.m_pBackground->pixels[centre]);

    // Neither overlay is drawn while charging or throwing.
    const float control = COmzGame::s_fControlPhase, result = COmzGame::s_fResultPhase;
    game.m_bCharging = true;
    game.RunFrame();
    game.m_bCharging = false;
    // Launch puts the game into its throwing state, so the next frame covers the second of the two
    // cases.
    game.Launch(0.5f);
    game.RunFrame();
    EXPECT_EQ(COmzGame::s_fControlPhase, control);
    EXPECT_EQ(COmzGame::s_fResultPhase, result);
}

TEST_F(GameTest, TheGestureLiftsTheHandAndFreezesTheBlock)
{
    COmzGame game(clock, SourceData());
    SkipTitle(game);
    game.m_bGesture = true;
    game.m_fHandLift = 0.5f;
    // Spin and speed are nonzero on purpose: if the gesture did not freeze the block, the next
    // frame would change its angle and height.
    game.m_fSpin = 1.0f;
    game.m_fVelY = 3.0f;
    const GameVec3 pos = game.m_vBlockPos;
    const float control = COmzGame::s_fControlPhase;
    game.RunFrame();
    EXPECT_EQ(game.m_fAngle, 0.0f);
    EXPECT_EQ(game.m_vBlockPos.y, pos.y);
    EXPECT_EQ(game.m_fVelY, 3.0f);
    EXPECT_EQ(COmzGame::s_fControlPhase, control) << "no control picture during the gesture";
}

// ---- The keyboard protocol and pacing.

class ShellTest : public GameTest {
protected:
    ShellTest() : game(clock, SourceData()), presenter(clock), shell(game, clock, presenter) {}
    void PastTitle()
    {
        // Goes through the shell, so this frame is recorded by the presenter too. Tests that count
        // frames therefore compare with an earlier size.
        clock.now += COmzGame::kTitleSeconds;
        shell.Paint();
    }
    // Declaration order matters: the shell is built from the game and the presenter, and all of
    // them use the clock, which the base class has already constructed.
    COmzGame game;
    CountingPresenter presenter;
    GameShell shell;
};

TEST_F(ShellTest, FramesAreAtLeastASixtiethOfASecondApart)
{
    for (int i = 0; i < 10; ++i)
        shell.Paint();
    ASSERT_EQ(presenter.times.size(), 10u);
    // Time moves only through one-millisecond sleeps here, so a wait of 16.67 ms ends at 17. The
    // small allowance absorbs rounding in the summed times.
    for (size_t i = 1; i < presenter.times.size(); ++i)
        EXPECT_GE(presenter.times[i] - presenter.times[i - 1], GameShell::kFramePeriod - 1e-9);
}

TEST_F(ShellTest, KeysDoNothingDuringTheTitle)
{
    shell.OnKeyDown(false);
    EXPECT_FALSE(game.m_bCharging);
    shell.OnKeyUp();
    EXPECT_FALSE(game.m_bThrowing);
    EXPECT_TRUE(presenter.times.empty());
}

TEST_F(ShellTest, AHeldKeyChargesFromItsFirstPressAndThrowsOnRelease)
{
    PastTitle();
    // The argument tells whether the press is an auto-repeat.
    shell.OnKeyDown(false);
    EXPECT_TRUE(game.m_bCharging);
    EXPECT_FALSE(game.m_bHideResult);
    clock.now += 0.3;
    shell.OnKeyDown(true); // auto-repeat: ignored
    clock.now += 0.2;
    const size_t before = presenter.times.size();
    shell.OnKeyUp();
    // A quarter second of gesture frames, then the throw with charge 0.5.
    const size_t gestureFrames = presenter.times.size() - before;
    // At 17 ms a frame, a quarter second holds about 15 frames; the range leaves room for one
    // either way.
    EXPECT_GE(gestureFrames, 14u);
    EXPECT_LE(gestureFrames, 16u);
    EXPECT_GT(game.m_fHandLift, 0.5f);
    EXPECT_FALSE(game.m_bGesture);
    EXPECT_FALSE(game.m_bCharging);
    EXPECT_TRUE(game.m_bThrowing);
    // The hold is 0.3 + 0.2 = 0.5 s, giving -2.85. Restarting on the repeat would leave only 0.2,
    // and the time spent on the gesture is not added to the charge.
    EXPECT_FLOAT_EQ(game.m_fSpin, -6.0f * (0.35f + 0.25f * 0.5f));
}

TEST_F(ShellTest, AChargeIsAtMostOneSecond)
{
    PastTitle();
    shell.OnKeyDown(false);
    clock.now += 4.0;
    shell.OnKeyUp();
    EXPECT_FLOAT_EQ(game.m_fSpin, -3.6f);
    EXPECT_FLOAT_EQ(game.m_fVelY, -12.0f);
}

TEST_F(ShellTest, KeysDoNothingWhileTheBlockMoves)
{
    PastTitle();
    shell.OnKeyDown(false);
    // Released at once, so the charge is 0, which still throws.
    shell.OnKeyUp();
    ASSERT_TRUE(game.m_bThrowing);
    const float spin = game.m_fSpin;
    const size_t frames = presenter.times.size();
    shell.OnKeyDown(false);
    EXPECT_FALSE(game.m_bCharging);
    shell.OnKeyUp();
    // An accepted release would have painted gesture frames, so an unchanged count shows it was
    // ignored.
    EXPECT_EQ(presenter.times.size(), frames);
    EXPECT_EQ(game.m_fSpin, spin);
}

TEST_F(ShellTest, ASecondKeyRestartsTheCharge)
{
    PastTitle();
    shell.OnKeyDown(false);
    clock.now += 0.8;
    shell.OnKeyDown(false); // another key: not a repeat
    clock.now += 0.1;
    shell.OnKeyUp();
    // Only the 0.1 s after the second press counts, giving -2.25; the first 0.8 s is dropped.
    EXPECT_FLOAT_EQ(game.m_fSpin, -6.0f * (0.35f + 0.25f * 0.1f));
}

TEST_F(ShellTest, AReleaseWhosePressWasIgnoredStillThrows)
{
    shell.OnKeyDown(false); // during the title: ignored
    PastTitle();
    clock.now += 2.0;
    shell.OnKeyUp();
    EXPECT_TRUE(game.m_bThrowing);
    // The ignored press started no charge, yet the release still measures elapsed time. Several
    // seconds have gone by, so the charge is at its limit of 1.
    EXPECT_FLOAT_EQ(game.m_fSpin, -3.6f);
}

// Releases made up by a focus loss do not throw; real ones do.
TEST_F(ShellTest, OnlyReleasesInTheViewThrow)
{
    using Kind = GameKeyEvent::Kind;
    // One batch of events and its outcome. Releases directly before a focus loss are discarded,
    // however many there are, but a release followed by another press stands even if the focus is
    // lost afterwards.
    struct Case {
        const char* name;
        std::vector<GameKeyEvent> events;
        bool throws;
    };
    const Case cases[] = {
        {"a release", {{Kind::Down}, {Kind::Up}}, true},
        {"a release made up by the focus loss", {{Kind::Down}, {Kind::Up}, {Kind::FocusLost}}, false},
        {"two keys released by the focus loss", {{Kind::Down}, {Kind::Up}, {Kind::Up}, {Kind::FocusLost}}, false},
        {"a focus loss alone", {{Kind::Down}, {Kind::FocusLost}}, false},
        {"a release, a press, then the focus loss", {{Kind::Down}, {Kind::Up}, {Kind::Down}, {Kind::FocusLost}}, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own game and shell, since a throw left running would make the next
        // case ignore its keys.
        COmzGame fresh(clock, SourceData());
        GameShell freshShell(fresh, clock, presenter);
        clock.now += COmzGame::kTitleSeconds;
        freshShell.Paint();
        RouteGameKeys(freshShell, c.events);
        EXPECT_EQ(fresh.m_bThrowing, c.throws) << c.name;
        if (!c.throws) {
            EXPECT_TRUE(fresh.m_bCharging) << c.name << ": the charge goes on";
            // The real release, once it comes, throws.
            clock.now += 0.5;
            // Sent as a batch of its own with no focus loss after it, so it counts as real and
            // ends the charge that was kept.
            RouteGameKeys(freshShell, {{Kind::Up}});
            EXPECT_TRUE(fresh.m_bThrowing) << c.name;
        }
    }
}

// ---- Missing and wrongly sized pictures.

TEST_F(GameTest, MissingPicturesAreReportedAndTheGameStillRuns)
{
    const std::string empty = omztest::ScratchPath("empty");
    fs::create_directories(empty);
    // Capturing starts before the game is built, because the constructor loads the pictures and
    // reports the problems.
    testing::internal::CaptureStderr();
    COmzGame game(clock, {empty});
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* name : {"data/0.jpg", "data/5.jpg", "data/hand.jpg", "data/handm.jpg", "data/fond.jpg",
                             "data/commande.jpg", "data/winm.jpg", "data/loose.jpg", "data/titre.jpg"})
        EXPECT_NE(said.find(name), std::string::npos) << name;
    // Surfaces standing in for missing pictures still have the full size, so drawing works as
    // usual.
    EXPECT_EQ(game.m_pTitle->width, W);
    EXPECT_EQ(game.m_pBackground->height, H);
    game.RunFrame();
    clock.now += 6.0;
    game.m_bHideResult = false;
    for (int i = 0; i < 5; ++i)
        game.RunFrame();
    EXPECT_EQ(game.m_pScreen->pixels[0], 0u) << "a missing background is black";
    game.Launch(1.0f);
    // Even a full-charge throw has to settle within 400 frames.
    for (int i = 0; i < 400 && game.m_bThrowing; ++i)
        game.RunFrame();
    EXPECT_FALSE(game.m_bThrowing);
}

TEST_F(GameTest, WronglySizedPicturesAreStretchedToTheirSize)
{
    const std::string dir = omztest::ScratchPath("small");
    fs::create_directories(dir + "/data");
    const std::string source = std::string(OMZ_SOURCE_DIR) + "/data/";
    // A small title, a background that is a face, a face that is a background.
    fs::copy_file(source + "hand.jpg", dir + "/data/titre.jpg", fs::copy_options::overwrite_existing);
    // Overwriting lets the test run again over a scratch folder that still holds earlier copies.
    fs::copy_file(source + "0.jpg", dir + "/data/fond.jpg", fs::copy_options::overwrite_existing);
    fs::copy_file(source + "fond.jpg", dir + "/data/3.jpg", fs::copy_options::overwrite_existing);
    testing::internal::CaptureStderr();
    // The first folder supplies the three wrong pictures and the source folder the rest, so the
    // messages can only come from the swapped files.
    COmzGame game(clock, {dir, OMZ_SOURCE_DIR});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("data/titre.jpg is 160 x 160, expected 512 x 450"), std::string::npos) << said;
    EXPECT_NE(said.find("data/fond.jpg is 256 x 256"), std::string::npos);
    EXPECT_NE(said.find("data/3.jpg is 512 x 450, expected 256 x 256"), std::string::npos);
    EXPECT_EQ(game.m_pTitle->width, W);
    EXPECT_EQ(game.m_pTitle->height, H);
    EXPECT_EQ(game.m_pFace[3]->width, 256);
    EXPECT_EQ(game.m_pFace[3]->height, 256);
    game.RunFrame();
    clock.now += 6.0;
    game.RunFrame();
    EXPECT_FALSE(game.m_bTitle);
}

TEST(GameData, FilesAreLookedUpInOrder)
{
    const std::string first = omztest::ScratchPath("first"), second = omztest::ScratchPath("second");
    fs::create_directories(first + "/data");
    fs::create_directories(second + "/data");
    omztest::WriteText(second + "/data/x.jpg", "x");
    // The first folder has no such file yet, so the search falls through to the second. Once both
    // hold it, the first wins.
    EXPECT_EQ(FindGameDataFile({first, second}, "data/x.jpg"), second + "/data/x.jpg");
    omztest::WriteText(first + "/data/x.jpg", "x");
    EXPECT_EQ(FindGameDataFile({first, second}, "data/x.jpg"), first + "/data/x.jpg");
    // A file found nowhere comes back as the bare name, not as an empty string.
    EXPECT_EQ(FindGameDataFile({first, second}, "data/none.jpg"), "data/none.jpg");
    const std::vector<std::string> dirs = DefaultGameDataDirs();
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], ".");
}

} // namespace

namespace {
TEST(GameView, TheDrawingAreaIsThe512By450SurfaceTimesOnePointFour)
{
    // Sizes are cut, not rounded: 512 * 1.4 = 716.8 gives 716. For the height, 1.4 has no exact
    // binary form, and a product just under 630 is cut to 629.
    EXPECT_EQ(GameViewWidth(COmzGame::kScreenWidth), 716);
    EXPECT_EQ(GameViewHeight(COmzGame::kScreenHeight), 629);
}
} // namespace
