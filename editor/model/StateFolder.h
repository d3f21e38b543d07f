#pragma once
// Where the editor keeps what belongs to the user rather than to a
// document: $XDG_STATE_HOME/omzkernel (~/.local/state/omzkernel when the
// variable is unset or not absolute), and the stable key that names a
// document's files there.
#include <string>

std::string EditorStateFolder();
// A file name part made from a document's absolute path (a 64-bit hash in
// hexadecimal): the same path always gives the same key.
std::string EditorPathKey(const std::string& path);
