/*
 * Produces the page's runtime script with the demo's own effects linked in, from the cache when
 * nothing that shapes it has changed. BuildWebEffects checks its inputs and the compiler, hashes
 * them into a key and looks for a script of that name. On a miss it compiles each source to an
 * object, generates and compiles a registry that ties effect names to entry functions, links it
 * all with the library and moves the script into the cache. The numbered entry names connect
 * sources, objects and registry rows. A failing step ends the build with the reason in error.
 */
#include "WebEffects.h"

#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "BrowserMathCalls.h"
#include "ChildProgram.h"
#include "EffectCompile.h"
#include "EffectRoom.h"
#include "Sha256.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows in the stream's state before it is tested.
    out.close();
    return bool(out);
}

// One compiler argument per line: a flag with spaces in it stays whole, and blank lines are
// dropped so that no empty argument reaches the compiler.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Debian's emscripten finds its node modules through NODE_PATH.
std::vector<std::string> CompilerEnvironment()
{
    // A NODE_PATH that is already set and not empty wins over the default below.
    if (const char* path = std::getenv("NODE_PATH"); path && *path)
        return {};
    return {"NODE_PATH=/usr/share/nodejs"};
}

std::string FirstLine(const std::string& text)
{
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

// A native cache in /c/effects, for example, puts this one in /c/web.
std::string DefaultWebEffectsCacheDir() { return fs::path(EffectRoom::DefaultCacheDir()).parent_path().string() + "/web"; }

bool BuildWebEffects(const WebEffectsRequest& request, WebEffectsResult& result, std::string& error)
{
    // Clears a reused result, so that notes and the compile count start afresh.
    result = WebEffectsResult();
    const fs::path runtime(request.runtimeDir);
    const fs::path library = runtime / "libomzwebcore.a";
    std::string compileFlags, linkFlags, registryHeader;
    if (!ReadFile(runtime / "effect-compile-flags.txt", compileFlags) ||
        !ReadFile(runtime / "page-link-flags.txt", linkFlags) ||
        !ReadFile(runtime / "WebEffectRegistry.h", registryHeader) || !fs::is_regular_file(library)) {
        error = "the browser build in " + runtime.string() +
                " cannot link effects (no libomzwebcore.a or its flags): build it again with scripts/build-web";
        return false;
    }
    if (request.includeDir.empty()) {
        error = "this player cannot compile effects for the browser (it has no kernel headers): export the page "
                "from a built project";
        return false;
    }
    std::string libraryBytes;
    ReadFile(library, libraryBytes);
    // This run proves that the compiler starts, and its output goes into the key, so another
    // compiler version misses the cache.
    const ChildResult version = RunChildProgram({request.compiler, "--version"}, CompilerEnvironment());
    if (!version.started || version.status != 0) {
        error = "cannot compile the demo's effects for the browser: \"" + request.compiler +
                "\" cannot be run (scripts/install-deps --web installs emscripten)";
        return false;
    }
    // The library and the headers enter as digests, the flags and the registry header as their
    // full text.
    std::string key = Sha256Hex(libraryBytes) + "\n" + compileFlags + linkFlags + registryHeader +
                      KernelHeadersDigest(request.includeDir) + "\n" + version.output;
    std::vector<std::string> sources;
    for (const std::string& name : request.files) {
        std::string source;
        const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : fs::path(request.documentFolder) / name;
        if (!ReadFile(path, source)) {
            error = name + ": the effect file cannot be read (" + path.string() + ")";
            return false;
        }
        // Collected before the cache is looked at, so a cached runtime still reports its math
        // calls.
        for (const std::string& call : BrowserMathCalls(source, name))
            result.notes.push_back(call);
        // The name counts as well as the content because it is written into the registry. The
        // order counts too, since it numbers the entry functions.
        key += name + "\n" + Sha256Hex(source) + "\n";
        // sources and request.files run in parallel: index i means the same effect in both.
        sources.push_back(path.lexically_normal().string());
    }
    const fs::path cached = fs::path(request.cacheDir) / (Sha256Hex(key) + ".js");
    // A hit leaves result.compiles at 0.
    if (ReadFile(cached, result.script))
        return true;

    std::error_code failure;
    fs::create_directories(request.cacheDir, failure);
    // The process id keeps two players that build at once out of each other's folder. One left
    // behind by an earlier process with the same id is emptied first.
    const fs::path work = fs::path(request.cacheDir) / ("build-" + std::to_string(getpid()));
    fs::remove_all(work, failure);
    // Each call resets failure, so only this last result is tested; it also fails when the cache
    // folder could not be made.
    fs::create_directories(work, failure);
    if (failure) {
        error = "cannot make " + work.string() + " to build the page's effects: " + failure.message();
        return false;
    }
    // Removes the work folder on each return from here on, after success as after an error.
    struct RemoveWork {
        fs::path dir;
        ~RemoveWork()
        {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } cleanup{work};
    const std::vector<std::string> compileArgs = Lines(compileFlags), linkArgs = Lines(linkFlags);
    std::vector<std::string> objects;
    std::string registry = "// Written by omzplay --export-web: the demo's effects linked into its page.\n"
                           "#include \"WebEffectRegistry.h\"\n\n";
    std::string table;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string entry = "OmzWebEffect" + std::to_string(i);
        const std::string object = (work / (entry + ".o")).string();
        std::vector<std::string> args{request.compiler, "-std=c++17"};
        args.insert(args.end(), compileArgs.begin(), compileArgs.end());
        // Each source gets its own entry name, such as OmzWebEffect1 for the second; with a shared
        // name the objects would clash at the link.
        args.insert(args.end(), {"-DOMZ_EFFECT_ENTRY=" + entry, "-I", request.includeDir, "-c", sources[i], "-o",
                                 object});
        const ChildResult compiled = RunChildProgram(args, CompilerEnvironment());
        ++result.compiles;
        if (!compiled.started || compiled.status != 0) {
            // Messages are given under the name the document uses. When none can be parsed, the
            // compiler's first line stands in.
            const std::vector<std::string> messages =
                ParseCompilerMessages(compiled.output, sources[i], request.files[i]);
            error = messages.empty() ? request.files[i] + ": does not compile for the browser: " +
                                           FirstLine(compiled.output)
                                     : messages.front();
            return false;
        }
        objects.push_back(object);
        registry += "extern \"C\" const OmzEffectTable* " + entry + "();\n";
        std::string quoted;
        // Keeps the name a valid C++ string literal: a\b is written as a\\b.
        for (const char c : request.files[i])
            quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        table += "    {\"" + quoted + "\", " + entry + "},\n";
    }
    // The closing null row makes the array one longer than the count: two effects give three rows
    // and a count of 2. It also keeps the array from having no elements when there are no effects.
    registry += "\nconst OmzWebEffect kOmzWebEffects[" + std::to_string(sources.size() + 1) + "] = {\n" + table +
                "    {nullptr, nullptr},\n};\nconst int kOmzWebEffectCount = " + std::to_string(sources.size()) +
                ";\n";
    const fs::path registrySource = work / "registry.cpp";
    // The header is copied beside the registry so that the -I for the work folder finds it.
    if (!WriteFile(registrySource, registry) || !WriteFile(work / "WebEffectRegistry.h", registryHeader)) {
        error = "cannot write " + registrySource.string();
        return false;
    }
    const std::string registryObject = (work / "registry.o").string();
    std::vector<std::string> args{request.compiler, "-std=c++17"};
    args.insert(args.end(), compileArgs.begin(), compileArgs.end());
    args.insert(args.end(), {"-I", request.includeDir, "-I", work.string(), "-c", registrySource.string(), "-o",
                             registryObject});
    ChildResult step = RunChildProgram(args, CompilerEnvironment());
    ++result.compiles;
    if (!step.started || step.status != 0) {
        error = "the page's effect registry does not compile: " + FirstLine(step.output);
        return false;
    }
    const fs::path linked = work / "omzweb.js";
    args = {request.compiler};
    args.insert(args.end(), linkArgs.begin(), linkArgs.end());
    args.insert(args.end(), objects.begin(), objects.end());
    // From a static library the linker normally takes only the members something refers to;
    // whole-archive keeps the others in as well.
    args.insert(args.end(), {registryObject, "-Wl,--whole-archive", library.string(), "-Wl,--no-whole-archive", "-o",
                             linked.string()});
    step = RunChildProgram(args, CompilerEnvironment());
    ++result.compiles;
    if (!step.started || step.status != 0) {
        error = "the page's runtime with the demo's effects does not link: " + FirstLine(step.output);
        return false;
    }
    // Read before the rename, which takes the file away from this path.
    if (!ReadFile(linked, result.script)) {
        error = "cannot read " + linked.string();
        return false;
    }
    // Renamed into place: a reader never sees half a runtime.
    fs::rename(linked, cached, failure);
    // A failed rename still counts as success: the script is already in the result, and only the
    // next export has to build again.
    return true;
}
