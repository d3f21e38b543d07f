#pragma once
// Writes a finished frame as an 8-bit RGB PNG file (the alpha byte of the
// frame's pixels is not opacity, so it is not stored).
#include <string>

class OMZ_Surface;

// False with a reason in error when the file cannot be written.
bool WriteSurfacePng(const OMZ_Surface& surface, const std::string& path, std::string& error);
