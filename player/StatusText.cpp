/*
 * Draws text into an SDL surface as filled squares, from a table of tiny bit patterns.
 * DrawStatusText paints a black band, then looks up each character's glyph and fills one square
 * for each set bit. StatusTextWidth uses the same advance, so callers can place or size text
 * before drawing it.
 */
#include "StatusText.h"

#include <SDL.h>

#include <cctype>
#include <cstring>

namespace {

// Each glyph is five rows of three bits, 4 = left column.
struct Glyph {
    char c;
    unsigned char rows[5];
};

// 'A' starts 2, 5, 7: the middle column, then the two outer ones, then all three.
const Glyph kGlyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {7, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}},
    {'.', {0, 0, 0, 0, 2}}, {':', {0, 2, 0, 2, 0}}, {'-', {0, 0, 7, 0, 0}}, {'/', {1, 1, 2, 4, 4}},
    {'%', {5, 1, 2, 4, 5}}, {',', {0, 0, 0, 2, 4}}, {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}},
    {'"', {5, 5, 0, 0, 0}}, {'\'', {2, 2, 0, 0, 0}}, {'_', {0, 0, 0, 0, 7}}, {'=', {0, 7, 0, 7, 0}},
    {'+', {0, 2, 7, 2, 0}}, {'!', {2, 2, 2, 0, 2}}, {'?', {6, 1, 2, 0, 2}},
};

const Glyph* FindGlyph(char c)
{
    // toupper is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& glyph : kGlyphs)
        if (glyph.c == c)
            return &glyph;
    return nullptr;
}

const int kAdvance = 4; // three columns and one of space
const int kRows = 5;

} // namespace

// Counts bytes and includes the blank column after the last one: 10 characters at scale 2 take 10
// * 4 * 2 = 80 pixels.
int StatusTextWidth(const std::string& text, int scale) { return int(text.size()) * kAdvance * scale; }

void DrawStatusText(SDL_Surface* target, int x, int y, const std::string& text, int scale, unsigned colour)
{
    if (!target || scale <= 0)
        return;
    // SDL_FillRect clips to the surface, whatever the rectangle.
    SDL_Rect band{x - scale, y - scale, StatusTextWidth(text, scale) + scale, (kRows + 2) * scale};
    // The band starts one scaled pixel left of and above the text. On the right the last
    // character's blank column is the margin, and the height is five rows plus one above and one
    // below.
    SDL_FillRect(target, &band, SDL_MapRGB(target->format, 0, 0, 0));
    const Uint32 ink = SDL_MapRGB(target->format, Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour));
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = FindGlyph(text[i]);
        // A character without a glyph still takes its place, since left is computed from the
        // index.
        if (!glyph)
            continue;
        const int left = x + int(i) * kAdvance * scale;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < 3; ++column)
                if (glyph->rows[row] & (4 >> column)) {
                    SDL_Rect cell{left + column * scale, y + row * scale, scale, scale};
                    SDL_FillRect(target, &cell, ink);
                }
    }
}
