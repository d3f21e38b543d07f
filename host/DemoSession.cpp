/*
 * Loads a demo document, reloads it when a watched file changes, and works out what is wrong with
 * its media and at which beat it ends. Open and both reload calls meet in LoadFromDisk, which
 * reads the file, lets LoadText validate it and hand it to the demo, then renews the watch list.
 * The text of the last accepted music elements decides whether a reload leaves the music out. Open
 * must come first: it sets the path and the working directory against which asset names are
 * resolved.
 */
#include "DemoSession.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <pugixml.hpp>

#include "anim/OmzPropId.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "layers/OmzLayer.h"
#include "object3d/OmzResObject3D.h"
#include "platform/AudioStream.h"
#include "platform/XmlText.h"
#include "resources/OmzResPicture.h"
#include "resources/OmzResource.h"

namespace {

bool ReadFile(const std::string& path, std::string& text, std::string& reason)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = errno ? std::strerror(errno) : "cannot open the file";
        return false;
    }
    std::ostringstream contents;
    // For an empty file this sets the fail bit of contents, not of file, so reading succeeds with
    // empty text and the XML parser in LoadText rejects it.
    contents << file.rdbuf();
    if (file.bad()) {
        reason = "cannot read the file";
        return false;
    }
    text = contents.str();
    return true;
}

