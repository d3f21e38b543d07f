// omzplay: plays a demo document in a window in time with its music, or
// renders it to PNG frames or a video (see PlayerOptions.h).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <SDL.h>

#include "BundledDemo.h"
#include "DemoLength.h"
#include "DemoSession.h"
#include "DisplayCheck.h"
#include "EffectRoom.h"
#include "ElfDynamic.h"
#include "OfflineRenderer.h"
#include "PlayerEffects.h"
#include "PlayerOptions.h"
#include "ReleaseExport.h"
#include "WebExport.h"
#include "WindowPlayer.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"

namespace {

std::string Absolute(const std::string& path)
{
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.string();
}

// Prints the demo's problems, its effects' included; false when it has any.
bool ReportProblems(DemoSession& session, const EffectRoom* effects = nullptr)
{
    // Resources load on the first frame.
    session.Demo().DrawFrame(0.0f);
    std::vector<std::string> problems = session.Problems();
    if (effects)
        for (const std::string& problem : effects->Problems(session.Demo()))
            problems.push_back(problem);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "omzplay: %s\n", problem.c_str());
    return problems.empty();
}

std::string ThisProgram(const char* argv0)
{
    std::error_code failure;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
    return failure ? Absolute(argv0) : self.string();
}

// The player a release carries: this one when it already finds its
// libraries as a release does, else the release build beside it.
std::string ReleasePlayer(const std::string& self)
{
    ElfDynamic dynamic;
    std::string ignored;
    if (ReadElfDynamic(self, dynamic, ignored) && dynamic.rpath == "$ORIGIN/../lib")
        return self;
    return (std::filesystem::path(self).parent_path() / "omzplay-release").string();
}

} // namespace

