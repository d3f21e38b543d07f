#include "EditorEffects.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "DocumentAssets.h"
#include "EffectLayers.h"
#include "FilePaths.h"
#include "demo/OmzDemo.h"

namespace {

// When the file was last written, in seconds of the system's clock (0 when
// it cannot be told).
double ModificationTime(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0.0;
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) * 1e-9;
}

double SecondsSince(double time)
{
    if (time <= 0.0)
        return -1.0;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - time;
}

bool Has(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

EditorEffects::EditorEffects(EffectRoomOptions options) : m_options(std::move(options)) {}

EditorEffects::~EditorEffects()
{
    // The demo the room was installed on may be gone (another document
    // opened since the last Update): only the document's present demo is
    // looked at.
    if (m_room && m_doc && &m_doc->Demo() == m_demo && m_demo->GetEffectLoader() == m_room.get())
        m_demo->SetEffectLoader(nullptr);
}

void EditorEffects::Follow(EditorDocument& doc)
{
    m_doc = &doc;
    COmzDemo& demo = doc.Demo();
    // Effect file names are relative to the document's folder (an untitled
    // document's are to the working folder, as its other file names).
    const std::string folder = doc.Path().empty() ? AbsolutePath(".") : FolderOf(doc.Path());
    // Another document (a new demo has no loader yet), or this one saved
    // into another folder: a room of its own.
    if (m_room && &demo == m_demo && demo.GetEffectLoader() == m_room.get() && folder == m_folder)
        return;
    if (m_room && &demo == m_demo && demo.GetEffectLoader() == m_room.get())
        demo.SetEffectLoader(nullptr);
    m_room.reset(new EffectRoom(folder, m_options));
    m_folder = folder;
    m_demo = &demo;
    m_names.clear();
    m_seen.clear();
    m_watch.Watch({});
    m_allowed.clear();
    m_refused.clear();
    m_toAsk.clear();
    m_building.clear();
    m_trustError.clear();
    demo.SetEffectLoader(m_room.get());
}

void EditorEffects::BeforeNewCode(EditorDocument& doc)
{
    // Code about to be loaded may crash the editor: the edits go to the
    // recovery file first (once per text).
    if (!doc.IsModified() || doc.Text() == m_recoveryText)
        return;
    std::string error;
    if (doc.WriteRecovery(error))
        m_recoveryText = doc.Text();
}

void EditorEffects::Allow(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::string error;
    if (!m_room->Trust(names, error))
        m_trustError = error;
}

void EditorEffects::NoteNames(EditorDocument& doc)
{
    COmzDemo& demo = doc.Demo();
    const std::vector<std::string> names = EffectRoom::EffectFiles(demo);
    if (names == m_names)
        return;
    std::vector<std::string> fresh;
    for (const std::string& name : names)
        if (!Has(m_names, name))
            fresh.push_back(name);
    m_names = names;
    m_seen.insert(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(DocumentAssets::Resolve(name, m_folder));
    m_watch.Watch(paths);
    if (fresh.empty())
        return;
    BeforeNewCode(doc);
    const std::vector<std::string> untrusted = m_room->Untrusted(demo);
    std::vector<std::string> allow;
    for (const std::string& name : fresh) {
        if (!Has(untrusted, name))
            m_allowed.insert(name); // allowed before: it runs, and its edits do
        else if (m_allowed.count(name))
            allow.push_back(name); // edited while no layer named it
        else if (!m_refused.count(name) && !Has(m_toAsk, name))
            m_toAsk.push_back(name);
    }
    Allow(allow);
    m_room->Prepare(demo);
}

EditorEffects::News EditorEffects::Update(EditorDocument& doc)
{
    News news;
    Follow(doc);
    COmzDemo& demo = doc.Demo();
    // Saved files first: a new name below restamps the watch.
    std::vector<std::string> saved;
    for (const std::string& name : m_names)
        if (m_watch.FileChanged(DocumentAssets::Resolve(name, m_folder)))
            saved.push_back(name);
    if (!saved.empty()) {
        if (m_building.empty())
            m_savedAt = ModificationTime(DocumentAssets::Resolve(saved.front(), m_folder));
        m_watch.Changed();
        const std::vector<std::string> untrusted = m_room->Untrusted(demo);
        std::vector<std::string> allow;
        for (const std::string& name : saved) {
            if (!Has(untrusted, name))
                continue;
            if (m_allowed.count(name))
                allow.push_back(name); // the maker's own edit of a file that runs here
            else if (!m_refused.count(name) && !Has(m_toAsk, name))
                m_toAsk.push_back(name);
        }
        BeforeNewCode(doc);
        Allow(allow);
        m_room->Rescan();
        for (const std::string& name : saved)
            if (m_allowed.count(name)) {
                news.started.push_back(name);
                m_building.insert(name);
            }
        news.repaint = true;
    }
    NoteNames(doc);

    const bool busy = m_room->Busy();
    if (busy)
        BeforeNewCode(doc);
    if (m_room->Poll())
        news.repaint = true;
    if (!m_room->Busy() && !m_building.empty()) {
        // A file saved again while it was being built is built now.
        BeforeNewCode(doc);
        m_room->Rescan();
    }
    if (!m_room->Busy() && !m_building.empty()) {
        // Every build finished (or the cache served the new text at once):
        // a file whose build left problems failed (its last good code, if
        // any, keeps drawing).
        const std::vector<std::string> problems = m_room->Problems();
        for (const std::string& name : m_building) {
            const std::string prefix = name + ":";
            bool failed = false;
            for (const std::string& p : problems)
                failed = failed || p.compare(0, prefix.size(), prefix) == 0;
            (failed ? news.failed : news.built).push_back(name);
        }
        m_building.clear();
        news.secondsSinceSave = SecondsSince(m_savedAt);
        news.repaint = true;
    }
    // The text follows the parameters the code declared (the title shows
    // the document modified when Save would write something else).
    if (GiveEffectLayersTheirCode(doc))
        news.repaint = true;
    return news;
}

bool EditorEffects::Answer(EditorDocument& doc, bool run, std::string& error)
{
    std::vector<std::string> names;
    names.swap(m_toAsk);
    if (!m_room)
        return true;
    if (!run) {
        m_refused.insert(names.begin(), names.end());
        return true;
    }
    for (const std::string& name : names) {
        m_allowed.insert(name);
        m_refused.erase(name);
    }
    BeforeNewCode(doc);
    if (!m_room->Trust(names, error)) {
        m_trustError = error;
        return false;
    }
    return true;
}

void EditorEffects::AskAgain()
{
    for (const std::string& name : m_refused)
        if (!Has(m_toAsk, name))
            m_toAsk.push_back(name);
    m_refused.clear();
}

bool EditorEffects::Made(EditorDocument& doc, const std::string& name, std::string& error)
{
    Follow(doc);
    m_allowed.insert(name);
    m_refused.erase(name);
    m_toAsk.erase(std::remove(m_toAsk.begin(), m_toAsk.end(), name), m_toAsk.end());
    if (!m_room->Trust({name}, error)) {
        m_trustError = error;
        return false;
    }
    return true;
}

bool EditorEffects::Busy() const { return m_room && m_room->Busy(); }

std::vector<std::string> EditorEffects::Problems(EditorDocument& doc) const
{
    std::vector<std::string> problems;
    if (!m_room)
        return problems;
    // The room says a file is not allowed yet; here it is asked about or
    // was refused, which says more.
    // Files no layer names any more are no problem of the document.
    auto hidden = [this](const std::string& line) {
        for (const std::string& name : m_seen) {
            if (line.compare(0, name.size() + 1, name + ":") != 0)
                continue;
            const std::string prefix = name + ": not allowed ";
            if (!Has(m_names, name))
                return true;
            if ((m_refused.count(name) || Has(m_toAsk, name)) && line.compare(0, prefix.size(), prefix) == 0)
                return true;
        }
        return false;
    };
    for (const std::string& line : m_room->Problems(doc.Demo()))
        if (!hidden(line))
            problems.push_back(line);
    for (const std::string& name : m_toAsk)
        problems.push_back(name + ": runs once you allow it: answer the question about this document's effects");
    for (const std::string& name : m_refused)
        if (Has(m_names, name))
            problems.push_back(name + ": you chose not to run this effect: its layers draw nothing (File > Run "
                                      "effects... asks again)");
    if (!m_trustError.empty())
        problems.push_back(m_trustError);
    return problems;
}
