/*
 * Turns the command line into an EditorOptions in one pass from left to right. Options that take a
 * value consume the following argument, numbers go through ParseNumber and are then checked
 * against their own range, and a bare argument becomes the document's path. The first mistake
 * stops the pass with a message in error, leaving the options read before it already set.
 */
#include "EditorOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* EditorUsage()
{
    return "usage: omzedit [--beat N] [--size WxH] [--layout] [--play] [--stats] [--quit-after S]\n"
           "               [--probe FILE] [--screenshot FILE.bmp] [--sync-port N] [--sync-address A]\n"
           "               [--osc-port N] [DEMO.xml]\n";
}

// Accepts the text only if strtod consumes it whole: "4.5" passes, while "4.5s" stops at the "s"
// and an empty text leaves end at the start.
static bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// --help does not end the pass, so a mistake after it still makes the call fail. An option given
// twice keeps its last value.
bool ParseEditorOptions(int argc, const char* const* argv, EditorOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances the loop's own i, so the value is not read again as an option. It is taken even
        // when it starts with a dash, which lets "--beat -4" through.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        double number = 0.0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--layout") {
            options.resetLayout = true;
        } else if (arg == "--play") {
            options.play = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--beat" || arg == "--quit-after") {
            if (!value(text))
                return false;
            // A negative beat is accepted here, a negative time to quit is not.
            if (!ParseNumber(text, number) || (arg == "--quit-after" && number < 0.0)) {
                error = arg + ": not a usable number: " + text;
                return false;
            }
            if (arg == "--beat")
                options.beat = static_cast<float>(number);
            else
                options.quitAfter = number;
        } else if (arg == "--osc-port") {
            if (!value(text))
                return false;
            if (!ParseNumber(text, number) || number < 0 || number > 65535 || number != std::floor(number)) {
                error = "--osc-port: expected a port from 0 (none) to 65535, got " + std::string(text);
                return false;
            }
            options.oscPort = static_cast<int>(number);
        } else if (arg == "--size") {
            if (!value(text))
                return false;
            int w = 0, h = 0;
            char tail = 0;
            // The extra %c catches trailing text: "1280x720" converts two fields and passes,
            // "1280x720p" converts three and is refused.
            if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2 || w < 320 || h < 240 || w > 16384 ||
                h > 16384) {
                error = "--size: expected WIDTHxHEIGHT of at least 320x240, got " + std::string(text);
                return false;
            }
            options.width = w;
            options.height = h;
        } else if (arg == "--sync-port") {
            if (!value(text))
                return false;
            // The WebSocket port is the next one.
            if (!ParseNumber(text, number) || number != static_cast<int>(number) || number < 0 || number > 65534) {
                error = "--sync-port: expected a port from 1 to 65534, or 0 for no sync server, got " +
                        std::string(text);
                return false;
            }
            options.syncPort = static_cast<int>(number);
        } else if (arg == "--sync-address") {
            if (!value(text))
                return false;
            options.syncAddress = text;
        } else if (arg == "--probe" || arg == "--screenshot") {
            if (!value(text))
                return false;
            (arg == "--probe" ? options.probeFile : options.screenshot) = text;
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" ends up here too. A document whose name starts with a dash needs a path
            // such as "./-demo.xml".
            error = "unknown option " + arg;
            return false;
        } else if (options.demoPath.empty()) {
            options.demoPath = arg;
        } else {
            error = "only one document can be opened: " + arg;
            return false;
        }
    }
    return true;
}
