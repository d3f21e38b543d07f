/*
 * Turns the effect files named by a demo's layers into loaded code, with one Entry per name. Start
 * hashes the source, checks that the hash is allowed, then loads a cached library or starts a
 * compiler thread; Finish joins that thread and Load swaps the new code in. Poll, Wait and
 * GetEffect drive Finish, while Rescan and Trust send an entry through Start again. The thread
 * writes only its entry's result and done flag. With a prebuilt folder nothing is compiled, and
 * libraries are found by the source's hash.
 */
#include "EffectRoom.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DocumentAssets.h"
#include "Sha256.h"
#include "UserFolder.h"
#include "demo/OmzDemo.h"
#include "layers/OmzLayerEffect.h"

namespace fs = std::filesystem;

namespace {

// Counts the builds started by all rooms of the process; loading an existing library does not add
// to it.
std::atomic<int> g_compiles{0};

// The file's bytes; false when it cannot be read or is larger than an
// effect could sensibly be (4 MiB).
bool ReadSource(const std::string& path, std::string& text)
{
    std::error_code failure;
    if (!fs::is_regular_file(path, failure) || fs::file_size(path, failure) > 4u * 1024 * 1024 || failure)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    // An empty file counts as read: copying nothing sets the fail bit on contents, while the state
    // tested here is that of file.
    return bool(file) || file.eof();
}

// Names resolve against an absolute folder, so no path given to the
// compiler can be taken for an option.
std::string AbsoluteFolder(const std::string& folder)
{
    std::error_code failure;
    const fs::path absolute = fs::absolute(folder.empty() ? "." : folder, failure);
    return failure ? folder : absolute.lexically_normal().string();
}

// Code from a shared library, closed when the last layer lets it go.
class LibraryCode : public COmzEffectCode {
public:
    // Takes over the handle. The table comes from the library's own describe function, so the
    // library must stay open while this code is held.
    LibraryCode(const OmzEffectTable* table, const std::string& source, void* handle)
        : COmzEffectCode(table, source), m_handle(handle)
    {
    }
    ~LibraryCode() override { dlclose(m_handle); }

private:
    void* m_handle;
};

} // namespace

// The build thread keeps a raw pointer to its entry, so entries live behind a unique_ptr and must
// not move or go away during a build.
struct EffectRoom::Entry {
    std::string name;
    std::string path;
    std::string hash;        // of the content last read
    bool trusted = false;
    std::vector<std::string> problems;
    COmzEffectCode* code = nullptr; // the last good code, one reference
    std::string codeHash, codeLibrary; // what it was built from and loaded from
    std::thread build;
    // Set after result is written, so a caller that sees true can join without waiting for the
    // compiler.
    std::atomic<bool> done{false};
    EffectCompileResult result;
    std::string library;
    ~Entry()
    {
        // The thread still writes into this entry, and destroying a joinable std::thread ends the
        // process. This may wait for a running compiler.
        if (build.joinable())
            build.join();
        if (code)
            code->Release();
    }
};

std::string EffectRoom::DefaultCacheDir() { return UserFolder("XDG_CACHE_HOME", ".cache") + "/omzkernel/effects"; }

// m_cacheDir and m_trust are built from m_options, not from the moved-from parameter, so the class
// must declare m_options before them.
EffectRoom::EffectRoom(const std::string& folder, EffectRoomOptions options)
    : m_folder(AbsoluteFolder(folder)), m_options(std::move(options)),
      m_cacheDir(m_options.cacheDir.empty() ? DefaultCacheDir() : m_options.cacheDir), m_trust(m_options.trustFile)
{
    if (m_options.includeDir.empty())
        m_options.includeDir = EffectKernelIncludeDir();
}

// Defined here because Entry is a complete type only in this file.
EffectRoom::~EffectRoom() = default;

int EffectRoom::CompileCount() { return g_compiles.load(); }

std::vector<std::string> EffectRoom::EffectFiles(const COmzDemo& demo)
{
    std::vector<std::string> files;
    for (const COmzLayer* layer : demo.GetLayers())
        if (auto* effect = dynamic_cast<const COmzLayerEffect*>(layer)) {
            const std::string& name = effect->GetFileProperty()->GetValue();
            if (!name.empty() && std::find(files.begin(), files.end(), name) == files.end())
                files.push_back(name);
        }
    return files;
}

// Computed on first use and then kept for the room's life, because it runs the compiler for its
// version and reads every header.
const std::string& EffectRoom::Identity()
{
    if (!m_identity.empty())
        return m_identity;
    // What a compiled effect depends on besides its own text: the header's
    // version, the flags, the compiler, and every kernel header it may use.
    std::string id = "effect header " + std::to_string(OMZ_EFFECT_VERSION) + "\n";
    for (const char* const* f = kEffectFlags; *f; ++f)
        id += std::string(*f) + " ";
    for (const std::string& f : m_options.extraFlags)
        id += f + " ";
    id += "\n" + CompilerVersion(m_options.compiler);
    id += KernelHeadersDigest(m_options.includeDir);
    m_identity = Sha256Hex(id);
    return m_identity;
}

