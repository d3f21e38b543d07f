/*
 * Keeps a document's view as a few lines of text: a header, the document's path, then loop, zoom
 * and scroll. Save formats these lines and Load parses them back, into a local copy first, so that
 * the caller's view changes only after the last check.
 */
#include "ViewState.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "DocumentFile.h"
#include "StateFolder.h"

namespace {

const char kHeader[] = "omzedit view 1";

// Nine significant digits bring a float back to the same value: 0.1f is written as 0.100000001.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

} // namespace

std::string ViewStateStore::FileFor(const std::string& documentPath)
{
    return EditorStateFolder() + "/views/" + EditorPathKey(documentPath) + ".txt";
}

bool ViewStateStore::Load(const std::string& documentPath, ViewState& view)
{
    std::string text, reason;
    if (documentPath.empty() || !EditorReadFile(FileFor(documentPath), text, reason))
        return false;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return false;
    // Another document whose path gives the same key.
    if (!std::getline(lines, line) || line != "document " + documentPath)
        return false;
    ViewState read;
    // Read as a number so that a value other than 0 or 1 can be refused below.
    int loopOn = 0;
    bool loop = false, zoom = false, scroll = false;
    // The lines may come in any order, unknown words are skipped, and the last of a repeated line
    // decides.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "loop")
            loop = bool(words >> loopOn >> read.loopIn >> read.loopOut);
        else if (word == "zoom")
            zoom = bool(words >> read.pixelsPerBeat);
        else if (word == "scroll")
            scroll = bool(words >> read.firstBeat);
    }
    // All three lines must have been read whole. A loop may be empty (out equal to in) but not
    // reversed.
    const bool sound = loop && zoom && scroll && (loopOn == 0 || loopOn == 1) && std::isfinite(read.loopIn) &&
                       std::isfinite(read.loopOut) && read.loopIn >= 0.0f && read.loopOut >= read.loopIn &&
                       std::isfinite(read.pixelsPerBeat) && read.pixelsPerBeat > 0.0f &&
                       std::isfinite(read.firstBeat) && read.firstBeat >= 0.0f;
    if (!sound)
        return false;
    read.loopOn = loopOn == 1;
    view = read;
    return true;
}

bool ViewStateStore::Save(const std::string& documentPath, const ViewState& view, std::string& error)
{
    if (documentPath.empty()) {
        error = "an untitled document has no view kept";
        return false;
    }
    const std::string file = FileFor(documentPath);
    std::error_code failure;
    // A folder that is there already is no failure.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), failure);
    if (failure) {
        error = std::filesystem::path(file).parent_path().string() + ": cannot create the folder: " + failure.message();
        return false;
    }
    const std::string text = std::string(kHeader) + "\ndocument " + documentPath + "\nloop " +
                             (view.loopOn ? "1 " : "0 ") + Number(view.loopIn) + " " + Number(view.loopOut) +
                             "\nzoom " + Number(view.pixelsPerBeat) + "\nscroll " + Number(view.firstBeat) + "\n";
    return EditorWriteFileAtomically(file, text, false, error);
}
