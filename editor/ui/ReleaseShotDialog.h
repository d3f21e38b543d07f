#pragma once
// The last step of File > Export release...: which beat screenshot.png
// shows. The current beat is offered; the player may also choose (the
// middle of the demo, never a frame of one colour).
#include <string>
#include <vector>

class ReleaseShotDialog {
public:
    // Asks about a release into folder, offering beat when it lies within
    // the demo as it plays (before endBeat); otherwise the player chooses.
    void Open(const std::string& folder, float beat, float endBeat);
    // The modal, every frame. True once, when the maker chose to export:
    // arguments then holds the player's ("--export", the folder and, unless
    // the player chooses, "--shot-beat" and the beat).
    bool Draw(std::vector<std::string>& arguments);

private:
    bool BeforeEnd() const;

    std::string m_folder;
    float m_beat = 0.0f;
    float m_endBeat = 0.0f;
    bool m_playerChooses = false;
    bool m_opening = false;
};