// Printing from the parsed tree evens out the spacing inside tags: <music  name="a" /> and <music
// name="a"/> give the same text, so such an edit does not count as a music change.
std::string NodeText(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

bool FileExists(const std::string& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file a resource follows: its "Filename" string property, if any.
std::string ResourceFilename(const COmzResource* resource)
{
    for (COmzPropBase* property : resource->GetProperties())
        if (property->GetPropId() == PROP_FILENAME)
            if (auto* text = dynamic_cast<COmzPropString*>(property))
                return text->GetValue();
    return std::string();
}

} // namespace

// The session holds one reference to the demo for its whole life; the destructor gives it back.
DemoSession::DemoSession() : m_pDemo(new COmzDemo()), m_bMusicReopened(false) { m_pDemo->AddRef(); }

DemoSession::~DemoSession() { m_pDemo->Release(); }

bool DemoSession::Open(const std::string& path, std::string& error)
{
    std::error_code failure;
    // Made absolute before chdir below, after which a relative path would point somewhere else.
    // DirectoryReason gets the path as given, so it too has to run before the change.
    std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    if (failure) {
        error = path + ": " + failure.message();
        return false;
    }
    absolute = absolute.lexically_normal();
    error = DirectoryReason(path);
    if (!error.empty())
        return false;
    m_path = absolute.string();
    m_folder = absolute.parent_path().string();
    if (chdir(m_folder.c_str()) != 0) {
        error = m_path + ": cannot open it: its folder " + m_folder + " cannot be entered: " + std::strerror(errno);
        return false;
    }
    // The same element text can name a different file in another folder, so music remembered from
    // an earlier document must not be taken for this one's.
    m_musicElement.clear();
    return ReloadNow(error);
}

std::string DemoSession::DirectoryReason(const std::string& path)
{
    std::error_code ignored;
    if (!std::filesystem::is_directory(path, ignored))
        return "";
    return path + ": is a directory, not a demo document (give the .xml file in it)";
}

DemoSession::Reload DemoSession::ReloadIfChanged(std::string& error)
{
    if (m_path.empty())
        return Reload::Unchanged;
    // Asked before LoadFromDisk, which ends by handing the watch a new list.
    const bool musicFileChanged = m_watch.FileChanged(MusicFilename());
    if (!m_watch.Changed())
        return Reload::Unchanged;
    return LoadFromDisk(musicFileChanged, error) ? Reload::Reloaded : Reload::Failed;
}

// Skips only the test for changes: the music file is still asked about, so a forced reload can
// leave unchanged music playing.
bool DemoSession::ReloadNow(std::string& error) { return LoadFromDisk(m_watch.FileChanged(MusicFilename()), error); }

bool DemoSession::LoadFromDisk(bool musicFileChanged, std::string& error)
{
    // Cleared first, so a failed load reports no reopened music.
    m_bMusicReopened = false;
    std::string text, reason;
    bool ok = ReadFile(m_path, text, reason);
    if (ok)
        ok = LoadText(text, !musicFileChanged, reason);
    // Watch the files the demo now names (or still names after a failure),
    // so fixing any of them triggers the next attempt.
    WatchNamedFiles();
    if (!ok)
        error = m_path + ": " + reason;
    return ok;
}

namespace {

// Replaces every music element of root in text (the text root was parsed
// from) by spaces, keeping line breaks, so that every other element keeps
// its line and column and the load's warnings point into the file. False,
// with text unchanged, when the elements cannot be told apart exactly (the
// blanked text is checked by parsing it again).
bool BlankMusicElements(const pugi::xml_node& root, std::string& text)
{
    std::string blanked = text;
    for (pugi::xml_node music : root.children("music")) {
        // The offset points at the element's name, one past its '<': an element starting at 10
        // gives 11. The test below also refuses a negative offset, which pugixml returns when it
        // has none.
        const ptrdiff_t name = music.offset_debug();
        if (name < 1 || size_t(name) >= blanked.size() || blanked[size_t(name) - 1] != '<')
            return false;
        const size_t begin = size_t(name) - 1;
        // A plain search that knows nothing of quotes: a '>' inside an attribute value ends it too
        // early. Such slips are left to the second parse below.
        size_t end = blanked.find('>', begin);
        if (end == std::string::npos)
            return false;
        if (blanked[end - 1] != '/') {
            end = blanked.find("</music", end);
            end = end == std::string::npos ? end : blanked.find('>', end);
            if (end == std::string::npos)
                return false;
        }
        // Overwritten in place, never erased, so the text keeps its length and the offsets of
        // later music elements stay valid.
        for (size_t i = begin; i <= end; ++i)
            if (blanked[i] != '\n' && blanked[i] != '\r')
                blanked[i] = ' ';
    }
    // The same elements but the music ones.
    auto count = [](const auto& range) { return std::distance(range.begin(), range.end()); };
    pugi::xml_document check;
    if (!check.load_buffer(blanked.data(), blanked.size()))
        return false;
    const pugi::xml_node checkRoot = check.child("OmzDemo");
    // With 5 children of which 1 is music, the blanked text must parse to exactly 4 and no music.
    // The blanks add none, since pugixml by default drops text made only of white space.
    if (!checkRoot || checkRoot.child("music") ||
        count(checkRoot.children()) + count(root.children("music")) != count(root.children()))
        return false;
    text.swap(blanked);
    return true;
}

} // namespace

bool DemoSession::LoadText(const std::string& text, bool keepMusic, std::string& reason)
{
    // Checked here first, so that the reason can be shown in the window.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        reason = "not a well-formed XML document: " + OMZ_XmlTextPosition(text, parsed.offset) + ": " +
                 parsed.description();
        return false;
    }
    pugi::xml_node root = doc.find_node([](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::strcmp(n.name(), "OmzDemo") == 0;
    });
    if (!root) {
        reason = "no \"OmzDemo\" element";
        return false;
    }
    // atol gives 0 for a missing or non-numeric version, so those are refused along with 0 and
    // negative numbers.
    if (std::atol(root.attribute("version").value()) <= 0) {
        reason = std::string("unsupported demo version \"") + root.attribute("version").value() + "\"";
        return false;
    }

    std::string musicElement;
    for (pugi::xml_node child : root.children("music"))
        musicElement += NodeText(child);
    std::string toLoad = text;
    // An empty remembered element never counts as the same, so the first load after Open always
    // passes the document on whole.
    const bool sameMusic = keepMusic && !m_musicElement.empty() && musicElement == m_musicElement;
    if (sameMusic && !BlankMusicElements(root, toLoad)) {
        // Written anew without them; the load's warnings then point into
        // that text rather than the file.
        while (pugi::xml_node music = root.child("music"))
            root.remove_child(music);
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        toLoad = out.str();
    }
    if (!m_pDemo->LoadFromText(toLoad, m_path)) {
        reason = "rejected by the demo reader";
        return false;
    }
    // Updated only once the demo has accepted the text; after a rejection it still describes the
    // music of the demo that stays in place.
    m_musicElement = musicElement;
    m_bMusicReopened = !sameMusic;
    return true;
}