std::string KernelHeadersDigest(const std::string& includeDir)
{
    std::vector<std::string> headers;
    std::error_code failure;
    for (fs::recursive_directory_iterator it(includeDir, failure), end; !failure && it != end; it.increment(failure))
        if (it->path().extension() == ".h")
            headers.push_back(it->path().string());
    // Directory iteration has no fixed order; without sorting, the same headers could give
    // different digests.
    std::sort(headers.begin(), headers.end());
    std::string id;
    for (const std::string& h : headers) {
        std::string text;
        ReadSource(h, text);
        // Paths count from includeDir, so equal trees in different places digest alike: with
        // "/k/inc" (6 characters), "/k/inc/a.h" enters as "/a.h".
        id += h.substr(includeDir.size()) + "\n" + Sha256Hex(text) + "\n";
    }
    return Sha256Hex(id);
}

// Creates and starts the entry at a name's first use. Later calls only look it up, even after a
// failure, so asking every frame does not repeat a failed build.
EffectRoom::Entry& EffectRoom::Find(const std::string& name)
{
    auto it = m_entries.find(name);
    if (it != m_entries.end())
        return *it->second;
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->path = DocumentAssets::Resolve(name, m_folder);
    Entry& e = *entry;
    m_entries[name] = std::move(entry);
    Start(e);
    return e;
}

// Every path that ends in a problem leaves e.code as it was, so layers keep the last good code.
void EffectRoom::Start(Entry& e)
{
    if (e.build.joinable())
        return; // a build is running: Rescan comes back after it
    e.problems.clear();
    std::string source;
    if (!ReadSource(e.path, source)) {
        // Rescan also gets an empty hash for an unreadable file, so a missing one is not started
        // again until it can be read.
        e.hash.clear();
        e.problems.push_back(e.name + ": effect file not found or unreadable (" + e.path + ")");
        return;
    }
    e.hash = Sha256Hex(source);
    if (!m_options.prebuiltDir.empty()) {
        e.trusted = true;
        const std::string library = m_options.prebuiltDir + "/" + PrebuiltName(e.hash);
        std::error_code failure;
        if (fs::is_regular_file(library, failure))
            Load(e, library);
        else
            e.problems.push_back(e.name + ": no compiled code for its present content in " +
                                 m_options.prebuiltDir + " (this player compiles no effects)");
        return;
    }
    // Permission belongs to the content, not the name: an edited file has a new hash and is asked
    // about again. This comes before any cached library is loaded or compiler started.
    e.trusted = m_trust.IsTrusted(e.hash);
    if (!e.trusted) {
        e.problems.push_back(e.name + ": not allowed to run on this machine yet (its content is new to this user)");
        return;
    }
    // The name covers both the source and Identity, so a changed header, flag or compiler leads to
    // another file instead of a stale library.
    const std::string library = m_cacheDir + "/" + Sha256Hex(e.hash + "\n" + Identity()) + ".so";
    std::error_code failure;
    if (fs::is_regular_file(library, failure)) {
        Load(e, library);
        return;
    }
    fs::create_directories(m_cacheDir, failure);
    if (failure) {
        e.problems.push_back(e.name + ": cannot compile: the cache folder " + m_cacheDir +
                             " cannot be made: " + failure.message());
        return;
    }
    ++g_compiles;
    e.library = library;
    // Cleared before the thread starts; a true left from the previous build would make Finish
    // block in join.
    e.done = false;
    const std::string compiler = m_options.compiler, include = m_options.includeDir, path = e.path, name = e.name;
    const std::vector<std::string> flags = m_options.extraFlags;
    Entry* entry = &e;
    e.build = std::thread([entry, compiler, include, path, library, name, flags] {
        entry->result = CompileEffect(compiler, include, path, library, name, flags);
        entry->done = true;
    });
}

// Collects a build and returns true only when its code was loaded. No build, one still running
// (without wait), a failed compile and a failed load all give false.
bool EffectRoom::Finish(Entry& e, bool wait)
{
    if (!e.build.joinable() || (!wait && !e.done))
        return false;
    e.build.join();
    const EffectCompileResult result = std::move(e.result);
    e.result = EffectCompileResult();
    if (!result.ok) {
        // The last good code, if any, keeps drawing.
        e.problems = result.messages;
        return false;
    }
    Load(e, e.library);
    // Start emptied the problems before the build, so a line found here comes from Load.
    return e.problems.empty();
}

void EffectRoom::Load(Entry& e, const std::string& library)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a message, rather than at a first call
    // while drawing.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        e.problems.push_back(e.name + ": cannot load its compiled code: " + (why ? why : "unknown reason"));
        return;
    }
    auto describe = reinterpret_cast<OmzEffectDescribeFunction>(dlsym(handle, OMZ_EFFECT_ENTRY_NAME(OMZ_EFFECT_ENTRY)));
    const OmzEffectTable* table = nullptr;
    std::string problem = "it exports no description: end the file with OMZ_EFFECT(...)";
    if (describe) {
        try {
            table = describe();
        } catch (...) {
            table = nullptr;
        }
        if (!OMZ_CheckEffectTable(table, problem))
            table = nullptr;
    }
    if (!table) {
        dlclose(handle);
        e.problems.push_back(e.name + ": " + problem);
        return;
    }
    COmzEffectCode* code = new LibraryCode(table, e.name, handle);
    // This is the room's own reference. Releasing the old code gives up only the room's hold on
    // it, so other holders can go on using it.
    code->AddRef();
    if (e.code)
        e.code->Release();
    e.code = code;
    // Still the hash the build started from, since Start returns early while a build is joinable.
    e.codeHash = e.hash;
    e.codeLibrary = library;
}

