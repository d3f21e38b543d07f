/*
 * Holds the decisions around the desktop's file choosers without starting one: which to try, what
 * arguments a program gets, and what its exit means. ReadChooserEnvironment collects the facts
 * first, so that ChooserOrder ranks the choosers from its argument alone. The program paths found
 * there through FindProgram are empty when nothing was found, and that emptiness is what rules a
 * program out. Failures are returned as warnings or reasons in text, not thrown.
 */
#include "ChooserRules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

const char* ChooserName(ChooserKind kind)
{
    switch (kind) {
    case ChooserKind::Portal:
        return "the desktop portal";
    case ChooserKind::Zenity:
        return "zenity";
    case ChooserKind::Kdialog:
        return "kdialog";
    default:
        return "the editor's own dialog";
    }
}

// An unset variable and an empty one look the same to the callers.
static std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

ChooserEnvironment ReadChooserEnvironment()
{
    ChooserEnvironment e;
    e.setting = Variable("OMZEDIT_FILE_CHOOSER");
    e.display = !Variable("DISPLAY").empty() || !Variable("WAYLAND_DISPLAY").empty();
    struct stat info;
    const std::string runtime = Variable("XDG_RUNTIME_DIR");
    // Without an address in the environment, a "bus" entry in the runtime folder counts as a
    // session bus. Only its existence is tested; no connection is made.
    e.sessionBus = !Variable("DBUS_SESSION_BUS_ADDRESS").empty() ||
                   (!runtime.empty() && stat((runtime + "/bus").c_str(), &info) == 0);
#ifdef OMZ_HAVE_DBUS
    e.portalBuilt = true;
#endif
    const std::string path = Variable("PATH");
    e.zenity = FindProgram("zenity", path);
    e.kdialog = FindProgram("kdialog", path);
    e.desktop = Variable("XDG_CURRENT_DESKTOP");
    return e;
}

// Builds the list by appending, so the order of the tests below is the order of preference. A
// named chooser is followed by the editor's own alone, not by the other desktop choosers.
std::vector<ChooserKind> ChooserOrder(const ChooserEnvironment& e, std::string* warning)
{
    const bool portal = e.portalBuilt && e.sessionBus;
    const bool zenity = !e.zenity.empty(), kdialog = !e.kdialog.empty();
    std::vector<ChooserKind> order;
    const std::string& s = e.setting;
    if (s == "portal" || s == "zenity" || s == "kdialog") {
        // Asked for by name: tried even without a display variable.
        if ((s == "portal" && portal) || (s == "zenity" && zenity) || (s == "kdialog" && kdialog))
            order.push_back(s == "portal" ? ChooserKind::Portal
                                          : s == "zenity" ? ChooserKind::Zenity : ChooserKind::Kdialog);
        else if (warning)
            *warning = "OMZEDIT_FILE_CHOOSER=" + s + ": not available here; using the editor's own dialog";
    } else if (s.empty() || s == "auto") {
        // Without a display the desktop's choosers cannot show.
        if (e.display) {
            if (portal)
                order.push_back(ChooserKind::Portal);
            // Upper-cased and searched for a part, since the variable may hold several names in a
            // list: "KDE" and "plasma:kde" both match.
            std::string desktop = e.desktop;
            std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            const bool kde = desktop.find("KDE") != std::string::npos;
            // With everything available, KDE gives portal, kdialog, zenity, own; other desktops
            // give portal, zenity, kdialog, own.
            if (kde && kdialog)
                order.push_back(ChooserKind::Kdialog);
            if (zenity)
                order.push_back(ChooserKind::Zenity);
            if (!kde && kdialog)
                order.push_back(ChooserKind::Kdialog);
        }
    } else if (s != "own" && warning) {
        *warning = "OMZEDIT_FILE_CHOOSER=" + s + ": expected own, portal, zenity, kdialog or auto; using the "
                   "editor's own dialog";
    }
    // Added on every path, so the list is never empty and a caller can always fall through to the
    // last entry.
    order.push_back(ChooserKind::Own);
    return order;
}