std::string DemoSession::MusicFilename() { return m_pDemo->GetMusic()->GetFilenameProp()->GetValue(); }

// The document comes first, by absolute path; the other names are used as written and rely on the
// working directory Open has set.
void DemoSession::WatchNamedFiles()
{
    std::vector<std::string> paths{m_path};
    const std::string music = MusicFilename();
    if (!music.empty())
        paths.push_back(music);
    for (const COmzResource* resource : m_pDemo->GetResources()) {
        const std::string name = ResourceFilename(resource);
        if (!name.empty())
            paths.push_back(name);
    }
    m_watch.Watch(paths);
}

std::vector<std::string> DemoSession::MediaProblems()
{
    // "demo.xml: picture \"sky\": pictures/sky.jpg: file not found"
    const std::string document = std::filesystem::path(m_path).filename().string() + ": ";
    std::vector<std::string> problems;
    COmzMusic* music = m_pDemo->GetMusic();
    const std::string musicName = MusicFilename();
    if (!musicName.empty() && !music->GetStream())
        problems.push_back(document + "music \"" + music->GetName() + "\": " + musicName +
                           (FileExists(musicName) ? ": not a playable music file" : ": file not found"));
    for (const COmzResource* resource : m_pDemo->GetResources()) {
        const std::string name = ResourceFilename(resource);
        if (name.empty())
            continue;
        // Resources that are neither picture nor 3D object keep this value and are never reported.
        bool loaded = true;
        const char* kind = "file";
        if (auto* picture = dynamic_cast<const COmzResPicture*>(resource)) {
            loaded = picture->GetSurface() != nullptr;
            kind = "picture";
        } else if (auto* object = dynamic_cast<const COmzResObject3D*>(resource)) {
            loaded = object->GetMesh() != nullptr;
            kind = "3D object";
        }
        if (!loaded)
            problems.push_back(document + kind + " \"" + resource->GetName() + "\": " + name +
                               (FileExists(name) ? std::string(": cannot be read as a ") + kind
                                                 : std::string(": file not found")));
    }
    return problems;
}

std::vector<std::string> DemoSession::Problems()
{
    // Load warnings come first, then the media problems, in the order the header promises.
    std::vector<std::string> problems = m_pDemo->GetLoadWarnings();
    for (std::string& problem : MediaProblems())
        problems.push_back(std::move(problem));
    return problems;
}

float DemoSession::MusicEndBeat(COmzDemo& demo)
{
    // Beat 0 lies "Music offset" seconds into the file.
    COmzMusic* music = demo.GetMusic();
    if (!music->GetStream())
        return 0.0f;
    // A 62 s stream with an offset of 2 s leaves 60 s, which at 138 beats per minute is beat 138.
    // An offset at or past the end of the stream gives 0.
    const double seconds = OMZ_AudioStream::BytesToSeconds(music->GetStream()->GetLength()) - music->GetOffsetSeconds();
    return seconds > 0.0 ? float(seconds * BpmOf(demo) / 60.0) : 0.0f;
}

DemoSession::EndBy DemoSession::EndByOf(COmzDemo& demo)
{
    // A document's end stops it before its music ends; an end after the
    // music's changes nothing, there being nothing more to hear.
    const bool music = demo.GetMusic()->GetStream() != nullptr;
    // If the music ends at beat 138, a document end at 100 wins, while one at 138 or 200 yields to
    // the music. Without a stream, a document end always wins.
    if (demo.HasEnd() && (!music || demo.GetEndBeat() < MusicEndBeat(demo)))
        return EndBy::Own;
    return music ? EndBy::Music : EndBy::LastKey;
}

float DemoSession::EndBeatOf(COmzDemo& demo)
{
    switch (EndByOf(demo)) {
    case EndBy::Own:
        return float(demo.GetEndBeat());
    case EndBy::Music:
        return MusicEndBeat(demo);
    default:
        return float(demo.GetLastKeyFrame());
    }
}

float DemoSession::BpmOf(COmzDemo& demo)
{
    const float bpm = demo.GetMusic()->GetBpmProp()->GetValue();
    // NaN fails both comparisons and infinity the second, so they fall back to 138 just like zero
    // and negative values.
    return bpm > 0.0f && bpm < 100000.0f ? bpm : 138.0f;
}
