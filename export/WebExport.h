#pragma once
// `omzplay --export-web FILE.html`: one self-contained page that plays the
// demo in a browser from the local disk, with no network request. It holds
// the kernel compiled to WebAssembly with its page (built by
// scripts/build-web into build/web), the document, its pictures as the
// native decoder's pixels and its other files as they are, each
// gzip-compressed (the page unpacks them with DecompressionStream), and the
// music as the native decoder's 16-bit stereo stream in FLAC, not
// compressed again: whole, or up to the demo's own end when it ends before
// its music (nothing after it is heard).
//
// A demo with effects of its own gets a runtime with them linked in
// (WebEffects.h) instead of the plain omzweb.js.
//
// FLAC is lossless: the page decodes it at its own rate to exactly the
// native stream's frames, same start and length, where Vorbis or Opus would
// start or end elsewhere or resample; it plays that buffer and gives its
// kernel the same samples as a WAV file.
#include <string>
#include <vector>

class DemoSession;

struct WebExportReport {
    size_t runtimeBytes = 0;  // the page, its script and the WebAssembly
    size_t documentBytes = 0; // the document and files kept as they are
    size_t pictureBytes = 0;
    size_t musicBytes = 0;
    size_t totalBytes = 0;
    std::vector<std::string> notes; // about the demo's effects (WebEffects.h)
    int effectCompiles = 0;         // em++ runs for them (0: the cached runtime)
};

// The folder holding omzweb.js, page.html and page.js: $OMZ_WEB_RUNTIME_DIR,
// else the one this program was built with (empty in a release's player).
std::string WebRuntimeDir();

bool ExportWebPage(DemoSession& session, const std::string& htmlPath, WebExportReport& report, std::string& error);
