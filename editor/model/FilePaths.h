#pragma once
// Path text as the file dialogs handle it: joining, splitting, making
// absolute and relative, and making the folders a chosen path needs.
#include <string>

// Joins a folder and a relative path with '/'; an absolute path stays as is.
std::string JoinPath(const std::string& folder, const std::string& path);
// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);
// path with "." and "name/.." parts taken out ("." when nothing is left).
std::string NormalisePath(const std::string& path);
// The path from the root (through the working folder when relative), with
// "." and "name/.." parts taken out.
std::string AbsolutePath(const std::string& path);
// path relative to folder when it lies under it, else path unchanged.
std::string RelativeTo(const std::string& folder, const std::string& path);
bool IsFolder(const std::string& path);
bool PathExists(const std::string& path);
// Makes folder and the folders above it that are missing. False with one
// line naming the folder and the system's reason when one cannot be made
// (a file in the way, no permission).
bool MakeFolders(const std::string& folder, std::string& error);
