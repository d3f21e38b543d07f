#pragma once
// Finding and loading the game's pictures. Each file is looked up under the
// search directories in order (by default the working directory, then the
// directory of the executable). Whatever is missing or of the wrong size is
// said on standard error and replaced by something safe to draw, so the game
// always runs and never reads outside a picture.
#include <cstdint>
#include <string>
#include <vector>

class OMZ_Surface;

// The working directory, then the directory holding the running program.
std::vector<std::string> DefaultGameDataDirs();

// First existing "dir/relative" among dirs; "relative" itself if none has it.
std::string FindGameDataFile(const std::vector<std::string>& dirs, const std::string& relative);

// Loads a picture into a new surface (reference count 0). When width and
// height are positive the result has exactly that size: a missing picture
// becomes a surface filled with fill, a wrongly sized one is resampled.
// Otherwise a missing picture stays an empty surface.
OMZ_Surface* LoadGamePicture(const std::vector<std::string>& dirs, const std::string& relative, int width = 0,
                             int height = 0, uint32_t fill = 0);

// Takes the picture's opacity from a mask file. A missing mask leaves the
// picture fully opaque rather than invisible.
void ApplyGameMask(const std::vector<std::string>& dirs, OMZ_Surface* picture, const std::string& relative);
