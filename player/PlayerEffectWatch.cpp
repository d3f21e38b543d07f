/*
 * Passes edits of effect files on to the room and turns its state into news for the player. Two
 * remembered lists, one of refused files and one of problems, keep repeated calls quiet while
 * nothing changes.
 */
#include "PlayerEffectWatch.h"

#include <filesystem>

#include "DemoSession.h"
#include "EffectRoom.h"

// Starts from the problems already there, so the first ProblemsChanged tells only of later ones.
PlayerEffectWatch::PlayerEffectWatch(DemoSession& session, EffectRoom& room, bool trustEdits)
    : m_session(session), m_room(room), m_trustEdits(trustEdits), m_problems(room.Problems(session.Demo()))
{
}

void PlayerEffectWatch::Check(std::vector<std::string>& notes)
{
    const std::vector<std::string> untrusted = m_room.Untrusted(m_session.Demo());
    if (!untrusted.empty() && m_trustEdits) {
        std::string error;
        if (!m_room.Trust(untrusted, error))
            notes.push_back(error);
    } else if (untrusted != m_refused) {
        const std::string document = std::filesystem::path(m_session.Path()).filename().string();
        for (const std::string& name : untrusted)
            notes.push_back(document + ": " + name +
                            " changed and is not allowed to run yet; the last allowed version keeps drawing (play "
                            "with --trust-effects to run edits as they are saved)");
        // Stored when empty too, so a file allowed and then edited again is reported again.
        m_refused = untrusted;
    }
    m_room.Rescan();
}

bool PlayerEffectWatch::Poll() { return m_room.Poll(); }

bool PlayerEffectWatch::ProblemsChanged()
{
    std::vector<std::string> problems = m_room.Problems(m_session.Demo());
    if (problems == m_problems)
        return false;
    m_problems = std::move(problems);
    return true;
}