std::vector<EffectRoom::Build> EffectRoom::Builds() const
{
    std::vector<Build> builds;
    for (const auto& item : m_entries)
        if (item.second->code)
            builds.push_back(Build{item.first, item.second->codeHash, item.second->codeLibrary});
    return builds;
}

// Reads the files afresh and creates no entries, so it can be asked before Prepare. Unreadable
// files are left out; Start reports those.
std::vector<std::string> EffectRoom::Untrusted(const COmzDemo& demo)
{
    std::vector<std::string> names;
    if (!m_options.prebuiltDir.empty())
        return names;
    for (const std::string& name : EffectFiles(demo)) {
        std::string source;
        if (ReadSource(DocumentAssets::Resolve(name, m_folder), source) && !m_trust.IsTrusted(Sha256Hex(source)))
            names.push_back(name);
    }
    return names;
}

bool EffectRoom::Trust(const std::vector<std::string>& names, std::string& error)
{
    bool ok = true;
    for (const std::string& name : names) {
        std::string source;
        // Trust stands before "&& ok" so that one failure does not keep the remaining names from
        // being recorded.
        if (ReadSource(DocumentAssets::Resolve(name, m_folder), source))
            ok = m_trust.Trust(Sha256Hex(source), error) && ok;
        // An entry refused before starts again now.
        auto it = m_entries.find(name);
        if (it != m_entries.end() && !it->second->trusted)
            Start(*it->second);
    }
    return ok;
}

// Returns without waiting for the builds it starts; Poll or Wait collects them.
void EffectRoom::Prepare(COmzDemo& demo)
{
    demo.SetEffectLoader(this);
    for (const std::string& name : EffectFiles(demo))
        Find(name);
}

bool EffectRoom::Rescan()
{
    bool changed = false;
    for (auto& item : m_entries) {
        Entry& e = *item.second;
        std::string source;
        const std::string hash = ReadSource(e.path, source) ? Sha256Hex(source) : std::string();
        // A source edited during its build is passed over here. Its hash still differs once the
        // build is collected, so a later Rescan starts it.
        if (hash != e.hash && !e.build.joinable()) {
            Start(e);
            changed = true;
        }
    }
    return changed;
}

bool EffectRoom::Poll()
{
    bool loaded = false;
    // Finish comes first in the expression; the other way round, the first load would keep later
    // entries from being collected.
    for (auto& item : m_entries)
        loaded = Finish(*item.second, false) || loaded;
    return loaded;
}

// A build counts until it is joined, even when its compiler has exited, so a loop on Busy must
// also call Poll.
bool EffectRoom::Busy() const
{
    for (const auto& item : m_entries)
        if (item.second->build.joinable())
            return true;
    return false;
}

void EffectRoom::Wait()
{
    for (auto& item : m_entries)
        Finish(*item.second, true);
}

std::vector<std::string> EffectRoom::Problems() const
{
    std::vector<std::string> problems;
    for (const auto& item : m_entries)
        for (const std::string& p : item.second->problems)
            problems.push_back(p);
    return problems;
}

std::vector<std::string> EffectRoom::Problems(const COmzDemo& demo) const
{
    std::vector<std::string> problems = Problems();
    for (const COmzLayer* layer : demo.GetLayers())
        if (auto* effect = dynamic_cast<const COmzLayerEffect*>(layer))
            for (const std::string& p : effect->GetProblems())
                problems.push_back(p);
    return problems;
}

// Does not wait: null until a first build is loaded, and the previous code while a newer one
// compiles. No reference is added for the caller.
COmzEffectCode* EffectRoom::GetEffect(const std::string& name)
{
    Entry& e = Find(name);
    Finish(e, false);
    return e.code;
}

// The order matters: permission is settled before Prepare, whose Start would otherwise refuse the
// new effects. On false the demo has not been given the room as its loader.
bool AdmitEffects(COmzDemo& demo, EffectRoom& room, bool allow, const std::string& document, const char* option,
                  std::string& error)
{
    const std::vector<std::string> untrusted = room.Untrusted(demo);
    if (!untrusted.empty() && !allow) {
        std::string names;
        for (const std::string& n : untrusted)
            names += (names.empty() ? "" : ", ") + n;
        error = document + ": runs effects of its own not yet allowed on this machine (" + names + "); play it with " +
                option + " to allow them";
        return false;
    }
    if (!untrusted.empty() && !room.Trust(untrusted, error))
        return false;
    room.Prepare(demo);
    return true;
}
