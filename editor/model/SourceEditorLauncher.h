#pragma once
// Opens a file in the maker's own text editor: $VISUAL, else $EDITOR (a
// program and its arguments, split at spaces), else the desktop's default
// (xdg-open). Started in the background in a session of its own, never
// waited for.
#include <string>
#include <vector>

// The command that opens path: the program, its arguments, then path.
std::vector<std::string> SourceEditorCommand(const std::string& path);
// False with one line ("cannot start the text editor \"code\": No such
// file or directory; set $VISUAL or $EDITOR") when it cannot be started.
bool OpenInSourceEditor(const std::string& path, std::string& error);
