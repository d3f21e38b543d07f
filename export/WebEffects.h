#pragma once
// A demo's effects of its own in the browser: their sources compiled by
// em++ with the kernel's web flags, each with its own entry name
// (OMZ_EFFECT_ENTRY), and linked with the browser build's static library
// (kernel, page host, pugixml) and a generated registry into the page's
// runtime script. The result is cached by the SHA-256 of the sources, their
// names, the library, the flags, the kernel's headers and em++'s version:
// an unchanged demo links nothing.
//
// The C library's transcendental functions (sinf, powf, exp, ...) are the
// browser's own there and may give other last bits than the native ones;
// each call is noted with its place and the kernel's function to use
// (BrowserMathCalls.h).
#include <string>
#include <vector>

struct WebEffectsRequest {
    std::string runtimeDir;  // the browser build: libomzwebcore.a and the flags files
    std::string documentFolder; // effect file names are relative to it
    std::vector<std::string> files; // as the document names them
    std::string includeDir;  // the kernel's headers
    std::string cacheDir;    // where linked runtimes are kept
    std::string compiler = "em++";
};

struct WebEffectsResult {
    std::string script;              // the runtime, as omzweb.js is
    std::vector<std::string> notes;  // one line each: math calls, what was built
    int compiles = 0;                // em++ runs (0: from the cache)
};

bool BuildWebEffects(const WebEffectsRequest& request, WebEffectsResult& result, std::string& error);

// The folder where linked page runtimes are kept: beside the effects'
// native build cache.
std::string DefaultWebEffectsCacheDir();
