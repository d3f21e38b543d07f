#pragma once
// Effects of the demo playing in the window, kept live: every look at the
// files (as pictures are watched) reads the effect files again, a changed
// one is compiled in the background and its new code swaps in at the next
// frame without stopping the music; a build that fails keeps the last good
// code drawing. With --trust-effects an edited file is allowed as it is
// saved; without, it is refused (the last allowed version keeps drawing)
// and the player says which option allows it.
#include <string>
#include <vector>

class DemoSession;
class EffectRoom;

class PlayerEffectWatch {
public:
    PlayerEffectWatch(DemoSession& session, EffectRoom& room, bool trustEdits);

    // At every look at the files: starts the builds of changed effect
    // files. Notes (one line each) are added to notes.
    void Check(std::vector<std::string>& notes);
    // Before each frame: takes the code of finished builds. True when new
    // code came in.
    bool Poll();
    // True (once) when what stops the demo's effects changed since the last
    // call: a build failed, succeeded or a layer's code threw.
    bool ProblemsChanged();

private:
    DemoSession& m_session;
    EffectRoom& m_room;
    bool m_trustEdits;
    std::vector<std::string> m_problems;  // as last reported
    std::vector<std::string> m_refused;   // edited files said to be refused
};
