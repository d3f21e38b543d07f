/*
 * Holds the allowed hashes in a set, filled from the store once at construction. IsTrusted asks
 * only that set, so lines another process appends later go unseen by this object. Trust adds to
 * the set first, then appends to the file.
 */
#include "EffectTrust.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "UserFolder.h"

namespace {

bool IsHash(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

std::string EffectTrust::DefaultPath()
{
    return UserFolder("XDG_CONFIG_HOME", ".config") + "/omzkernel/trusted-effects";
}

EffectTrust::EffectTrust(const std::string& path) : m_path(path.empty() ? DefaultPath() : path) { Read(); }

void EffectTrust::Read()
{
    std::ifstream file(m_path);
    std::string line;
    // Hashes only, and a bounded number of them: the store is the user's,
    // but nothing in it may make reading it costly.
    while (m_hashes.size() < 100000 && std::getline(file, line))
        if (IsHash(line))
            m_hashes.insert(line);
}

bool EffectTrust::IsTrusted(const std::string& contentHash) const { return m_hashes.count(contentHash) > 0; }

bool EffectTrust::Trust(const std::string& contentHash, std::string& error)
{
    // A hash already in the set returns here, so the store gets no second line for it.
    if (!IsHash(contentHash) || !m_hashes.insert(contentHash).second)
        return true;
    std::error_code failure;
    // The error code is not checked: without the folder the open below fails, and the stream test
    // reports it.
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), failure);
    std::ofstream file(m_path, std::ios::app);
    file << contentHash << '\n';
    // Forces the buffered line out now, so that a full disk shows in the test below.
    file.flush();
    if (!file) {
        error = m_path + ": cannot record the effects allowed to run: " + std::strerror(errno);
        return false;
    }
    return true;
}
