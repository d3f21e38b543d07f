#pragma once
// Where unsaved edits are kept in case the editor dies: one file per
// document in $XDG_STATE_HOME/omzkernel/recovery (~/.local/state/... when
// the variable is unset), "<key>.xml" holding the document text and
// "<key>.path" the document's path (empty for an untitled document).
#include <string>
#include <vector>

#include "EditorDocument.h"

class RecoveryStore {
public:
    static std::string Folder();
    // The recovery file of a document (an untitled one gets a name of its
    // own per process).
    static std::string FileFor(const std::string& documentPath);
    // Writes both files atomically; false with a reason on failure.
    static bool Write(const std::string& documentPath, const std::string& text, std::string& error);
    static void Remove(const std::string& recoveryPath);
    // Every recovery file found, newest first.
    static std::vector<RecoveryInfo> List();
};
