#pragma once
// Effects of a demo's own, from source file to running code: the one place
// the player, the editor and the exports get them from.
//
// The room is the demo's effect loader (COmzDemo::SetEffectLoader). For each
// effect file an "Effect" layer names (relative to the document's folder)
// it reads the file, checks that this user allowed its content to run
// (EffectTrust), finds its library in the build cache or compiles it on a
// thread of its own, then loads it and checks its description. Nothing
// blocks the caller but Wait: a layer draws nothing until its code is ready.
//
// The build cache: $XDG_CACHE_HOME/omzkernel/effects (else
// ~/.cache/omzkernel/effects), one library per SHA-256 of the file's
// content, the effect header's version, the flags, the compiler's version
// and the kernel's headers; an unchanged effect never compiles twice.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EffectCompile.h"
#include "EffectTrust.h"
#include "layers/OmzEffectCode.h"

class COmzDemo;

// The kernel's headers this program was built with ("" in a release's
// player, which names no folder of the building machine).
std::string EffectKernelIncludeDir();

// The SHA-256 of every kernel header under includeDir (names and contents):
// what a compiled effect depends on besides its own text.
std::string KernelHeadersDigest(const std::string& includeDir);

struct EffectRoomOptions {
    std::string compiler = "g++";
    std::string includeDir; // the kernel's headers; "" for those of this build
    std::string cacheDir;   // "" for the user's cache folder
    std::string trustFile;  // "" for the user's store (EffectTrust)
    std::vector<std::string> extraFlags; // after kEffectFlags (kPortableEffectFlags for a release)
    // A release's compiled effects, one library per SHA-256 of an effect
    // file's content (PrebuiltName): when set, nothing is compiled and
    // nothing asked (the viewer chose to run the release); an effect whose
    // content has no library there draws nothing, with a problem.
    std::string prebuiltDir;
};

class EffectRoom : public OMZ_EffectLoader {
public:
    // folder: the document's folder, which effect file names are relative to.
    explicit EffectRoom(const std::string& folder, EffectRoomOptions options = EffectRoomOptions());
    ~EffectRoom() override;
    EffectRoom(const EffectRoom&) = delete;
    EffectRoom& operator=(const EffectRoom&) = delete;

    static std::string DefaultCacheDir();
    // The effect files the demo's layers name, each once, in layer order.
    static std::vector<std::string> EffectFiles(const COmzDemo& demo);

    // Those of the demo's effect files whose present content this user has
    // not allowed to run (a missing file is not listed).
    std::vector<std::string> Untrusted(const COmzDemo& demo);
    // Allows the present content of these files to run, for good. False
    // with one line when the store cannot be written (allowed for this
    // process all the same).
    bool Trust(const std::vector<std::string>& names, std::string& error);

    // Becomes the demo's loader and starts building its effects.
    void Prepare(COmzDemo& demo);
    // Reads every effect file again; one whose content changed is built
    // anew while its last good code keeps drawing. True when one changed.
    bool Rescan();
    // Loads what finished building; true when new code is ready.
    bool Poll();
    bool Busy() const;
    // Waits for every build running, then Poll.
    void Wait();

    // What stops an effect from running: one line each ("effects/a.cpp:3:7:
    // error: ..."), in file order.
    std::vector<std::string> Problems() const;
    // Those, then the problems of the demo's effect layers.
    std::vector<std::string> Problems(const COmzDemo& demo) const;

    COmzEffectCode* GetEffect(const std::string& name) override;

    // Compilations started in this process (a cached load starts none).
    static int CompileCount();

    // The code each effect file draws with: its name as the document gives
    // it, the SHA-256 of the content built and the library loaded. Files
    // without code are left out.
    struct Build {
        std::string name;
        std::string contentHash;
        std::string library;
    };
    std::vector<Build> Builds() const;
    // The file name of a release's library for an effect of this content.
    static std::string PrebuiltName(const std::string& contentHash) { return contentHash + ".so"; }
    const std::string& CacheDir() const { return m_cacheDir; }

private:
    struct Entry;
    Entry& Find(const std::string& name);
    void Start(Entry& e);
    // Takes a finished build's result (waiting for it with wait).
    bool Finish(Entry& e, bool wait);
    void Load(Entry& e, const std::string& library);
    const std::string& Identity();

    std::string m_folder;
    EffectRoomOptions m_options;
    std::string m_cacheDir;
    std::string m_identity;
    EffectTrust m_trust;
    std::map<std::string, std::unique_ptr<Entry>> m_entries;
};

// The player's and the exports' gate: refuses (false, one line naming the
// files and the option that allows them) when the demo runs effects this
// user has not allowed and allow is false; allows them when allow is true.
// Then the room becomes the demo's loader and starts building.
bool AdmitEffects(COmzDemo& demo, EffectRoom& room, bool allow, const std::string& document, const char* option,
                  std::string& error);
