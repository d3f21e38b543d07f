#pragma once
// The effects this user has allowed to run: one SHA-256 of an effect file's
// content per line, in a file of the user's own (by default
// $XDG_CONFIG_HOME/omzkernel/trusted-effects, else
// ~/.config/omzkernel/trusted-effects). An edited file has another hash, so
// it is asked about again.
#include <set>
#include <string>

class EffectTrust {
public:
    // path: the store; "" for the user's default.
    explicit EffectTrust(const std::string& path = "");
    static std::string DefaultPath();

    bool IsTrusted(const std::string& contentHash) const;
    // Adds the hash to the store (creating its folder). False with one line
    // when the store cannot be written; the hash is trusted in this process
    // all the same.
    bool Trust(const std::string& contentHash, std::string& error);
    const std::string& Path() const { return m_path; }

private:
    void Read();
    std::string m_path;
    std::set<std::string> m_hashes;
};
