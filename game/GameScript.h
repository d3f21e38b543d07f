#pragma once
// A test hook of the program: a script of timed key events and screenshot
// points, named by the environment variable OMZ_GAME_SCRIPT. One step a line:
//   <seconds> down          a key press (the space bar)
//   <seconds> up            its release
//   <seconds> shot <path>   after the next frame: <path>.bmp is the window,
//                           <path>-surface.bmp the game's screen surface and
//                           <path>.txt the game's state flags
//   <seconds> quit          closes the window
// Seconds count from the end of loading. Blank lines and lines starting with
// '#' are skipped. Steps run in file order, each once its time has come.
#include <string>
#include <vector>

struct GameScriptStep {
    double seconds;
    std::string action;
    std::string argument;
};

// Reads a script; false (with a message on standard error) if it cannot be read
// or a line is malformed.
bool ReadGameScript(const std::string& path, std::vector<GameScriptStep>& steps);
