// omzedit: the demo editor. Opens the document named on the command line,
// or a new empty one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "DisplayCheck.h"
#include "EditorApp.h"
#include "EditorOptions.h"

// Exit status is 2 for a bad command line and 1 when there is no display; otherwise it is what Run
// returns.
int main(int argc, char** argv)
{
    EditorOptions options;
    std::string error;
    if (!ParseEditorOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "omzedit: %s\n%s", error.c_str(), EditorUsage());
        return 2;
    }
    // Answered before the display checks, so --help also works on a machine without a display.
    if (options.help) {
        std::printf("%s", EditorUsage());
        return 0;
    }
    std::string missing = MissingDisplayReason();
    if (!missing.empty()) {
        std::fprintf(stderr, "omzedit: %s: run it on a desktop, or under xvfb-run\n", missing.c_str());
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "omzedit: no display to open a window on (%s): run it on a desktop, or under "
                             "xvfb-run\n", SDL_GetError());
        return 1;
    }
    // The inner scope destroys the app, and the window it holds, before SDL_Quit shuts down the
    // library they use.
    int status = 0;
    {
        EditorApp app(options);
        status = app.Run();
    }
    SDL_Quit();
    return status;
}
