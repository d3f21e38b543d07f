#pragma once
// File > New effect...: the starting file of a new effect, and where it
// goes.
#include <string>

// The text of a new effect file: a commented, animated pattern drawn from
// nothing with one picture and two parameters, ready to be changed.
std::string EffectStarterSource(const std::string& fileName);
// The name offered for a new effect in the document's folder:
// "effects/effect.cpp", else "effects/effect2.cpp", ... (the first free).
std::string EffectStarterName(const std::string& documentFolder);
// Writes the starting file at path (absolute), making its folders. An
// existing file is left as it is (exists is then true): a new layer may
// run it. False with one line saying why it cannot be written.
bool WriteEffectStarter(const std::string& path, bool& exists, std::string& error);
