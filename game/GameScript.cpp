/*
 * Parses a script line by line into timed steps, appending each valid one and stopping with a
 * message at the first bad line. Steps read before that line stay in the caller's vector.
 */
#include "GameScript.h"

#include <cstdio>
#include <fstream>
#include <sstream>

bool ReadGameScript(const std::string& path, std::vector<GameScriptStep>& steps)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "Game: cannot read the script %s\n", path.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        GameScriptStep step;
        if (!(words >> step.seconds)) {
            // The failed number read leaves the stream unusable, so a fresh one over the same line
            // tells blank lines and comments, which are skipped, from a bad time.
            std::istringstream blank(line);
            std::string first;
            if (!(blank >> first) || first[0] == '#')
                continue;
            std::fprintf(stderr, "Game: %s:%d: expected a time in seconds\n", path.c_str(), number);
            return false;
        }
        words >> step.action;
        words >> step.argument;
        const bool known = step.action == "down" || step.action == "up" || step.action == "quit" ||
                           (step.action == "shot" && !step.argument.empty());
        if (!known) {
            std::fprintf(stderr, "Game: %s:%d: unknown step '%s'\n", path.c_str(), number, line.c_str());
            return false;
        }
        steps.push_back(step);
    }
    return true;
}
