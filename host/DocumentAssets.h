#pragma once
// The files a demo document names (its pictures, meshes, music and effect
// source files) and the operations that keep them found when the document
// moves: listing them, resolving them from the document's folder,
// rewriting them for another folder, and copying them beside a new
// document. Both the editor's Save As and the release export go through
// here.
//
// A name is resolved against the document's folder given explicitly, never
// through the process's working folder; folders passed in are absolute.
//
// Copying keeps each file's place relative to the document. A name that
// leads out of the document's folder ("../shared/logo.jpg") cannot keep its
// place inside the new one: each leading ".." becomes a folder "parent"
// ("parent/shared/logo.jpg"), so distinct files keep distinct places and
// nothing lands outside the new folder.
#include <string>
#include <vector>

class COmzDemo;
class COmzPropString;

struct DocumentAsset {
    const char* kind = "";     // "picture", "3D object", "music" or "effect"
    std::string object;        // the name of the object that names the file
    COmzPropString* property = nullptr; // where the name is held (borrowed)
    std::string name;          // the file name as the document holds it
};

namespace DocumentAssets {

// Every non-empty file name of the demo: the music first, then the
// resources in list order, then the effect files of "Effect" layers in
// layer order.
std::vector<DocumentAsset> List(COmzDemo& demo);

// The file a name stands for, for a document in folder: absolute and
// lexically normal.
std::string Resolve(const std::string& name, const std::string& folder);

// The place a copy of the file named name (in a document in folder) takes
// relative to the new document: its own name when inside folder, else with
// every leading ".." turned into "parent". Absolute names inside folder
// become relative.
std::string CopyName(const std::string& name, const std::string& folder);

// Rewrites every name so that, from toFolder, it reaches the file it
// reached from fromFolder (absolute names stay absolute).
void Rebase(COmzDemo& demo, const std::string& fromFolder, const std::string& toFolder);

// Copies every named file into toFolder at its CopyName place (creating
// folders as needed) and rewrites the names to the copies. A file already
// in place with the same bytes (or the file itself) is left alone; one that
// differs is refused, so nothing of the new folder is lost. False with one
// line naming the document, the object and the file when a file is missing
// or cannot be copied, or two files would take one place; the names are
// then unchanged.
bool CopyBeside(COmzDemo& demo, const std::string& documentName, const std::string& fromFolder,
                const std::string& toFolder, std::string& error);

} // namespace DocumentAssets
