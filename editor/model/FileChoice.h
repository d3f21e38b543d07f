#pragma once
// What the editor's own file dialog does when the maker confirms (the Open
// or Save button, Enter in the name field, a double click): enter a folder,
// give a file, or refuse with a reason. Saving into folders that do not
// exist yet makes them.
#include <string>

struct FileChoice {
    enum class Kind {
        Nothing, // no name and no folder selected
        Enter,   // path is the folder to list next
        Chosen,  // path is the file (or, for a save, the name) chosen
        Refused  // error says why
    };
    Kind kind = Kind::Nothing;
    std::string path;
    std::string error;
    // Entering a folder keeps the name typed for the file, except when that
    // name was the folder.
    bool keepName = true;
};

// folder is the absolute folder listed; name is the name field (a name, a
// path relative to folder, or an absolute path); selectedFolder is the name
// of a folder selected in the listing since the name was last typed (empty
// when none): confirming enters it.
FileChoice ConfirmFileChoice(bool save, const std::string& folder, const std::string& name,
                             const std::string& selectedFolder);
