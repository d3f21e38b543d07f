#pragma once
// The command line of omzplay:
//   omzplay [--loop] [--from A] [--to B] [--fps N] [DEMO.xml]  play in a window
//   omzplay --render DIR [--from A] [--to B] [--fps N] [DEMO.xml]
//   omzplay --video FILE.mp4 [--from A] [--to B] [--fps N] [DEMO.xml]
//   omzplay --export DIR [--shot-beat B] [--export-video] [DEMO.xml]
//   omzplay --check [DEMO.xml]          lists the demo's problems
// With any of them, --trust-effects allows the demo's own effect files to
// run (kept per file content for this user).
// In a window: --fullscreen (cursor hidden, no status line), --window,
// --stats (when the first frame is shown).
//   omzplay --export-web FILE.html [DEMO.xml]
// Window test hooks: --quit-after SECONDS, --screenshot FILE.bmp.
#include <string>

struct PlayerOptions {
    std::string demoPath;   // empty: the bundled demo
    std::string renderDir;  // --render
    std::string videoFile;  // --video
    std::string webPage;    // --export-web
    float fromBeat = 0.0f;
    float toBeat = -1.0f;   // negative: the end of the music
    double fps = 60.0;      // frames per second rendered, or at most shown
    bool loop = false;      // the window starts again at the end instead of quitting
    double quitAfter = -1.0; // seconds of playing, negative: never
    std::string screenshot; // window picture saved when quitting
    bool help = false;
    bool fullscreen = false; // on the whole desktop, no cursor or status line
    bool stats = false;      // say when the first frame is shown
    bool check = false;      // load, list the problems, and stop
    std::string exportDir;   // --export
    float shotBeat = -1.0f;  // the release's screenshot; negative: mid-demo
    bool exportVideo = false;
    bool trustEffects = false; // --trust-effects: allow the demo's own effect files to run
};

// False with a one-line reason on a malformed command line (options that
// only apply to rendering, or only to the window, given to the other are
// refused).
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error);
const char* PlayerUsage();
