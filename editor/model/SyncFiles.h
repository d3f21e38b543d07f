#pragma once
// A document's sync tracks to and from the files of other sync editors and
// engines (SyncTrackFiles.h): ".rocket" projects in and out, and one
// ".track" file per track for an engine's build that runs without the
// editor. Rows are rows of the document's key grid (SyncTrackKeys.h).
#include <string>

class EditorDocument;

// Reads a ".rocket" file into the document as one undoable step (tracks,
// keys with their eases, bookmarks as markers: EditorDocument::
// ImportSyncProject). False with one line naming the file and the fault,
// changing nothing. tracks is how many tracks it held.
bool ImportRocketFile(EditorDocument& doc, const std::string& path, int& tracks, std::string& error);

// Writes the document's sync tracks and markers as a ".rocket" file.
bool ExportRocketFile(EditorDocument& doc, const std::string& path, std::string& error);

// Writes "<folder>/<prefix><name>.track" for every sync track. A name that
// cannot be a file name (holding '/', or "." and "..") is refused before
// anything is written. written counts the files.
bool ExportTrackFiles(EditorDocument& doc, const std::string& folder, const std::string& prefix, int& written,
                      std::string& error);
