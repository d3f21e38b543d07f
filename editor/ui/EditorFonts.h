#pragma once
// The interface's font: the built-in one for ASCII and Latin-1 (the look
// every panel is laid out for), with the glyphs it lacks merged in from the
// system's fonts: DejaVu Sans for Latin, Greek, Cyrillic and punctuation,
// and a CJK font where the system has one (Noto CJK, WenQuanYi, Droid Sans
// Fallback...). Names such as "fin — 終わり" then show as typed. Without
// these fonts the built-in one stays and the missing glyphs show as "?".

namespace EditorFonts {
// Adds the fonts to the current Dear ImGui context's atlas (before its
// first frame).
void Load();
// Records for the scripted checks which of a few glyphs the font has.
void Probe();
} // namespace EditorFonts
