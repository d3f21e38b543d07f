#pragma once
// One demo document opened by the player: the demo itself, the files it
// names, and reloading when any of them changes on disk.
//
// Asset names in a document ("pictures/sky.jpg") are relative to the
// document's folder, so Open makes that folder the working directory.
//
// Reloading keeps the music playing: when the document's "music" element and
// the music file are unchanged, the element is left out of the text handed
// to the demo, so the music object and its stream are not touched. A
// document that is rejected leaves the last good demo in place.
#include <string>
#include <vector>

#include "FileWatch.h"

class COmzDemo;

class DemoSession {
public:
    DemoSession();
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // Loads the document at path (made absolute) after changing to its
    // folder. False with a one-line reason ("file: reason") when it cannot,
    // a directory included.
    bool Open(const std::string& path, std::string& error);
    // The reason Open refuses a directory, or "" when path is not one.
    static std::string DirectoryReason(const std::string& path);

    enum class Reload { Unchanged, Reloaded, Failed };
    // Looks for changes of the document or the files it names; reloads when
    // there are. On Failed, error holds the reason and the demo is the last
    // good one.
    Reload ReloadIfChanged(std::string& error);
    // Reloads now, whatever changed.
    bool ReloadNow(std::string& error);
    // True when the last reload reopened the music (its position is then 0
    // and it is stopped: the caller puts it back where it was).
    bool MusicReopened() const { return m_bMusicReopened; }

    // One line per file the demo names that is missing or unreadable, with
    // the document and the object that name it ("demo.xml: picture \"sky\":
    // pictures/sky.jpg: file not found"). Meaningful after a DrawFrame has
    // let the resources load.
    std::vector<std::string> MediaProblems();
    // Everything a user should fix in the demo playing: the warnings of its
    // last load ("demo.xml:12:5: ..."), then its MediaProblems.
    std::vector<std::string> Problems();
    // Where the demo ends, in beats: its own end (the document's "end")
    // when it comes before its music's, else the length of its music when
    // it has one, otherwise its own end or its last key; 0 when none tells.
    float EndBeat() { return EndBeatOf(*m_pDemo); }
    static float EndBeatOf(COmzDemo& demo);
    // What EndBeat stops at.
    enum class EndBy { Own, Music, LastKey };
    static EndBy EndByOf(COmzDemo& demo);
    // Where a demo's music ends in beats (counted from its offset); 0
    // without a stream.
    static float MusicEndBeat(COmzDemo& demo);

    COmzDemo& Demo() { return *m_pDemo; }
    const std::string& Path() const { return m_path; }
    const std::string& Folder() const { return m_folder; }
    // The tempo of the music, beats per minute (138 unless the document
    // says otherwise; never 0 or negative).
    float Bpm() { return BpmOf(*m_pDemo); }
    static float BpmOf(COmzDemo& demo);

private:
    bool LoadFromDisk(bool musicFileChanged, std::string& error);
    bool LoadText(const std::string& text, bool keepMusic, std::string& error);
    void WatchNamedFiles();
    std::string MusicFilename();

    COmzDemo* m_pDemo;
    std::string m_path;
    std::string m_folder;
    std::string m_musicElement; // the "music" element as last loaded
    bool m_bMusicReopened;
    FileWatch m_watch;
};
