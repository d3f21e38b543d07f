#include "EffectCompile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>

extern char** environ;

const char* const kEffectFlags[] = {"-std=c++17", "-O2", "-fPIC", "-shared", "-ffp-contract=off", nullptr};
const char* const kPortableEffectFlags[] = {"-march=x86-64", "-mtune=generic", nullptr};

namespace {

// The environment the compiler runs in: ours, in the C locale, so that its
// messages quote with plain ASCII quotes in every host (the player's
// on-screen font has no curly ones) and read alike on every machine.
std::vector<char*> CompilerEnvironment()
{
    static char cLocale[] = "LC_ALL=C";
    static const char* const kLocale[] = {"LC_ALL=", "LC_MESSAGES=", "LANG=", "LANGUAGE="};
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e) {
        bool locale = false;
        for (const char* name : kLocale)
            locale = locale || std::strncmp(*e, name, std::strlen(name)) == 0;
        if (!locale)
            env.push_back(*e);
    }
    env.push_back(cLocale);
    env.push_back(nullptr);
    return env;
}

// Runs argv, collecting its standard output and error (at most 256 KiB).
// False when it cannot be started (spawnError says why); status is its exit
// status, -1 when it did not exit normally.
bool Run(const std::vector<std::string>& args, std::string& output, int& status, int& spawnError)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        spawnError = errno;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env = CompilerEnvironment();
    pid_t pid = 0;
    spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawnError != 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (output.size() < 256 * 1024)
            output.append(buffer, size_t(n));
    }
    close(fds[0]);
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

} // namespace

std::vector<std::string> ParseCompilerMessages(const std::string& output, const std::string& sourcePath,
                                               const std::string& displayName)
{
    static const std::regex line(R"(^(.+?):(\d+):(\d+): (fatal error|error|warning|note): (.*)$)");
    std::vector<std::string> errors, others;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        const size_t length = end - at;
        const size_t begin = at;
        at = end + 1;
        // Diagnostics are short; the regular expression engine recurses on
        // long lines, so those are not looked at.
        if (length > 4096)
            continue;
        const std::string text = output.substr(begin, length);
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        // Line and column numbers past nine digits are no compiler's.
        if (m[2].length() > 9 || m[3].length() > 9)
            continue;
        std::string file = m[1] == sourcePath ? displayName : std::string(m[1]);
        // A long file name keeps its end, so that the place survives the
        // message's cut below.
        if (file.size() > 200)
            file = "..." + file.substr(file.size() - 197);
        std::string message = file + ":" + std::string(m[2]) + ":" + std::string(m[3]) + ": " + std::string(m[4]) +
                              ": " + std::string(m[5]);
        if (message.size() > 300)
            message = message.substr(0, 297) + "...";
        (m[4] == "error" || m[4] == "fatal error" ? errors : others).push_back(message);
    }
    for (const std::string& o : others)
        errors.push_back(o);
    if (errors.size() > 20)
        errors.resize(20);
    return errors;
}

std::string CompilerVersion(const std::string& compiler)
{
    std::string output;
    int status = 0, spawnError = 0;
    if (!Run({compiler, "--version"}, output, status, spawnError) || status != 0)
        return "";
    return output;
}

EffectCompileResult CompileEffect(const std::string& compiler, const std::string& includeDir,
                                  const std::string& source, const std::string& output,
                                  const std::string& displayName, const std::vector<std::string>& extraFlags)
{
    EffectCompileResult result;
    // Unique to this build: two entries of one content share the output.
    static std::atomic<unsigned> serial{0};
    const std::string temporary = output + ".part" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::vector<std::string> args{compiler};
    for (const char* const* f = kEffectFlags; *f; ++f)
        args.push_back(*f);
    args.insert(args.end(), extraFlags.begin(), extraFlags.end());
    args.insert(args.end(), {"-I", includeDir, "-o", temporary, source});
    std::string text;
    int status = 0, spawnError = 0;
    if (!Run(args, text, status, spawnError)) {
        result.noCompiler = spawnError == ENOENT;
        result.messages.push_back(displayName + ": cannot compile: " +
                                  (result.noCompiler ? "no C++ compiler \"" + compiler +
                                                           "\" found; install one (scripts/install-deps installs "
                                                           "build-essential)"
                                                     : "cannot run \"" + compiler + "\": " + std::strerror(spawnError)));
        return result;
    }
    if (status != 0) {
        std::remove(temporary.c_str());
        result.messages = ParseCompilerMessages(text, source, displayName);
        if (result.messages.empty())
            result.messages.push_back(displayName + ": does not compile (" + compiler + " exit status " +
                                      std::to_string(status) + ")");
        return result;
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        result.messages.push_back(displayName + ": compiled, but " + output + " cannot be written: " +
                                  std::strerror(errno));
        std::remove(temporary.c_str());
        return result;
    }
    result.ok = true;
    return result;
}
