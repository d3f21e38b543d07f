#pragma once
// Reading and writing document files for the editor: whole-file reads, and
// atomic writes that never leave a half-written document behind.
#include <string>

// Reads a whole file. False with the system's reason when it cannot.
bool EditorReadFile(const std::string& path, std::string& text, std::string& reason);

// Replaces the file at path with text so that, whatever happens, the file
// is either the old one or the new one: the text goes to "<path>.tmp" in the
// same folder, is flushed to disk, and is renamed over path. With keepBackup
// the previous file stays as "<path>.bak". On failure returns false with
// one line naming what could not be done, removes the temporary file and
// leaves path as it was.
bool EditorWriteFileAtomically(const std::string& path, const std::string& text, bool keepBackup,
                               std::string& error);

// Checks that text is a demo document the kernel accepts: well-formed XML
// with an "OmzDemo" element of a positive version. On failure reason says
// why and where ("line 3, column 7: ...").
bool EditorCheckDocumentText(const std::string& text, std::string& reason);
