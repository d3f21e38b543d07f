/*
 * Runs the dice game frame by frame: a block is thrown, bounces on a floor and comes to rest as a
 * win or a loss. After the title, a frame draws background and hand, moves the block, projects and
 * draws its faces, tests the floor and adds the overlays. The shell steers it through flags:
 * m_bGesture freezes the block, m_bCharging shows the power bar, and Launch starts a throw that
 * lasts until the spin dies out. World y grows downwards, so upward speeds are negative and the
 * floor is at y = 0.
 */
#include "OmzGame.h"

#include <cmath>

#include "GameData.h"
#include "surface/OmzSurface.h"

namespace {

const int W = COmzGame::kScreenWidth;
const int H = COmzGame::kScreenHeight;
const float kDt = COmzGame::kTimeStep;
// Gravity gained per frame: 9.8 units/s^2 over one step, in single precision.
const float kGravityPerFrame = 0.326666683703661f;
// A throw ends once the spin falls below this, in radians per second.
const float kRestSpin = 0.001f;
const float kDepthScale = 819.0f;
// Face pictures are addressed with texture coordinates 0 to 255.
const float kTexMax = 255.0f;
const int kFaceSize = 256;
const uint32_t kPowerBarColour = 0xFF0000;

// Applies a rotation matrix to a vector (column vector convention).
GameVec3 Rotate(const MAT3f& m, const GameVec3& v)
{
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

float SinF(float a) { return float(std::sin(double(a))); }


} // namespace

// The phases belong to the class, not to one game, and advance by a fixed 0.1 per drawn frame, so
// the wobble speed follows the frame rate.
float COmzGame::s_fHandPhase = 0.0f;
float COmzGame::s_fControlPhase = 0.0f;
float COmzGame::s_fResultPhase = 0.0f;

const GameVec3 COmzGame::kCorners[kCornerCount] = {
    {1.5f, 1.0f, -0.4f}, {-1.5f, 1.0f, -0.4f}, {-1.5f, -1.0f, -0.4f}, {1.5f, -1.0f, -0.4f},
    {1.5f, 1.0f, 0.4f},  {-1.5f, 1.0f, 0.4f},  {-1.5f, -1.0f, 0.4f},  {1.5f, -1.0f, 0.4f},
};

// Corner numbers per face in the order top left, top right, bottom right, bottom left of its
// picture, which DrawFaces relies on; the row number also picks the picture, so row 0 shows
// data/0.jpg.
const int COmzGame::kFaces[kFaceCount][4] = {
    {3, 0, 1, 2}, {4, 7, 6, 5}, {6, 7, 3, 2}, {4, 5, 1, 0}, {7, 4, 0, 3}, {5, 6, 2, 1},
};

// Surfaces arrive with a reference count of 0; the reference taken here is the one the destructor
// releases.
OMZ_Surface* COmzGame::Hold(OMZ_Surface* picture)
{
    picture->AddRef();
    return picture;
}

COmzGame::COmzGame(GameClock& clock, const std::vector<std::string>& dataDirs)
    : m_bThrowing(false), m_bGesture(false), m_fHandLift(0.0f), m_bCharging(false), m_bTitle(true),
      m_pZBuffer(nullptr), m_pScreen(nullptr), m_pFace{}, m_pHand(nullptr), m_pBackground(nullptr),
      m_pControl(nullptr), m_pWin(nullptr), m_pLose(nullptr), m_pTitle(nullptr), m_vBlockPos{0.0f, -1.0f, 0.0f},
      m_vCameraPos{0.0f, 0.0f, 0.0f}, m_fAngle(0.0f), m_vView{}, m_vProj{}, m_fDepthScale(kDepthScale),
      m_fSpin(0.0f), m_fVelY(0.0f), m_fVelX(0.0f), m_chronoPower(clock), m_bWon(false), m_bHideResult(true),
      m_chronoTitle(clock)
{
    m_pScreen = Hold(new OMZ_Surface(W, H));
    m_pZBuffer = new unsigned short[size_t(W) * H];

    for (int i = 0; i < kFaceCount; ++i)
        m_pFace[i] = Hold(LoadGamePicture(dataDirs, "data/" + std::to_string(i) + ".jpg", kFaceSize, kFaceSize,
                                          0x808080));
    // No size is requested, so a missing file leaves an empty surface, which DrawWobble skips.
    m_pHand = Hold(LoadGamePicture(dataDirs, "data/hand.jpg"));
    ApplyGameMask(dataDirs, m_pHand, "data/handm.jpg");
    m_pBackground = Hold(LoadGamePicture(dataDirs, "data/fond.jpg", W, H));
    m_pControl = Hold(LoadGamePicture(dataDirs, "data/commande.jpg"));
    ApplyGameMask(dataDirs, m_pControl, "data/commandem.jpg");
    m_pWin = Hold(LoadGamePicture(dataDirs, "data/win.jpg"));
    ApplyGameMask(dataDirs, m_pWin, "data/winm.jpg");
    m_pLose = Hold(LoadGamePicture(dataDirs, "data/loose.jpg"));
    ApplyGameMask(dataDirs, m_pLose, "data/loosem.jpg");
    m_pTitle = Hold(LoadGamePicture(dataDirs, "data/titre.jpg", W, H));

    m_bThrowing = false;
    // Restarted last so that loading the pictures does not eat into the title time.
    m_chronoTitle.Reset();
}

COmzGame::~COmzGame()
{
    delete[] m_pZBuffer;
    OMZ_Surface* held[] = {m_pScreen, m_pHand, m_pBackground, m_pControl, m_pWin, m_pLose, m_pTitle};
    for (OMZ_Surface* s : held)
        s->Release();
    for (OMZ_Surface* s : m_pFace)
        s->Release();
}

void COmzGame::Launch(float charge)
{
    // A charge of 0 gives a = 0.35, spin -2.1 and upward speed 7; a full charge of 1 gives 0.6,
    // -3.6 and 12.
    const float a = float(0.35 + 0.25 * double(charge));
    m_bCharging = false;
    m_bThrowing = true;
    m_fAngle = 0.0f;
    m_fSpin = float(-6.0 * double(a));
    m_fVelY = float(-20.0 * double(a));
    m_fVelX = -3.0f;
    // The lower corners sit 1.0 below the centre, so y = -1.1 starts the block 0.1 clear of the
    // floor.
    m_vBlockPos = {0.0f, -1.1f, 0.0f};
}

void COmzGame::RunFrame()
{
    if (m_chronoTitle.GetTime() < kTitleSeconds) {
        m_pScreen->Copy(m_pTitle);
        return;
    }
    m_pScreen->Copy(m_pBackground);
    m_bTitle = false;

    DrawHand();
    const float cameraX = 0.0f, cameraY = -1.0f, cameraZ = 0.0f;
    m_matCamera.Build(cameraX, cameraY, cameraZ);
    m_vCameraPos = {2.0f, 6.0f, 16.0f};
    Simulate();
    m_fDepthScale = kDepthScale;
    ProjectCorners();
    DrawFaces();
    if (!m_bGesture)
        TouchFloor();
    DrawOverlays();
}

void COmzGame::DrawHand()
{
    s_fHandPhase += 0.1f;
    const double phi = s_fHandPhase;
    const float x = float(2.0 * std::sin(phi) + (0.9 * W - 10.0));
    float y = float(2.0 * std::cos(double(float(1.64 * phi))) + 0.95 * H);
    const float zoom = float(0.8 + 0.05 * std::sin(double(float(0.3 * phi))));
    const float angle = float(0.03 * std::sin(double(float(0.3567 * phi))));
    // The shell raises m_fHandLift to 0.5 during the gesture, which lifts the hand by up to 20
    // pixels.
    if (m_bGesture)
        y = float(double(y) - 40.0 * double(m_fHandLift));
    DrawWobble(m_pHand, x, y, zoom, angle);
}

void COmzGame::Simulate()
{
    if (!m_bGesture)
        m_fAngle += m_fSpin * kDt;
    const float rx = 0.0f, ry = 0.0f;
    // Built ahead of the early return because the corners are projected in gesture frames too.
    m_matBlock.Build(rx, ry, m_fAngle);
    if (m_bGesture)
        return;
    m_vBlockPos.x += m_fVelX * kDt;
    m_fVelX = float(double(m_fVelX) * 0.95);
    // Gravity pulls on a waiting block as well; TouchFloor puts it back at rest later in the same
    // frame.
    m_fVelY = m_fVelY + kGravityPerFrame;
    m_vBlockPos.y += m_fVelY * kDt;
    m_vBlockPos.z = 0.0f;
}

void COmzGame::ProjectCorners()
{
    for (int i = 0; i < kCornerCount; ++i) {
        const GameVec3 r = Rotate(m_matBlock, kCorners[i]);
        const GameVec3 world{r.x + m_vBlockPos.x, r.y + m_vBlockPos.y, r.z + m_vBlockPos.z};
        const GameVec3 c = Rotate(m_matCamera, world);
        const GameVec3 view{c.x + m_vCameraPos.x, c.y + m_vCameraPos.y, c.z + m_vCameraPos.z};
        m_vView[i] = view;
        // A corner at depth zero would divide by zero and takes the view centre instead. Otherwise
        // x = 1 at depth 16 lands at 512 / 16 + 256 = 288.
        if (view.z == 0.0f)
            m_vProj[i] = {256.0f, 128.0f};
        else
            m_vProj[i] = {view.x * 512.0f / view.z + 256.0f, view.y * 512.0f / view.z + 128.0f};
    }
}

void COmzGame::DrawFaces()
{
    const size_t n = size_t(W) * H;
    for (size_t i = 0; i < n; ++i)
        m_pZBuffer[i] = 0xFFFF;
    for (int f = 0; f < kFaceCount; ++f) {
        const int tl = kFaces[f][0], tr = kFaces[f][1], br = kFaces[f][2], bl = kFaces[f][3];
        const GameVec2 pTL = m_vProj[tl], pTR = m_vProj[tr], pBR = m_vProj[br], pBL = m_vProj[bl];
        // A view depth of 16 becomes 16 * 819 = 13104, well inside the 16-bit range of the buffer.
        const float dTL = m_vView[tl].z * m_fDepthScale, dTR = m_vView[tr].z * m_fDepthScale;
        const float dBR = m_vView[br].z * m_fDepthScale, dBL = m_vView[bl].z * m_fDepthScale;
        OMZ_Surface* picture = m_pFace[f];
        // Each face is two triangles sharing the diagonal from top right to bottom left.
        m_pScreen->MappingZB(m_pZBuffer, picture, pTR.x, pTR.y, pTL.x, pTL.y, pBL.x, pBL.y, kTexMax, 0.0f, dTR,
                             0.0f, 0.0f, dTL, 0.0f, kTexMax, dBL, 1);
        m_pScreen->MappingZB(m_pZBuffer, picture, pBL.x, pBL.y, pBR.x, pBR.y, pTR.x, pTR.y, 0.0f, kTexMax, dBL,
                             kTexMax, kTexMax, dBR, kTexMax, 0.0f, dTR, 1);
    }
}

void COmzGame::TouchFloor()
{
    for (int i = 0; i < kCornerCount; ++i) {
        const GameVec3 r = Rotate(m_matBlock, kCorners[i]);
        const float wy = r.y + m_vBlockPos.y;
        if (!(wy > 0.0f))
            continue;
        // Only the first corner below the floor is handled: it bounces the
        // block back at half speed and is set exactly on the floor.
        m_fVelY = -m_fVelY * 0.5f;
        m_vBlockPos.y = m_vBlockPos.y - wy;
        if ((r.x > 0.0f && m_fSpin > 0.0f) || (r.x <= 0.0f && m_fSpin < 0.0f))
            m_fSpin = -m_fSpin;
        // Spin is lost at floor contacts alone: from -2.1 it takes 35 of them to fall below
        // kRestSpin.
        m_fSpin = float(double(m_fSpin) * 0.8);
        break;
    }
    if (std::fabs(m_fSpin) < kRestSpin) {
        // The result is settled once, before the angle is cleared. Near a multiple of pi the sine
        // is below 0.1 and the throw is lost; at a quarter turn it is 1 and won.
        if (m_bThrowing) {
            m_bThrowing = false;
            m_bWon = std::fabs(SinF(m_fAngle)) >= 0.1f;
        }
        // The block waits upright at its start position between throws.
        m_fAngle = 0.0f;
        m_fSpin = 0.0f;
        m_fVelX = 0.0f;
        m_fVelY = 0.0f;
        m_vBlockPos = {0.0f, -1.0f, 0.0f};
    }
}

void COmzGame::DrawOverlays()
{
    if (!m_bThrowing && !m_bCharging && !m_bGesture) {
        s_fControlPhase += 0.1f;
        const float psi = s_fControlPhase;
        DrawWobble(m_pControl, float(0.3 * W), float(0.8 * H), float(0.8 + 0.2 * double(SinF(psi))),
                   float(0.4 * double(SinF(float(1.234 * double(psi))))));
        if (!m_bHideResult) {
            s_fResultPhase += 0.1f;
            const float rho = -s_fResultPhase;
            DrawWobble(m_bWon ? m_pWin : m_pLose, float(0.5 * W), float(0.5 * H),
                       float(0.8 + 0.2 * double(SinF(rho))), float(0.4 * double(SinF(float(1.234 * double(rho))))));
        }
    }
    if (m_bCharging)
        DrawPowerBar();
}

void COmzGame::DrawPowerBar()
{
    float t = float(m_chronoPower.GetTime());
    // The bar fills in one second, the same limit as the shell's longest charge.
    if (t > 1.0f)
        t = 1.0f;
    const int length = int(float(W) * t);
    for (int y = H - 20; y <= H - 11; ++y)
        m_pScreen->Line(0, y, length, y, kPowerBarColour);
}

void COmzGame::DrawWobble(OMZ_Surface* picture, float x, float y, float zoom, float angle)
{
    if (picture->pixels)
        m_pScreen->DrawSprite(picture, true, x, y, zoom, angle, 255, true);
}
