/*
 * Turns a confirmation in the file dialog into one outcome by testing the cases in a fixed order:
 * selected folder, empty name, existing folder, then the open or save rules. Saving may create
 * folders on disk before the choice is returned.
 */
#include "FileChoice.h"

#include "FilePaths.h"

FileChoice ConfirmFileChoice(bool save, const std::string& folder, const std::string& name,
                             const std::string& selectedFolder)
{
    FileChoice choice;
    if (!selectedFolder.empty()) {
        choice.kind = FileChoice::Kind::Enter;
        choice.path = NormalisePath(JoinPath(folder, selectedFolder));
        return choice;
    }
    if (name.empty())
        return choice;
    const std::string full = NormalisePath(JoinPath(folder, name));
    if (IsFolder(full)) {
        choice.kind = FileChoice::Kind::Enter;
        choice.path = full;
        choice.keepName = false;
        return choice;
    }
    // Only opening needs the file to exist; a save goes on with a new name.
    if (!save && !PathExists(full)) {
        choice.kind = FileChoice::Kind::Refused;
        choice.error = full + ": no such file";
        return choice;
    }
    // The typed name is tested because NormalisePath has already dropped the trailing slash from
    // full.
    if (save && name.back() == '/') {
        // "new/" names a folder to make and enter.
        if (!MakeFolders(full, choice.error)) {
            choice.kind = FileChoice::Kind::Refused;
            return choice;
        }
        choice.kind = FileChoice::Kind::Enter;
        choice.path = full;
        choice.keepName = false;
        return choice;
    }
    // For "out/a.txt" in "/p" this makes "/p/out", so the chosen file has a folder to go into.
    if (save && !MakeFolders(FolderOf(full), choice.error)) {
        choice.kind = FileChoice::Kind::Refused;
        return choice;
    }
    choice.kind = FileChoice::Kind::Chosen;
    choice.path = full;
    return choice;
}
