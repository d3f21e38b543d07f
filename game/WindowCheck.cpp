// Checks the screenshots the Game program took under its test script: each
// window screenshot must show exactly its frame surface stretched to the
// window, and the frames must show the states the script went through
// (title, idle, charging, throwing, result).
//
//   GameWindowCheck <screenshot directory> <source directory>
#include <cstdio>
#include <fstream>
#include <string>

#include "OmzGame.h"
#include "GameShell.h"
#include "surface/OmzSurface.h"

namespace {

const int W = COmzGame::kScreenWidth;
const int H = COmzGame::kScreenHeight;

// Check raises this count; main stops early on it where later steps need sound input, and turns it
// into the exit status.
int g_failures = 0;

void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++g_failures;
}

// Drops the top byte, so 0xFF12AB34 and 0x0012AB34 compare equal: only red, green and blue count.
uint32_t Rgb(uint32_t p) { return p & 0x00FFFFFFu; }

// Every window pixel must be one of the surface pixels around the spot it
// stretches from (the renderer may round the stretch either way).
bool WindowShowsSurface(const OMZ_Surface& window, const OMZ_Surface& surface)
{
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            // Widened to 64 bits before multiplying. With a 716-pixel window over a 512-pixel
            // surface, x = 100 gives 51200 / 716 = 71, so columns 70 to 72 are accepted.
            const int sx = int(int64_t(x) * surface.width / window.width);
            const int sy = int(int64_t(y) * surface.height / window.height);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int u = sx + dx, v = sy + dy;
                    // The range tests come first so that && skips a pixel read outside the
                    // surface: at x = 715, sx is 511 and u = 512 is refused.
                    found = u >= 0 && u < surface.width && v >= 0 && v < surface.height &&
                            Rgb(surface.pixels[v * surface.width + u]) == Rgb(window.pixels[y * window.width + x]);
                }
            if (!found)
                return false;
        }
    return true;
}

// Counts over a half-open rectangle: column x1 and row y1 are excluded. Both pictures are indexed
// with a row length of W, so they must be W pixels wide and cover the rectangle.
int DifferingPixels(const OMZ_Surface& a, const OMZ_Surface& b, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += Rgb(a.pixels[y * W + x]) != Rgb(b.pixels[y * W + x]);
    return n;
}

// A missing or empty file yields an empty string, in which Has finds none of the flags main asks
// for, so the state checks fail.
std::string ReadState(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool Has(const std::string& state, const std::string& flag) { return state.find(flag) != std::string::npos; }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: GameWindowCheck <screenshot directory> <source directory>\n");
        return 2;
    }
    const std::string shots = argv[1], source = argv[2];
    // The order matters: the checks after the loop address these states by index, from 0 for title
    // to 4 for result.
    const char* names[] = {"title", "idle", "charging", "throwing", "result"};
    OMZ_Surface window[5], surface[5];
    std::string state[5];
    for (int i = 0; i < 5; ++i) {
        const std::string base = shots + "/" + names[i];
        const bool loaded = window[i].LoadBMP((base + ".bmp").c_str()) == 0 &&
                            surface[i].LoadBMP((base + "-surface.bmp").c_str()) == 0;
        Check(loaded, std::string(names[i]) + " screenshots were taken");
        if (!loaded)
            return 1;
        Check(window[i].width == GameViewWidth(W) && window[i].height == GameViewHeight(H),
              std::string(names[i]) + " window is 716 x 629");
        Check(surface[i].width == W && surface[i].height == H, std::string(names[i]) + " surface is 512 x 450");
        // Wrong sizes must end the run before DifferingPixels indexes by W. A stretch mismatch in
        // the previous picture also ends it here.
        if (g_failures)
            return 1;
        Check(WindowShowsSurface(window[i], surface[i]), std::string(names[i]) + " window shows its surface");
        state[i] = ReadState(base + ".txt");
    }

    OMZ_Surface title, background;
    title.LoadFile((source + "/data/titre.jpg").c_str());
    background.LoadFile((source + "/data/fond.jpg").c_str());
    Check(title.width == W && background.width == W, "title and background pictures load");
    if (g_failures)
        return 1;

    Check(Has(state[0], "title=1") && DifferingPixels(surface[0], title, 0, 0, W, H) == 0,
          "the first frames are exactly the title picture");
    // Has looks for one unbroken substring, so these three flags must keep the order and spacing
    // in which SaveShot writes them.
    Check(Has(state[1], "title=0 throwing=0 charging=0") && Has(state[1], "hideResult=1"),
          "after the title the game is idle and shows no result");
    Check(DifferingPixels(surface[1], background, 0, 0, W, 10) == 0, "idle frames show the background");
    // The block rests around the middle right of the screen.
    Check(DifferingPixels(surface[1], background, 260, 220, 380, 340) > 2000, "idle frames show the block");
    Check(Has(state[2], "charging=1"), "a key press charges");
    // The leftmost pixels of rows 430 and 439, the first at index 430 * 512 = 220160; both must be
    // pure red.
    Check(Rgb(surface[2].pixels[(H - 20) * W]) == 0xFF0000 && Rgb(surface[2].pixels[(H - 11) * W]) == 0xFF0000,
          "charging frames show the power bar");
    Check(Has(state[3], "throwing=1"), "the key release throws the die");
    Check(DifferingPixels(surface[3], surface[1], 150, 50, 450, 350) > 2000, "the thrown block has moved");
    Check(Has(state[4], "throwing=0") && Has(state[4], "hideResult=0"), "the die comes to rest");
    // Of the 152 x 100 = 15200 pixels around the screen centre, more than 2000 must differ from
    // the idle frame.
    Check(DifferingPixels(surface[4], surface[1], 180, 175, 332, 275) > 2000,
          "the result picture shows after the throw");
    std::printf("%d failed\n", g_failures);
    return g_failures ? 1 : 0;
}
