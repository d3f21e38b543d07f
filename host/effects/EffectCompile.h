#pragma once
// Compiling one effect file into a shared library with the system's C++
// compiler, with the kernel's headers and the kernel's flags. Synchronous:
// the effect room runs it on a thread of its own.
#include <string>
#include <vector>

// The flags every effect is compiled with: the kernel's language and
// floating-point rules (no fused multiply-adds but those written out).
extern const char* const kEffectFlags[];
// Added for an effect that goes into a release: code for any x86-64.
extern const char* const kPortableEffectFlags[];

struct EffectCompileResult {
    bool ok = false;
    bool noCompiler = false;           // the compiler program cannot be run
    std::vector<std::string> messages; // "name:line:column: error: ..." lines, or one line saying what failed
};

// Compiles source (an absolute path) into output (written under a temporary
// name, then renamed into place, so a reader never sees half a library).
// displayName is the file as the document names it: the compiler's messages
// use it instead of the absolute path. extraFlags follow kEffectFlags.
EffectCompileResult CompileEffect(const std::string& compiler, const std::string& includeDir,
                                  const std::string& source, const std::string& output,
                                  const std::string& displayName,
                                  const std::vector<std::string>& extraFlags = std::vector<std::string>());

// The compiler's diagnostics about the effect, "file:line:column: kind:
// text", with sourcePath shown as displayName; at most 20 lines, errors
// first. Lines about other files (the kernel's headers) keep their path.
std::vector<std::string> ParseCompilerMessages(const std::string& output, const std::string& sourcePath,
                                               const std::string& displayName);

// What identifies the compiler: its "--version" text, or "" when it cannot
// be run.
std::string CompilerVersion(const std::string& compiler);