std::string FindProgram(const std::string& program, const std::string& searchPath)
{
    if (program.empty())
        return "";
    // A name with a slash is a path already, so PATH is not consulted.
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : "";
    size_t start = 0;
    // For "/usr/bin:/bin" (13 characters) start goes 0, 9, 14, and 14 ends the loop. A trailing
    // colon gives one last empty entry, which is skipped.
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        // An empty entry is the working folder, which is not searched: a
        // program there should not stand in for the desktop's.
        const std::string folder = searchPath.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + "/" + program;
        struct stat info;
        // The regular-file test is needed because a folder with search permission also passes
        // X_OK.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// "*.xml *.XML": the choosers' patterns match case by case.
static std::string Patterns(const std::vector<std::string>& endings)
{
    std::string patterns;
    for (const std::string& e : endings) {
        std::string upper = e;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        patterns += (patterns.empty() ? "*" : " *") + e;
        // An ending without lower-case letters, such as ".7", is listed once.
        if (upper != e)
            patterns += " *" + upper;
    }
    return patterns;
}

// Folder "/maps" with name "a.xml" gives "/maps/a.xml" when saving and "/maps/" when opening,
// where the name is not used. An empty folder becomes "./".
static std::string StartPath(const ChooserRequest& request)
{
    std::string folder = request.folder.empty() ? "." : request.folder;
    if (folder.back() != '/')
        folder += '/';
    return request.save ? folder + request.name : folder;
}

std::vector<std::string> ChooserCommand(ChooserKind kind, const std::string& program, const ChooserRequest& request)
{
    std::vector<std::string> args{program};
    const std::string patterns = Patterns(request.endings);
    if (kind == ChooserKind::Zenity) {
        args.push_back("--file-selection");
        args.push_back("--title=" + request.title);
        if (request.save) {
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
        }
        args.push_back("--filename=" + StartPath(request));
        if (!patterns.empty()) {
            // Zenity takes a label, a bar and then the patterns; the patterns serve as their own
            // label.
            args.push_back("--file-filter=" + patterns + " | " + patterns);
            args.push_back("--file-filter=All files | *");
        }
    } else if (kind == ChooserKind::Kdialog) {
        args.push_back("--title");
        args.push_back(request.title);
        args.push_back(request.save ? "--getsavefilename" : "--getopenfilename");
        args.push_back(StartPath(request));
        if (!patterns.empty())
            args.push_back(patterns + "|" + patterns);
    }
    return args;
}

// The outcome starts as Failed, so the paths that fail only fill in the reason. Exit status 0
// alone is not enough for Chosen: the output must also begin with an absolute path.
ChooserOutcome ChooserProgramOutcome(int status, const std::string& output, const std::string& errors)
{
    ChooserOutcome outcome;
    // Only the first line counts; without a line break the whole output is taken.
    std::string first = output.substr(0, output.find('\n'));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (!first.empty() && first[0] == '/') {
            outcome.state = ChooserOutcome::State::Chosen;
            outcome.path = first;
        } else {
            outcome.reason = "it gave no absolute path: \"" + first.substr(0, 200) + "\"";
        }
        return outcome;
    }
    // Both programs end with 1 when the maker cancels, and so does a
    // program that cannot open the display (and says so).
    std::string lower = errors;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Status 1 with nothing on standard error is a cancel. Status 1 with "cannot open display"
    // falls through to a failure instead, so that it is not mistaken for the user's choice.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && lower.find("display") == std::string::npos) {
        outcome.state = ChooserOutcome::State::Cancelled;
        return outcome;
    }
    // The first line of the errors, cut to 200 bytes below, keeps the reason to one short line.
    std::string said = errors.substr(0, errors.find('\n'));
    if (WIFEXITED(status))
        outcome.reason = "it ended with status " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        outcome.reason = "it was ended by signal " + std::to_string(WTERMSIG(status));
    else
        outcome.reason = "it ended unexpectedly";
    if (!said.empty())
        outcome.reason += ": " + said.substr(0, 200);
    return outcome;
}

// Returns -1 for anything but a hex digit, which the decoder below uses as its validity test.
static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string FileUriToPath(const std::string& uri)
{
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return "";
    std::string rest = uri.substr(scheme.size());
    // "file://localhost/a" names this machine too; any other host does not.
    if (rest.compare(0, 9, "localhost") == 0)
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return "";
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Both digits must lie inside the string. An incomplete or invalid escape is kept as it
        // stands, so "/50%" stays "/50%".
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0) {
            // "%20" gives 2 * 16 + 0 = 32, a space.
            const char c = static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
            // A NUL would end the path early in any C call, naming a different file, so the whole
            // URI is refused.
            if (c == '\0')
                return "";
            path += c;
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}
