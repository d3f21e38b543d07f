#pragma once
// The command line of omzedit:
//   omzedit [DEMO.xml]           edit a document (none: a new empty one)
// Options for tests and measurements:
//   --beat N          start at beat N
//   --size WxH        window size in pixels (default 1280x800)
//   --layout          panels at their default places; no saved layout is
//                     read or written
//   --play            start playing
//   --stats           print where drawing time went when quitting
//   --quit-after S    quit after S seconds
//   --probe FILE      keep FILE listing where named controls are on screen
//   --screenshot F    save the window as a BMP picture when quitting
// The sync server, for demos of other engines (README "Syncing your own engine"):
//   --sync-port N     TCP port (default 1338; WebSocket on N + 1); 0: no server
//   --sync-address A  listen on A instead of 127.0.0.1 (the protocol has no
//                     authentication: anyone who reaches it can edit)
//   --osc-port N      take OSC messages on 127.0.0.1 port N (default 9000; 0: none)
// The environment variable OMZEDIT_FILE_CHOOSER picks the file chooser: own,
// portal, zenity, kdialog or auto (the default; see ChooserRules.h).
#include <string>

struct EditorOptions {
    std::string demoPath;
    float beat = 0.0f;
    int width = 1280;
    int height = 800;
    bool resetLayout = false;
    bool play = false;
    bool stats = false;
    double quitAfter = -1.0;
    std::string probeFile;
    std::string screenshot;
    int syncPort = 1338;
    std::string syncAddress = "127.0.0.1";
    int oscPort = 9000;
    bool help = false;
};

// False with a one-line reason on a malformed command line.
bool ParseEditorOptions(int argc, const char* const* argv, EditorOptions& options, std::string& error);
const char* EditorUsage();