int main(int argc, char** argv)
{
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "omzplay: %s (omzplay --help shows how to use it)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", PlayerUsage());
        return 0;
    }
    std::string demo = options.demoPath;
    if (demo.empty()) {
        demo = FindBundledDemo(argv[0]);
        if (demo.empty()) {
            std::fprintf(stderr, "omzplay: the bundled demo (demo/demo.xml beside the program) is missing\n");
            return 1;
        }
    }
    // Said before anything else: without a display too.
    const std::string directory = DemoSession::DirectoryReason(demo);
    if (!directory.empty()) {
        std::fprintf(stderr, "omzplay: %s\n", directory.c_str());
        return 1;
    }
    if (!options.exportDir.empty()) {
        const std::string self = ThisProgram(argv[0]);
        ReleaseRequest request;
        request.dir = Absolute(options.exportDir);
        request.demoPath = Absolute(demo);
        request.player = ReleasePlayer(self);
        request.resolver = self;
        request.shotBeat = options.shotBeat;
        request.video = options.exportVideo;
        request.trustEffects = options.trustEffects;
        request.note = [](const std::string& line) { std::fprintf(stderr, "omzplay: %s\n", line.c_str()); };
        OMZ_Audio::DisableDevice();
        if (!std::filesystem::is_regular_file(request.player)) {
            std::fprintf(stderr, "omzplay: %s is missing: build the omzplay-release target beside omzplay\n",
                         request.player.c_str());
            return 1;
        }
        if (!ExportRelease(request, error)) {
            std::fprintf(stderr, "omzplay: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (options.check) {
        OMZ_Audio::DisableDevice();
        DemoSession session;
        if (!session.Open(demo, error)) {
            std::fprintf(stderr, "omzplay: %s\n", error.c_str());
            return 1;
        }
        EffectRoom effects(session.Folder(), PlayerEffectRoomOptions(ThisProgram(argv[0])));
        if (!OpenPlayerEffects(session, effects, options, error)) {
            std::fprintf(stderr, "omzplay: %s\n", error.c_str());
            return 1;
        }
        if (!ReportProblems(session, &effects))
            return 1;
        const std::string length = DescribeLength(session);
        std::fprintf(stderr, "omzplay: %s: no problems%s%s\n", session.Path().c_str(),
                     length.empty() ? "" : "; it plays ", length.c_str());
        return 0;
    }
    // Opening the demo changes to its folder: output paths first.
    const bool offline = !options.renderDir.empty() || !options.videoFile.empty() || !options.webPage.empty();
    // Without a display SDL would pick a driver that shows nothing, and the
    // player would run unseen until killed.
    if (!offline) {
        const std::string noDisplay = MissingDisplayReason();
        if (!noDisplay.empty()) {
            std::fprintf(stderr,
                         "omzplay: %s; render without one with --render DIR or --video FILE (omzplay --help)\n",
                         noDisplay.c_str());
            return 1;
        }
    }
    const std::string renderDir = options.renderDir.empty() ? "" : Absolute(options.renderDir);
    const std::string videoFile = options.videoFile.empty() ? "" : Absolute(options.videoFile);
    const std::string webPage = options.webPage.empty() ? "" : Absolute(options.webPage);
    const std::string screenshot = options.screenshot.empty() ? "" : Absolute(options.screenshot);
    if (offline)
        OMZ_Audio::DisableDevice();

    DemoSession session;
    std::string openError;
    const bool opened = session.Open(demo, error);
    EffectRoom effects(session.Folder(), PlayerEffectRoomOptions(ThisProgram(argv[0])));
    if (opened && !OpenPlayerEffects(session, effects, options, error)) {
        std::fprintf(stderr, "omzplay: %s\n", error.c_str());
        return 1;
    }
    if (!opened) {
        openError = error;
        std::fprintf(stderr, "omzplay: %s\n", error.c_str());
        // A window still opens on an empty demo, so a fixed file loads by
        // itself; a render has nothing to do.
        if (offline)
            return 1;
    } else if (offline) {
        ReportProblems(session, &effects);
    }

    if (!webPage.empty()) {
        WebExportReport report;
        if (!ExportWebPage(session, webPage, report, error)) {
            std::fprintf(stderr, "omzplay: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& note : report.notes)
            std::fprintf(stderr, "omzplay: %s\n", note.c_str());
        std::fprintf(stderr, "omzplay: wrote %s (%zu bytes: %zu runtime, %zu document and files, %zu pictures, %zu music)\n",
                     webPage.c_str(), report.totalBytes, report.runtimeBytes, report.documentBytes,
                     report.pictureBytes, report.musicBytes);
        return 0;
    }
    if (offline) {
        RenderRequest request;
        request.fromBeat = options.fromBeat;
        request.toBeat = options.toBeat;
        request.fps = options.fps;
        // The bar redraws one line in place: only on a terminal.
        request.progress = isatty(2) != 0 ? ProgressStyle::Bar : ProgressStyle::Lines;
        request.note = [](const std::string& note) { std::fprintf(stderr, "omzplay: %s\n", note.c_str()); };
        const bool ok = renderDir.empty() ? RenderVideo(session, request, videoFile, error)
                                          : RenderPngFrames(session, request, renderDir, error);
        if (!ok) {
            std::fprintf(stderr, "omzplay: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "omzplay: wrote %s\n", renderDir.empty() ? videoFile.c_str() : renderDir.c_str());
        return 0;
    }

    WindowPlayerOptions windowOptions;
    windowOptions.quitAfter = options.quitAfter;
    windowOptions.screenshot = screenshot;
    windowOptions.message = openError;
    windowOptions.fps = options.fps;
    windowOptions.loop = options.loop;
    windowOptions.fromBeat = options.fromBeat;
    windowOptions.toBeat = options.toBeat;
    windowOptions.fullscreen = options.fullscreen;
    windowOptions.showStatus = !options.fullscreen;
    windowOptions.stats = options.stats;
    windowOptions.loadedAtMs = MillisecondsSinceProcessStart();
    if (opened) {
        windowOptions.effects = &effects;
        windowOptions.trustEffectEdits = options.trustEffects;
    }
    WindowPlayer player(session, windowOptions);
    const int status = player.Run();
    if (options.fullscreen) {
        // A party's screen comes back at once: the system closes the window
        // and the sound device with the process, without the orderly
        // teardown's waits (SDL leaving full screen, audio threads).
        std::fflush(nullptr);
        _exit(status);
    }
    SDL_Quit();
    return status;
}
