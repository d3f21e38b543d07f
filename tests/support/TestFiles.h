#pragma once
// Helpers shared by the tests: scratch files and small fixtures.
#include <cstdint>
#include <string>
#include <vector>

class OMZ_Surface;

namespace omztest {

// A fresh scratch directory for this test program; removed at exit.
std::string ScratchDir();
// Path of a file inside the scratch directory.
std::string ScratchPath(const std::string& name);
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
// A document's text without the line breaks and indentation its writer puts
// between elements: the element tree on one line.
std::string Unindented(const std::string& text);

// An uncompressed 24-bit BMP of w x h, pixel (x, y) from colours[y * w + x]
// (0x00RRGGBB), stored bottom-up, or top-down when topDown is set.
std::vector<unsigned char> MakeBmp(int w, int h, const std::vector<uint32_t>& colours, bool topDown = false,
                                   int bitsPerPixel = 24, int compression = 0);

// An 8-bit baseline JPEG's bytes with its frame header made to say 12-bit
// samples in an extended sequential frame, as 12-bit files have it; empty
// when the bytes hold no baseline frame header.
std::vector<unsigned char> MakeTwelveBitJpeg(std::vector<unsigned char> eightBit);

// A WAV file of that many seconds of silence, 16-bit stereo at 44100 Hz.
std::vector<unsigned char> MakeSilentWav(double seconds);

// A surface of w x h filled with one value.
OMZ_Surface* MakeSurface(int w, int h, uint32_t fill);

} // namespace omztest
