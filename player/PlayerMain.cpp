// omzplay: plays a demo document in a window in time with its music, or
// renders it to PNG frames or a video (see PlayerOptions.h).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <SDL.h>

#include "BundledDemo.h"
#include "DemoSession.h"
#include "DisplayCheck.h"
#include "OfflineRenderer.h"
#include "PlayerOptions.h"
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

void ReportProblems(DemoSession& session)
{
    // Resources load on the first frame.
    session.Demo().DrawFrame(0.0f);
    for (const std::string& problem : session.Problems())
        std::fprintf(stderr, "omzplay: %s\n", problem.c_str());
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
    if (!session.Open(demo, error)) {
        openError = error;
        std::fprintf(stderr, "omzplay: %s\n", error.c_str());
        // A window still opens on an empty demo, so a fixed file loads by
        // itself; a render has nothing to do.
        if (offline)
            return 1;
    } else if (offline) {
        ReportProblems(session);
    }

    if (!webPage.empty()) {
        WebExportReport report;
        if (!ExportWebPage(session, webPage, report, error)) {
            std::fprintf(stderr, "omzplay: %s\n", error.c_str());
            return 1;
        }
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
    WindowPlayer player(session, windowOptions);
    const int status = player.Run();
    SDL_Quit();
    return status;
}
