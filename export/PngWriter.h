#pragma once
// Writes a finished frame as an 8-bit RGB PNG file (the alpha byte of the
// frame's pixels is not opacity, so it is not stored).
//
// Compression is chosen for speed, frames being many: every row with the
// "Sub" filter, then our own deflate encoder (PngDeflate.h), which only
// looks for filtered bytes repeating those of the pixel before or of the
// row above, and writes one dynamic Huffman block per 128 KB. On the
// bundled demo's frames that is about a fifth of the work of zlib's
// fastest level with run-length matching, for files slightly smaller. Any
// encoder decodes to the same pixels.
#include <cstdint>
#include <string>
#include <vector>

class OMZ_Surface;

// False with a reason in error when the file cannot be written.
bool WriteSurfacePng(const OMZ_Surface& surface, const std::string& path, std::string& error);
// The same from width x height pixels 0x00RRGGBB, row after row; rows is a
// scratch buffer kept by the caller so repeated writes allocate nothing.
bool WritePixelsPng(const uint32_t* pixels, int width, int height, const std::string& path,
                    std::vector<uint8_t>& rows, std::string& error);
