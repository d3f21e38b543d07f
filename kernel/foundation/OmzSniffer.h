#pragma once
// Process-wide trace log: indented blocks and message lines, flushed after
// every write so the log is complete even if the process dies.
//
// The file is "sniffer.txt" in the user's state folder, under "omzkernel"
// ($XDG_STATE_HOME/omzkernel/sniffer.txt, else
// ~/.local/state/omzkernel/sniffer.txt, folders created as needed), or the
// path named by the environment variable OMZ_SNIFFER (an empty value turns
// tracing off). It is truncated when the library loads. When the folder
// cannot be made or the file not written, tracing is off.
#include <string>

class OMZ_Sniffer {
public:
    static void Enter(const char* name);
    static void Leave();
    static void Message(const char* text);
    static void Value(const char* name, double number);

    // Reopens the log on another path (truncating it); an empty path turns
    // tracing off. Lets a host or a test choose where the trace goes.
    static void Open(const std::string& path);
    // The path the library opens when it loads, from the environment as it
    // is now (see above); empty when tracing is to be off.
    static std::string DefaultPath();
    // Reopens the log on DefaultPath(), creating its folder.
    static void OpenDefault();
    // Path of the log in use, empty when tracing is off.
    static std::string Path();
};

// Reports an error to the user. The default writes "caption: text" to stderr;
// programs with a window install a hook that shows a dialog. Never blocks the
// kernel's own flow beyond what the hook does.
using OMZ_ErrorReporter = void (*)(const char* caption, const char* text);
void OMZ_SetErrorReporter(OMZ_ErrorReporter reporter);
void OMZ_ReportError(const char* caption, const char* text);
