/*
 * Turns the command line into a PlayerOptions in two stages. The loop reads the arguments from
 * left to right, filling options as it goes and checking each number's range by itself. The tests
 * after the loop then refuse options that don't go together, so the order they were given in makes
 * no difference there. The first failure ends the parse with one line in error, leaving options
 * partly filled.
 */
#include "PlayerOptions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts text only when all of it is one finite number. For "12x" strtod stops at the x, so *end
// isn't the terminator; for text with no number end stays at text; "inf" and "nan" parse but fail
// isfinite. value is overwritten even when the result is false.
bool ReadNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

} // namespace

const char* PlayerUsage()
{
    // Plain text that nothing ties to the parser: a changed option or default has to be changed
    // here by hand.
    return "usage: omzplay [--loop] [--from BEAT] [--to BEAT] [--fps N] [DEMO.xml]\n"
           "       omzplay --render DIR [--from BEAT] [--to BEAT] [--fps N] [DEMO.xml]\n"
           "       omzplay --video FILE.mp4 [--from BEAT] [--to BEAT] [--fps N] [DEMO.xml]\n"
           "       omzplay --export DIR [--shot-beat BEAT] [--export-video] [DEMO.xml]\n"
           "       omzplay --check [DEMO.xml]\n"
           "       omzplay --export-web FILE.html [DEMO.xml]\n"
           "Without DEMO.xml the bundled demo is played.\n"
           "In a window: playing starts at --from and quits at --to or the end of the\n"
           "demo (its own end, else its music's, else its last key); with --loop it\n"
           "starts again there instead. --fps caps the frames shown a second (60).\n"
           "--render writes DIR/frame_NNNNNN.png, --video a video with the music\n"
           "(through ffmpeg), from beat --from to beat --to (default: the end of the\n"
           "demo) at --fps frames a second (60). Both work without a display.\n"
           "--fullscreen plays on the whole screen without cursor or status line\n"
           "(--window: in a window, the default); --stats says when the first frame\n"
           "is shown.\n"
           "--export writes a release: the folder DIR (run, data/, the player and its\n"
           "libraries, README.txt, screenshot.png at --shot-beat, default mid-demo or\n"
           "the nearest frame there of more than one colour)\n"
           "and DIR.tar.gz; --export-video adds DIR.mp4 (1920x1080, 60 fps).\n"
           "--check loads the demo and lists its problems (exit status 1 if any), or\n"
           "says how long it plays.\n"
           "--export-web writes one page that plays the demo in a browser, offline.\n"
           "--trust-effects allows the demo's own effect files (C++ it compiles and\n"
           "runs) the first time; an edited file asks again. In the window it also\n"
           "allows edits as they are saved; --export and --export-web take it too.\n"
           "Keys: Space pause, Left/Right one beat (Shift: sixteen), Home restart,\n"
           "      PageUp/PageDown previous/next marker, F full screen,\n"
           "      S status line (section, bar, beat, time, tempo, rate), Escape quit.\n";
}

// Returns true with --help as well, provided the other arguments are valid; acting on the flag is
// left to the caller.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that takes a value has to be listed here as well as in the chain below;
        // otherwise it ends as an unknown option.
        const bool takesValue = arg == "--render" || arg == "--video" || arg == "--from" || arg == "--to" ||
                                arg == "--fps" || arg == "--quit-after" || arg == "--screenshot" ||
                                arg == "--export" || arg == "--shot-beat" || arg == "--export-web";
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        // Points at the member to switch on, or is null when the argument isn't a plain switch.
        bool* flag = arg == "--loop"           ? &options.loop
                     : arg == "--fullscreen"   ? &options.fullscreen
                     : arg == "--stats"        ? &options.stats
                     : arg == "--check"        ? &options.check
                     : arg == "--export-video" ? &options.exportVideo
                     : arg == "--trust-effects" ? &options.trustEffects
                                               : nullptr;
        if (flag) {
            *flag = true;
            continue;
        }
        // Undoes an earlier --fullscreen: of the two, the one given last wins.
        if (arg == "--window") {
            options.fullscreen = false;
            continue;
        }
        if (takesValue) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // Takes the next argument as it stands, even with a leading dash: "--from -1" gets as
            // far as the range check instead of being read as an unknown option.
            const char* value = argv[++i];
            double number = 0.0;
            // Options with text values come first, because the ReadNumber branch after them
            // refuses whatever isn't a number.
            if (arg == "--render") {
                options.renderDir = value;
            } else if (arg == "--video") {
                options.videoFile = value;
            } else if (arg == "--export-web") {
                options.webPage = value;
            } else if (arg == "--screenshot") {
                options.screenshot = value;
            } else if (arg == "--export") {
                options.exportDir = value;
            } else if (!ReadNumber(value, number)) {
                error = arg + ": \"" + value + "\" is not a number";
                return false;
            } else if (arg == "--from" || arg == "--to") {
                // Both ends are allowed. A float holds whole numbers exactly up to 16777216, so
                // whole beats in this range survive the conversion below.
                if (number < 0.0 || number > 1e6) {
                    error = arg + ": beats from 0 to 1000000";
                    return false;
                }
                (arg == "--from" ? options.fromBeat : options.toBeat) = float(number);
            } else if (arg == "--shot-beat") {
                if (number < 0.0 || number > 1e6) {
                    error = arg + ": beats from 0 to 1000000";
                    return false;
                }
                options.shotBeat = float(number);
            } else if (arg == "--fps") {
                if (number < 1.0 || number > 1000.0) {
                    error = "--fps: from 1 to 1000 frames per second";
                    return false;
                }
                options.fps = number;
            } else {
                // Reached by the one number option left, --quit-after. A new number option needs
                // its own branch above, or its value lands here.
                options.quitAfter = number;
            }
            continue;
        }
        // A lone "-" isn't taken for an option and goes on as the document's path.
        if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        }
        if (!options.demoPath.empty()) {
            error = "one demo at a time (" + options.demoPath + " and " + arg + ")";
            return false;
        }
        options.demoPath = arg;
    }
    // Web export isn't counted as offline here; the test after next deals with it.
    const bool offline = !options.renderDir.empty() || !options.videoFile.empty();
    if (!options.renderDir.empty() && !options.videoFile.empty()) {
        error = "--render and --video cannot be combined";
        return false;
    }
    if (!options.webPage.empty() && (offline || options.loop)) {
        error = "--export-web writes the whole demo: give it alone with the document";
        return false;
    }
    if (offline && options.loop) {
        error = "--loop is for the window: a render ends at --to";
        return false;
    }

    if (!options.exportDir.empty() && (offline || options.check)) {
        error = "--export makes a release on its own: not with --render, --video or --check";
        return false;
    }
    // A negative shotBeat counts as not given, which can't clash with a real value since the loop
    // refuses beats below 0.
    if ((options.shotBeat >= 0.0f || options.exportVideo) && options.exportDir.empty()) {
        error = "--shot-beat and --export-video go with --export DIR";
        return false;
    }
    if (options.check && offline) {
        error = "--check only loads the demo: not with --render or --video";
        return false;
    }
    // A negative toBeat means no end was given, so there is nothing to compare. Equal beats pass:
    // --from 16 --to 16 is accepted, --from 32 --to 16 is not.
    if (options.toBeat >= 0.0f && options.toBeat < options.fromBeat) {
        error = "--to comes before --from";
        return false;
    }
    return true;
}
