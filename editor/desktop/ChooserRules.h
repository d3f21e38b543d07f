#pragma once
// Which file chooser the editor uses, and how the desktop's own are asked.
// The desktop portal (org.freedesktop.portal.FileChooser on the session
// bus) comes first when one runs, then zenity or kdialog when on PATH (the
// one of the desktop in use first), and the editor's own dialog last, which
// also serves whenever the others fail. OMZEDIT_FILE_CHOOSER=own (or
// portal, zenity, kdialog; auto is the default) sets the choice: the
// scripted checks use the editor's own so that they see the same dialog on
// every machine.
#include <string>
#include <vector>

enum class ChooserKind { Own, Portal, Zenity, Kdialog };
const char* ChooserName(ChooserKind kind);

struct ChooserRequest {
    bool save = false;
    std::string title;
    std::string folder;                // absolute: where the chooser starts
    std::string name;                  // proposed name when saving
    std::vector<std::string> endings;  // ".xml" and the like; empty: every file
};

// What a desktop chooser came back with.
struct ChooserOutcome {
    enum class State { Chosen, Cancelled, Failed };
    State state = State::Failed;
    std::string path;   // when chosen: absolute
    std::string reason; // when failed: one line
};

struct ChooserEnvironment {
    std::string setting;      // OMZEDIT_FILE_CHOOSER
    bool display = false;     // DISPLAY or WAYLAND_DISPLAY is set
    bool sessionBus = false;  // a session bus address is known
    bool portalBuilt = false; // this editor was built with D-Bus
    std::string zenity;       // the program's path; empty when not on PATH
    std::string kdialog;
    std::string desktop;      // XDG_CURRENT_DESKTOP
};

ChooserEnvironment ReadChooserEnvironment();
// The choosers to try in order; always ends with the editor's own. An
// unknown setting gives the editor's own alone and a warning.
std::vector<ChooserKind> ChooserOrder(const ChooserEnvironment& environment, std::string* warning = nullptr);

// The program's path found through PATH (path as given when it holds a
// '/'); empty when there is none that may be run.
std::string FindProgram(const std::string& program, const std::string& searchPath);

// The command line (program path first) that asks zenity or kdialog.
std::vector<std::string> ChooserCommand(ChooserKind kind, const std::string& program, const ChooserRequest& request);
// What a chooser program's exit means: status as waitpid gives it, its
// standard output and error.
ChooserOutcome ChooserProgramOutcome(int status, const std::string& output, const std::string& errors);
// "file:///a%20b" -> "/a b"; empty for anything but a local file URI.
std::string FileUriToPath(const std::string& uri);
