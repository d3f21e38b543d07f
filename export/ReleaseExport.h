#pragma once
// A demo as a party or a viewer gets it: one folder, and the same as a
// .tar.gz beside it, that plays on a 64-bit Linux desktop without anything
// installed.
//
//   run              starts the demo full screen (./run --window: in a
//                    window; every omzplay option passes through)
//   data/demo.xml    the document, with only the files it names, their
//                    names relative to it (see DocumentAssets)
//   bin/omzplay      the player, which finds its libraries through
//                    $ORIGIN/../lib
//   lib/             every library it needs beyond a desktop's base
//   lib/effects/     the demo's effects of its own, compiled for any x86-64,
//                    one library per effect file content (the player loads
//                    them without a compiler and asks nothing)
//   lib/desktop/     the desktop's own libraries (X11, Wayland, ALSA,
//                    PulseAudio clients and what they need), used only where
//                    the system has none of its own: the distribution's
//                    SDL links them at load time, so even rendering without
//                    a display needs them
//   README.txt, screenshot.png
//
// Before it reports success the export checks its result (CheckRelease).
#include <functional>
#include <string>
#include <vector>

struct ReleaseRequest {
    std::string dir;           // the release folder; DIR.tar.gz goes beside it
    std::string demoPath;      // the document
    std::string player;        // the player program copied into the release
    std::string resolver;      // a program of the same libraries, whose loader finds them here
    float shotBeat = -1.0f;    // negative: the middle of the demo, or near it (ReleaseShot.h)
    bool video = false;        // also DIR.mp4, 1920 x 1080 at 60 frames a second
    bool trustEffects = false; // the demo's effects may run though this user has not allowed them yet
    std::string effectCacheDir; // "" for the user's build cache (EffectRoomOptions)
    std::string effectTrustFile; // "" for the user's store
    std::function<void(const std::string&)> note; // one line of progress
};

// Writes the release and checks it. False with a one-line reason.
bool ExportRelease(const ReleaseRequest& request, std::string& error);

// The checks of a finished release: every program and library in it needs
// only libraries it holds or the base list (the C library and its parts,
// and for bin/ and lib/ the desktop's client libraries); the program finds
// lib/ through $ORIGIN and, run here with the environment cleaned, loads
// every bundled library from it; the demo loads from data/ with no warning
// and no missing file; no file names the given build paths. False with a
// one-line reason.
bool CheckRelease(const std::string& dir, const std::vector<std::string>& buildPaths, std::string& error);

// The libraries that come with every system (the C library and its parts)
// and those a desktop provides, which SDL uses to reach it.
bool IsSystemLibrary(const std::string& name);
bool IsDesktopLibrary(const std::string& name);
