/*
 * Moves sync tracks between the document and files on disk. Import reads, parses and applies in
 * that order and stops at the first failure, so only its last step touches the document. Both
 * exports take a SyncProject from the demo first and write from that.
 */
#include "SyncFiles.h"

#include <fstream>

#include "DocumentFile.h"
#include "EditorDocument.h"
#include "SyncTrackFiles.h"
#include "SyncTrackKeys.h"

bool ImportRocketFile(EditorDocument& doc, const std::string& path, int& tracks, std::string& error)
{
    tracks = 0;
    std::string text, reason;
    if (!EditorReadFile(path, text, reason)) {
        error = path + ": " + reason;
        return false;
    }
    SyncProject project;
    if (!SyncReadRocket(text, project, reason)) {
        error = path + ": " + reason;
        return false;
    }
    if (!doc.ImportSyncProject(project, reason)) {
        error = path + ": " + reason;
        return false;
    }
    tracks = static_cast<int>(project.tracks.size());
    return true;
}

bool ExportRocketFile(EditorDocument& doc, const std::string& path, std::string& error)
{
    std::string text, reason;
    if (!SyncWriteRocket(SyncProjectOf(doc.Demo()), text, reason)) {
        error = path + ": " + reason;
        return false;
    }
    // error goes straight to the writer, so no path is put in front of its message here.
    return EditorWriteFileAtomically(path, text, false, error);
}

bool ExportTrackFiles(EditorDocument& doc, const std::string& folder, const std::string& prefix, int& written,
                      std::string& error)
{
    written = 0;
    const SyncProject project = SyncProjectOf(doc.Demo());
    // Names are checked in a pass of their own, so a bad last track leaves no files from the
    // earlier ones. The prefix counts too: "sync/" with "cam" is refused.
    for (const SyncTrack& track : project.tracks) {
        const std::string name = prefix + track.name;
        if (name.find('/') != std::string::npos || name == "." || name == "..") {
            error = "track \"" + track.name + "\": \"" + name +
                    ".track\" cannot be a file name (a '/' in it); rename the track or change the prefix";
            return false;
        }
    }
    for (const SyncTrack& track : project.tracks) {
        const std::vector<uint8_t> bytes = SyncTrackFileBytes(track);
        const std::string path = folder + "/" + prefix + track.name + ".track";
        // A failed write ends the export but keeps the files already there: when the third of five
        // fails, written is 2.
        if (!EditorWriteFileAtomically(path, std::string(bytes.begin(), bytes.end()), false, error))
            return false;
        ++written;
    }
    return true;
}
