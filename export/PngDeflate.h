#pragma once
// A fast zlib stream encoder for PNG picture data (filtered rows).
//
// It looks for only two kinds of repeats, which is where filtered frames
// repeat: the same three bytes again (a pixel repeated, or a constant
// step between pixels) and the same bytes one row above, and only for
// repeats of seven bytes or more. Each chunk of the
// input becomes one dynamic Huffman block, or stored blocks when that
// would be smaller, so any input, however random, grows by a few bytes at
// most.
#include <cstddef>
#include <cstdint>

// Most bytes DeflateZlib writes for size input bytes.
size_t DeflateZlibBound(size_t size);

// Writes to out (room for DeflateZlibBound(size) bytes) the zlib stream of
// data[0, size) and returns its length. rowBytes is the length of one row
// of the data (0 when it has no rows); repeats one row above are only
// looked for when that is within the 32 KB deflate can reach back.
size_t DeflateZlib(const uint8_t* data, size_t size, size_t rowBytes, uint8_t* out);
