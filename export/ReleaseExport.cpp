/*
 * Turns a demo document into a self-contained release folder and its archive. ExportRelease opens
 * the demo, builds its effects and refuses one with problems before it touches the target folder;
 * then it draws the pictures and gathers document, effects, libraries, player and start script.
 * CheckRelease judges the result from its files and by running it, and only a folder that passes
 * is packed. Collecting and checking sort libraries with the same two name tests, so they agree on
 * what may stay outside.
 */
#include "ReleaseExport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "ChildProgram.h"
#include "DemoLength.h"
#include "DemoSession.h"
#include "DocumentAssets.h"
#include "EffectRoom.h"
#include "ElfDynamic.h"
#include "OfflineRenderer.h"
#include "PngWriter.h"
#include "ReleaseShot.h"
#include "demo/OmzDemo.h"

namespace fs = std::filesystem;

namespace {

const char kDocument[] = "demo.xml";
const char kLibraryPath[] = "$ORIGIN/../lib";

// Child programs may print many lines while a reason is one line, so the text after the first
// newline is dropped.
std::string FirstLine(const std::string& text)
{
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// Decimal units, with kilobytes rounded up: 1 byte shows as "1 KB" rather than "0 KB", and
// 1,500,000 bytes as "1.5 MB".
std::string SizeText(uintmax_t bytes)
{
    char text[32];
    if (bytes >= 1000000)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f KB", std::ceil(double(bytes) / 1e3));
    return text;
}

uintmax_t FolderSize(const fs::path& folder, int& files)
{
    uintmax_t total = 0;
    files = 0;
    std::error_code failure;
    for (const auto& entry : fs::recursive_directory_iterator(folder, failure))
        if (entry.is_regular_file(failure)) {
            total += entry.file_size(failure);
            ++files;
        }
    return total;
}

bool WriteText(const fs::path& path, const std::string& text, std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing before the test flushes the buffer, so an error that shows only then, such as a full
    // disk, is reported too.
    file.close();
    if (!file) {
        error = path.string() + ": cannot write the file";
        return false;
    }
    return true;
}

// "name => path (address)" lines of ldd: where the loader finds each
// library the program needs, directly or not ("" when not found).
bool LoaderPaths(const std::string& program, std::map<std::string, std::string>& paths, std::string& error)
{
    // These two variables can point the loader at other libraries than it finds by itself, so ldd
    // runs without them.
    const ChildResult listed = RunChildProgram({"ldd", program}, {}, {"LD_LIBRARY_PATH", "LD_PRELOAD"});
    if (!listed.started || listed.status != 0) {
        error = "cannot list the libraries of " + program + " with ldd: " + FirstLine(listed.output);
        return false;
    }
    std::istringstream lines(listed.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t arrow = line.find(" => ");
        if (arrow == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(" \t");
        std::string path = line.substr(arrow + 4);
        // Cuts the address: "/usr/lib/libz.so.1 (0x7f00)" becomes "/usr/lib/libz.so.1". A "not
        // found" line has no " (", so rfind gives npos and the text stays whole for the test
        // below.
        path = path.substr(0, path.rfind(" ("));
        // Normalising turns the "bin/../lib" that comes from $ORIGIN/../lib into "lib", so
        // CheckRelease can compare paths directly.
        paths[line.substr(start, arrow - start)] =
            path == "not found" ? "" : fs::path(path).lexically_normal().string();
    }
    return true;
}

struct Library {
    std::string name; // as programs ask for it (its soname)
    std::string path; // where it is on this machine
};

// The libraries to bundle, following what each one needs from the player
// down: lib/ gets all but the system's and the desktop's; lib/desktop/ the
// desktop's, with what they need that lib/ does not hold.
bool CollectLibraries(const std::string& player, const std::string& resolver, std::vector<Library>& libraries,
                      std::vector<Library>& desktop, std::vector<std::string>& desktopRoots, std::string& error)
{
    // What is needed comes from the player's own ELF data, but where it lies comes from the
    // resolver, since the player itself searches a lib/ folder beside its own.
    std::map<std::string, std::string> paths;
    if (!LoaderPaths(resolver, paths, error))
        return false;
    ElfDynamic dynamic;
    if (!ReadElfDynamic(player, dynamic, error))
        return false;
    // Breadth-first walk: each new name is located through paths and stored, and its own needs
    // join the queue. With desktopPart false, a desktop library is only noted as a root and not
    // followed. If the player needs A, and A needs libX11.so.6, the first walk stores A and notes
    // libX11.so.6; the second stores libX11.so.6 and what that needs.
    auto walk = [&](std::deque<std::string> queue, bool desktopPart, std::vector<Library>& into,
                    std::vector<std::string>& desktopRoots) {
        std::set<std::string> seen;
        // What lib/ already holds counts as seen, so the desktop walk does not take it a second
        // time.
        for (const Library& library : libraries)
            seen.insert(library.name);
        while (!queue.empty()) {
            const std::string name = queue.front();
            queue.pop_front();
            // The insert fails for a name met before, which ends cycles and keeps each library to
            // one entry.
            if (!seen.insert(name).second || IsSystemLibrary(name))
                continue;
            if (!desktopPart && IsDesktopLibrary(name)) {
                desktopRoots.push_back(name);
                continue;
            }
            const std::string path = paths[name];
            ElfDynamic needs;
            if (path.empty() || !ReadElfDynamic(path, needs, error)) {
                error = name + ", which " + player + " needs, is not found on this machine (ldd " + resolver + ")";
                return false;
            }
            into.push_back(Library{name, path});
            queue.insert(queue.end(), needs.needed.begin(), needs.needed.end());
        }
        return true;
    };
    std::vector<std::string> unused;
    // The order matters: the second walk starts from the roots the first one noted and skips the
    // libraries it stored.
    return walk(std::deque<std::string>(dynamic.needed.begin(), dynamic.needed.end()), false, libraries,
                desktopRoots) &&
           walk(std::deque<std::string>(desktopRoots.begin(), desktopRoots.end()), true, desktop, unused);
}

// desktopRoots: the desktop's libraries the bundled ones need; where the
// system's library folders hold them all, it has a desktop. Only shell
// built-ins run before the player: starting it is part of the wait for the
// first frame.
std::string RunScript(const std::vector<std::string>& desktopRoots)
{
    std::string names;
    // Separated by spaces for the shell's loop; with no roots that loop runs zero times and
    // lib/desktop is not used.
    for (const std::string& name : desktopRoots)
        names += (names.empty() ? "" : " ") + name;
    // The first name missing from all the listed folders switches the script to the bundled copies
    // for the whole set. lib/ is searched before lib/desktop, and a path the user had set stays
    // behind both. $screen is unquoted in the last line so that, when empty, it vanishes instead
    // of reaching the player as an empty argument. exec replaces the shell, so the player's exit
    // status is the script's own, which CheckRelease relies on.
    return R"sh(#!/bin/sh
# Plays the demo full screen; Escape quits. ./run --window plays it in a
# window; every option of the player passes through (./run --help).
case "$0" in
*/*) here=${0%/*} ;;
*) here=. ;;
esac
here=$(cd -- "$here" && pwd)
player="$here/bin/omzplay"
# A system without a desktop's own X11, Wayland and sound client libraries
# (which the player needs to start even without a display) takes the copies
# in lib/desktop (and lib/ itself, should the loader not know where the
# player lies).
for lib in )sh" + names + R"sh(; do
    found=
    for dir in /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64 /usr/lib /lib; do
        if [ -e "$dir/$lib" ]; then
            found=1
            break
        fi
    done
    if [ -z "$found" ]; then
        LD_LIBRARY_PATH="$here/lib:$here/lib/desktop${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
        export LD_LIBRARY_PATH
        break
    fi
done
screen=--fullscreen
for arg in "$@"; do
    case "$arg" in
    --window | --render | --video | --check | --export | -h | --help) screen= ;;
    esac
done
exec "$player" $screen "$@" "$here/data/demo.xml"
)sh";
}

std::string Readme(const std::string& name, double seconds)
{
    const std::string length = LengthText(seconds);
    std::ostringstream text;
    text << name << "\n" << std::string(name.size(), '=') << "\n\n"
         << "A real-time demo, " << length << " long, with music.\n\n"
         << "Running it\n"
         << "  ./run            full screen at the screen's own resolution, picture\n"
         << "                   scaled with its aspect kept, no mouse cursor\n"
         << "  ./run --window   in a window\n"
         << "  ./run --render DIR --from BEAT --to BEAT   PNG frames, no display needed\n"
         << "  ./run --video FILE.mp4                     a video (needs ffmpeg)\n"
         << "  ./run --help     every option\n"
         << "It runs from any folder, from a read-only medium and under a path with\n"
         << "spaces; nothing is installed or written.\n\n"
         << "Keys\n"
         << "  Escape           quit (closing the window too)\n"
         << "  Space            pause, Left/Right one beat back/forward\n\n"
         << "What it needs\n"
         << "  64-bit Linux (x86-64) with a graphical session (X11 or Wayland) and\n"
         << "  sound (ALSA or PulseAudio). Every other library is in lib/.\n\n"
         << "screenshot.png shows the demo as it plays.\n";
    return text.str();
}

// A folder the export may fill: absent, empty, or an earlier release.
bool PrepareFolder(const fs::path& dir, std::string& error)
{
    std::error_code failure;
    if (fs::exists(dir, failure)) {
        // All three must be there, so that a folder of other things is refused rather than
        // emptied.
        const bool earlier = fs::is_regular_file(dir / "run", failure) && fs::is_directory(dir / "data", failure) &&
                             fs::is_regular_file(dir / "bin" / "omzplay", failure);
        if (!fs::is_directory(dir, failure) || (!earlier && !fs::is_empty(dir, failure))) {
            error = dir.string() + ": exists and is not a release: give a new folder";
            return false;
        }
        // An earlier release goes whole, files added by hand included, so that a library no longer
        // needed does not linger in the new one.
        fs::remove_all(dir, failure);
    }
    // Each step runs only if the one before succeeded, since the next call would overwrite failure
    // and hide the error.
    if (!failure)
        fs::create_directories(dir / "lib" / "desktop", failure);
    if (!failure)
        fs::create_directories(dir / "bin", failure);
    if (failure) {
        error = dir.string() + ": " + failure.message();
        return false;
    }
    return true;
}

bool CopyInto(const std::string& from, const fs::path& to, std::string& error)
{
    std::error_code failure;
    // Symbolic links are followed, so a library found through a link arrives as a real file under
    // the name asked for.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, failure);
    if (failure) {
        error = "cannot copy " + from + " into the release: " + failure.message();
        return false;
    }
    return true;
}

// Searches the raw bytes, text or binary alike: with "/home/a" listed, "/home/a/demo" matches and
// "/home/abc" does not. Paths of at most one character, such as an empty parent folder or "/", are
// skipped because they would match files that name no build folder.
bool NamesAPath(const fs::path& file, const std::vector<std::string>& paths, std::string& found)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A whole folder name: followed by '/' or the end of a string.
    for (const std::string& path : paths)
        if (path.size() > 1 && (bytes.find(path + '/') != std::string::npos ||
                                bytes.find(path + std::string(1, '\0')) != std::string::npos)) {
            found = path;
            return true;
        }
    return false;
}

} // namespace

// Compares whole names, version included. These belong together with the system's loader, and a
// bundled C library could fail to match it.
bool IsSystemLibrary(const std::string& name)
{
    static const char* const kSystem[] = {"linux-vdso.so.1", "ld-linux-x86-64.so.2", "libc.so.6",
                                          "libm.so.6",       "libmvec.so.1",         "libpthread.so.0",
                                          "libdl.so.2",      "librt.so.1",           "libresolv.so.2",
                                          "libutil.so.1"};
    return std::find(std::begin(kSystem), std::end(kSystem), name) != std::end(kSystem);
}

bool IsDesktopLibrary(const std::string& name)
{
    static const char* const kPrefixes[] = {"libX",         "libxcb",   "libwayland-", "libxkbcommon.",
                                            "libdecor-",    "libdrm.",  "libgbm.",     "libasound.",
                                            "libpulse",     "libGL",    "libEGL",      "libOpenGL"};
    return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                       [&name](const char* prefix) { return name.compare(0, std::strlen(prefix), prefix) == 0; });
}

bool ExportRelease(const ReleaseRequest& request, std::string& error)
{
    const auto note = [&request](const std::string& line) {
        if (request.note)
            request.note(line);
    };
    const fs::path dir = fs::absolute(request.dir).lexically_normal();
    // After normalising, a path that ended in '/' or "/." has an empty filename, which would leave
    // no name to put ".tar.gz" and ".mp4" behind.
    if (dir.filename().empty() || dir == dir.root_path()) {
        error = request.dir + ": give the release a folder name";
        return false;
    }
    const fs::path archive = dir.string() + ".tar.gz";
    const fs::path video = dir.string() + ".mp4";

    DemoSession session;
    if (!session.Open(request.demoPath, error))
        return false;
    // The demo's own effects, built for any x86-64: the screenshot and the
    // video are drawn with the very code the release carries.
    EffectRoomOptions effectOptions;
    effectOptions.cacheDir = request.effectCacheDir;
    effectOptions.trustFile = request.effectTrustFile;
    for (const char* const* f = kPortableEffectFlags; *f; ++f)
        effectOptions.extraFlags.push_back(*f);
    EffectRoom effects(session.Folder(), effectOptions);
    // Effects are native code, so no frame is drawn before they are admitted.
    if (!AdmitEffects(session.Demo(), effects, request.trustEffects, session.Path(), "--trust-effects", error))
        return false;
    effects.Wait();
    // Nothing of a demo with problems goes out.
    session.Demo().DrawFrame(0.0f);
    // Read only after the builds have ended and one frame is drawn, so that problems met on the
    // way count too.
    std::vector<std::string> problems = session.Problems();
    for (const std::string& problem : effects.Problems(session.Demo()))
        problems.push_back(problem);
    if (!problems.empty()) {
        error = problems.front() + (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) +
                                                              " more problems: omzplay --check lists them)"
                                                        : std::string());
        return false;
    }
    // The folder is untouched up to here: a demo that is refused leaves an earlier release as it
    // was.
    if (!PrepareFolder(dir, error))
        return false;
    // A release that fails half-way is not left to look like one.
    struct RemoveUnlessDone {
        fs::path dir;
        bool done = false;
        // Runs on each return below; the folder stays only if done was set, which happens once the
        // archive is written.
        ~RemoveUnlessDone()
        {
            std::error_code ignored;
            if (!done)
                fs::remove_all(dir, ignored);
        }
    } cleanup{dir};

    // The pictures come from the demo as its document stands, before its
    // names are rewritten for data/.
    const float end = session.EndBeat();
    if (request.shotBeat >= 0.0f) {
        // The beat asked for is kept, but a picture of one colour (after the
        // demo's end, say) is worth a word.
        session.Demo().DrawFrame(request.shotBeat);
        if (IsOneColour(*session.Demo().GetSurfaceOut())) {
            char warning[160];
            std::snprintf(warning, sizeof warning,
                          "screenshot.png at beat %g is all one colour: give another --shot-beat, or none to let "
                          "the player choose",
                          double(request.shotBeat));
            note(warning);
        }
    } else {
        char beat[48];
        std::snprintf(beat, sizeof beat, "screenshot.png at beat %g", double(ChooseShotBeat(session.Demo(), end)));
        note(beat);
    }
    // Writes whatever frame the output surface holds, so both branches above must leave the chosen
    // beat drawn there.
    if (!WriteSurfacePng(*session.Demo().GetSurfaceOut(), (dir / "screenshot.png").string(), error))
        return false;
    if (request.video) {
        note("writing " + video.string() + " (1920x1080, 60 frames a second)");
        RenderRequest render;
        render.videoWidth = 1920;
        render.videoHeight = 1080;
        if (!RenderVideo(session, render, video.string(), error))
            return false;
    }

    const std::string documentName = fs::path(session.Path()).filename().string();
    // Comes before Save, which has to write the document with its file names already relative to
    // data/.
    if (!DocumentAssets::CopyBeside(session.Demo(), documentName, session.Folder(), (dir / "data").string(), error))
        return false;
    std::string text;
    session.Demo().Save(text);
    if (!WriteText(dir / "data" / kDocument, text, error))
        return false;
    const std::vector<EffectRoom::Build> builds = effects.Builds();
    if (!builds.empty()) {
        std::error_code failure;
        fs::create_directories(dir / "lib" / "effects", failure);
        for (const EffectRoom::Build& build : builds)
            if (!CopyInto(build.library, dir / "lib" / "effects" / EffectRoom::PrebuiltName(build.contentHash), error))
                return false;
    }

    std::vector<Library> libraries, desktop;
    std::vector<std::string> desktopRoots;
    if (!CollectLibraries(request.player, request.resolver, libraries, desktop, desktopRoots, error))
        return false;
    // Folders of this machine that no released file may mention; CheckRelease searches for them.
    std::vector<std::string> buildPaths{session.Folder(), fs::path(request.player).parent_path().string(),
                                        fs::path(request.resolver).parent_path().string()};
    for (const auto& [folder, list] :
         {std::pair{dir / "lib", &libraries}, std::pair{dir / "lib" / "desktop", &desktop}})
        for (const Library& library : *list) {
            if (!CopyInto(library.path, folder / library.name, error))
                return false;
            const std::string from = fs::path(library.path).parent_path().string();
            // Programs may rightly name system folders, so only others are added, such as
            // /opt/sdl/lib. rfind at position 0 tests for a prefix, and "/lib" without a closing
            // slash covers /lib64 as well.
            if (from.rfind("/lib", 0) != 0 && from.rfind("/usr/", 0) != 0)
                buildPaths.push_back(from);
        }
    // The README wants seconds while end counts beats: 240 beats at 120 a minute make 240 * 60 /
    // 120 = 120 seconds.
    if (!CopyInto(request.player, dir / "bin" / "omzplay", error) ||
        !WriteText(dir / "run", RunScript(desktopRoots), error) ||
        !WriteText(dir / "README.txt", Readme(dir.filename().string(), end * 60.0 / session.Bpm()), error))
        return false;
    // Mode 755 for both, set before the check because that starts run, which starts the player.
    fs::permissions(dir / "run", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "bin" / "omzplay", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);

    note("checking the release");
    if (!CheckRelease(dir.string(), buildPaths, error))
        return false;
    std::error_code failure;
    // An archive from an earlier export goes first, so that it cannot pass for the new one if tar
    // fails.
    fs::remove(archive, failure);
    // Sorted names and owner 0 keep this machine's directory order and user out of the archive.
    // With -C and the bare folder name, /tmp/demo is stored as demo/run and so on, without /tmp.
    const ChildResult packed =
        RunChildProgram({"tar", "-czf", archive.string(), "--sort=name", "--owner=0", "--group=0", "--numeric-owner",
                         "-C", dir.parent_path().string(), dir.filename().string()});
    if (!packed.started || packed.status != 0) {
        error = "cannot write " + archive.string() + " with tar: " + FirstLine(packed.output);
        return false;
    }
    for (const auto& [folder, list] : {std::pair{"lib/", &libraries}, std::pair{"lib/desktop/", &desktop}})
        for (const Library& library : *list)
            note(std::string("bundled ") + folder + library.name + " (" +
                 SizeText(fs::file_size(dir / (folder + library.name), failure)) + ")");
    cleanup.done = true;
    int files = 0;
    const uintmax_t size = FolderSize(dir, files);
    note("wrote " + dir.string() + " (" + std::to_string(files) + " files, " + SizeText(size) + ") and " +
         archive.string() + " (" + SizeText(fs::file_size(archive, failure)) + ")" +
         (request.video ? " and " + video.string() + " (" + SizeText(fs::file_size(video, failure)) + ")" : ""));
    return true;
}

bool CheckRelease(const std::string& dirText, const std::vector<std::string>& buildPaths, std::string& error)
{
    const fs::path dir(dirText);
    // Looks at files directly in the folder, so lib/desktop does not count towards lib/. An absent
    // folder, as lib/effects is for a demo without effects, gives an empty set.
    auto namesIn = [](const fs::path& folder) {
        std::set<std::string> names;
        std::error_code failure;
        for (const auto& entry : fs::directory_iterator(folder, failure))
            if (entry.is_regular_file(failure))
                names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> libraries = namesIn(dir / "lib"), desktop = namesIn(dir / "lib" / "desktop");

    // What each program and library needs, from the files themselves.
    struct Part {
        fs::path folder;
        // The libraries in lib/desktop stand in for a missing desktop, so they may not count on
        // one being there.
        bool isDesktop;
    };
    for (const Part& part : {Part{dir / "bin", false}, Part{dir / "lib", false}, Part{dir / "lib" / "effects", false},
                             Part{dir / "lib" / "desktop", true}})
        for (const std::string& name : namesIn(part.folder)) {
            const fs::path file = part.folder / name;
            const std::string shown = file.lexically_relative(dir).string();
            if (!IsElfFile(file.string()))
                continue;
            ElfDynamic dynamic;
            if (!ReadElfDynamic(file.string(), dynamic, error))
                return false;
            for (const std::string& needed : dynamic.needed) {
                // A library in lib/ that needs libX11.so.6 passes by that name alone, but one in
                // lib/desktop passes only if the file is in lib/desktop or lib/.
                const bool found = IsSystemLibrary(needed) || libraries.count(needed) ||
                                   (part.isDesktop ? desktop.count(needed) != 0 : IsDesktopLibrary(needed));
                if (!found) {
                    error = shown + " needs " + needed + ", which the release does not hold";
                    return false;
                }
            }
            // It must be RPATH and not RUNPATH: the loader applies RUNPATH only to a program's
            // direct needs, while RPATH also serves the libraries those need in turn.
            if (part.folder == dir / "bin" && (dynamic.rpath != kLibraryPath || !dynamic.runpath.empty())) {
                error = shown + " does not find its libraries through " + kLibraryPath + " (its path: \"" +
                        dynamic.rpath + dynamic.runpath + "\")";
                return false;
            }
            // The loader would search such a path for that library's own needs, and it could lead
            // out of the release.
            if (part.folder == dir / "lib" && (!dynamic.runpath.empty() || !dynamic.rpath.empty())) {
                error = shown + " has a library path of its own (\"" + dynamic.rpath + dynamic.runpath + "\")";
                return false;
            }
        }

    // Where the loader takes them from here, with nothing set up.
    std::map<std::string, std::string> paths;
    const std::string player = (dir / "bin" / "omzplay").string();
    // The paths come back absolute and normalised, so dir must be given in that form, as
    // ExportRelease does, or the comparison below fails.
    if (!LoaderPaths(player, paths, error))
        return false;
    // Bundled libraries load from lib/; the desktop's from the system when
    // it has them.
    for (const auto& [name, path] : paths) {
        const bool bundled = libraries.count(name) != 0;
        // A bundled library must come from exactly lib/. The others pass by name even when the
        // loader finds none, since run adds lib/desktop to the search where the desktop's are
        // missing.
        if (bundled ? fs::path(path) == dir / "lib" / name
                    : IsSystemLibrary(name) || IsDesktopLibrary(name) || desktop.count(name) != 0)
            continue;
        error = "the release's player takes " + name + " from " + (path.empty() ? "nowhere" : path) +
                (bundled ? ", not from its lib/ folder" : ", which the release does not hold");
        return false;
    }

    // The demo, as the release plays it.
    const ChildResult check =
        RunChildProgram({(dir / "run").string(), "--check"}, {}, {"LD_LIBRARY_PATH", "LD_PRELOAD"});
    // Starting run rather than the player tests the script as well, including how it finds its own
    // folder.
    if (!check.started || check.status != 0) {
        error = "the release does not play its demo cleanly: " + FirstLine(check.output);
        return false;
    }

    std::error_code failure;
    // Covers the whole tree, document and README included, because a path can hide in text as well
    // as in a binary.
    for (const auto& entry : fs::recursive_directory_iterator(dir, failure)) {
        std::string found;
        if (entry.is_regular_file(failure) && NamesAPath(entry.path(), buildPaths, found)) {
            error = entry.path().lexically_relative(dir).string() + " names " + found + " of this machine";
            return false;
        }
    }
    return true;
}
