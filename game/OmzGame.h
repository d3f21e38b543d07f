#pragma once
// COmzGame: the whole dice game. It owns the pictures, the thrown block and
// its motion, and draws every frame into one 512 x 450 surface. The window
// shell calls RunFrame once per paced frame, sets the key-related flags and
// calls Launch when a key is released.
#include <string>
#include <vector>

#include "GameClock.h"
#include "GameData.h"
#include "foundation/Mat3f.h"
#include "foundation/OmzObject.h"

class OMZ_Surface;

struct GameVec3 {
    float x, y, z;
};

struct GameVec2 {
    float x, y;
};

class COmzGame : public COmzObject {
public:
    static const int kScreenWidth = 512;
    static const int kScreenHeight = 450;
    static const int kFaceCount = 6;
    static const int kCornerCount = 8;
    // One simulation step per frame: the single-precision value of 1/30 s.
    static constexpr float kTimeStep = 1.0f / 30.0f;
    // Length of the title phase, in seconds.
    static constexpr double kTitleSeconds = 5.0;

    // Loads every picture from "data/..." under the search directories.
    explicit COmzGame(GameClock& clock = SystemClock(),
                      const std::vector<std::string>& dataDirs = DefaultGameDataDirs());
    ~COmzGame() override;
    COmzGame(const COmzGame&) = delete;
    COmzGame& operator=(const COmzGame&) = delete;

    // One frame: a simulation step of kTimeStep and the drawing into m_pScreen.
    void RunFrame();
    // Starts a throw; charge is the key hold time in seconds, in [0, 1].
    void Launch(float charge);

    bool m_bThrowing;
    bool m_bGesture;
    float m_fHandLift;
    bool m_bCharging;
    bool m_bTitle;
    unsigned short* m_pZBuffer;
    OMZ_Surface* m_pScreen;
    OMZ_Surface* m_pFace[kFaceCount];
    OMZ_Surface* m_pHand;
    OMZ_Surface* m_pBackground;
    OMZ_Surface* m_pControl;
    OMZ_Surface* m_pWin;
    OMZ_Surface* m_pLose;
    OMZ_Surface* m_pTitle;
    MAT3f m_matBlock;
    GameVec3 m_vBlockPos;
    MAT3f m_matCamera;
    GameVec3 m_vCameraPos;
    float m_fAngle;
    GameVec3 m_vView[kCornerCount];
    GameVec2 m_vProj[kCornerCount];
    float m_fDepthScale;
    float m_fSpin;
    float m_fVelY;
    float m_fVelX;
    GameChrono m_chronoPower;
    bool m_bWon;
    bool m_bHideResult;
    GameChrono m_chronoTitle;

    // Phases of the wobble of the hand, control and result pictures, shared
    // by the whole process.
    static float s_fHandPhase;
    static float s_fControlPhase;
    static float s_fResultPhase;

    // Block corners in model coordinates, and the faces as corner indices
    // (top-left, top-right, bottom-right, bottom-left of the face picture).
    static const GameVec3 kCorners[kCornerCount];
    static const int kFaces[kFaceCount][4];

private:
    void DrawHand();
    void Simulate();
    void ProjectCorners();
    void DrawFaces();
    void TouchFloor();
    void DrawOverlays();
    void DrawPowerBar();
    // Draws a picture as a wobbling sprite; a picture without pixels draws nothing.
    void DrawWobble(OMZ_Surface* picture, float x, float y, float zoom, float angle);
    // Adds one reference to a freshly loaded picture and returns it.
    static OMZ_Surface* Hold(OMZ_Surface* picture);
};
