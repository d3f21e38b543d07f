#pragma once
// Process-wide trace log: indented blocks and message lines, flushed after
// every write so the log is complete even if the process dies.
//
// The file is "sniffer.txt" in the working directory, or the path named by
// the environment variable OMZ_SNIFFER (an empty value turns tracing off).
// It is truncated when the library loads.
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
    // Path of the log in use, empty when tracing is off.
    static std::string Path();
};

// Reports an error to the user. The default writes "caption: text" to stderr;
// programs with a window install a hook that shows a dialog. Never blocks the
// kernel's own flow beyond what the hook does.
using OMZ_ErrorReporter = void (*)(const char* caption, const char* text);
void OMZ_SetErrorReporter(OMZ_ErrorReporter reporter);
void OMZ_ReportError(const char* caption, const char* text);
