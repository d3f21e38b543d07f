/*
 * Writes an indented trace to a single log file and passes error texts to a replaceable reporter.
 * The log object is built on first use, opens the default path at once and is shared by the
 * tracing calls, which do nothing while the stream is unusable and otherwise indent, write and
 * flush. Enter and Leave work as a pair, since both move one depth counter. Error reports take a
 * separate route and leave no line in the log.
 */
#include "foundation/OmzSniffer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

class SnifferLog {
public:
    SnifferLog() { OpenDefault(); }

    void OpenDefault()
    {
        const std::string path = OMZ_Sniffer::DefaultPath();
        // Only the built-in location gets its folder made; a path taken from OMZ_SNIFFER is opened
        // as it stands.
        if (!path.empty() && !std::getenv("OMZ_SNIFFER")) {
            // Our own folder under the state folder; a folder that cannot be
            // made leaves the open to fail, and tracing off.
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        }
        Open(path);
    }

    void Open(const std::string& path)
    {
        if (m_file.is_open())
            m_file.close();
        m_file.clear();
        m_path = path;
        // Blocks still open in the earlier file must not indent the new one.
        m_indent = 0;
        if (path.empty())
            return;
        m_file.open(path, std::ios::out | std::ios::trunc);
        if (!m_file.is_open()) {
            m_path.clear();
            return;
        }
        const std::string rule(32, '-');
        m_file << rule << "\nOMZ_Sniffer / " << path << "\n" << rule << "\n";
        m_file.flush();
    }

    bool Active() const { return m_file.is_open() && m_file.good(); }

    void Indent()
    {
        for (int i = 0; i < m_indent; ++i)
            m_file << "   ";
    }

    std::ofstream m_file;
    std::string m_path;
    int m_indent = 0;
};

SnifferLog& Log()
{
    // Built on the first call, so tracing from another static initialiser works even before
    // s_logOpened is set.
    static SnifferLog log;
    return log;
}

// Opens (and truncates) the log when the library is loaded.
const bool s_logOpened = (Log(), true);

void StderrReporter(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

OMZ_ErrorReporter s_reporter = StderrReporter;

} // namespace

void OMZ_Sniffer::Enter(const char* name)
{
    SnifferLog& log = Log();
    if (!log.Active())
        return;
    log.Indent();
    log.m_file << (name ? name : "") << "()\n";
    log.Indent();
    log.m_file << "{\n";
    ++log.m_indent;
    log.m_file.flush();
}

// Lowers the depth before indenting, so the closing brace lines up with the opening one, which
// Enter writes before raising the depth.
void OMZ_Sniffer::Leave()
{
    SnifferLog& log = Log();
    if (!log.Active())
        return;
    --log.m_indent;
    log.Indent();
    log.m_file << "}\n";
    log.m_file.flush();
}

void OMZ_Sniffer::Message(const char* text)
{
    SnifferLog& log = Log();
    if (!log.Active())
        return;
    log.Indent();
    log.m_file << (text ? text : "") << "\n";
    log.m_file.flush();
}

void OMZ_Sniffer::Value(const char* name, double number)
{
    SnifferLog& log = Log();
    if (!log.Active())
        return;
    log.Indent();
    // The stream's default precision keeps six significant digits: 1234567 appears as 1.23457e+06.
    log.m_file << (name ? name : "") << " = " << number << "\n";
    log.m_file.flush();
}

std::string OMZ_Sniffer::DefaultPath()
{
    if (const char* env = std::getenv("OMZ_SNIFFER"))
        return env;
    // Relative values are not valid state folders and are ignored.
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable fails the '/' test too: with XDG_STATE_HOME empty and HOME "/home/u", the
    // base becomes "/home/u/.local/state".
    if (state && state[0] == '/')
        base = state;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return std::string();
    return base + "/omzkernel/sniffer.txt";
}

void OMZ_Sniffer::OpenDefault() { Log().OpenDefault(); }

void OMZ_Sniffer::Open(const std::string& path) { Log().Open(path); }

std::string OMZ_Sniffer::Path() { return Log().m_path; }

void OMZ_SetErrorReporter(OMZ_ErrorReporter reporter)
{
    // Null brings back the stderr reporter, so OMZ_ReportError can call s_reporter without a
    // check.
    s_reporter = reporter ? reporter : StderrReporter;
}

void OMZ_ReportError(const char* caption, const char* text) { s_reporter(caption, text); }
