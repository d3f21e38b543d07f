/*
 * Resolves an effect name to code once and answers later calls from a map. On a first request the
 * linked registry is searched by normalized path, and a table that passes the check becomes a
 * reference-counted object, which the destructor releases.
 */
#include "WebEffectLoader.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "WebEffectRegistry.h"

WebEffectLoader::~WebEffectLoader()
{
    for (auto& item : m_codes)
        if (item.second)
            item.second->Release();
}

COmzEffectCode* WebEffectLoader::GetEffect(const std::string& name)
{
    auto found = m_codes.find(name);
    if (found != m_codes.end())
        return found->second;
    COmzEffectCode* code = nullptr;
    const std::string wanted = std::filesystem::path(name).lexically_normal().generic_string();
    for (int i = 0; i < kOmzWebEffectCount; ++i) {
        if (wanted != kOmzWebEffects[i].file)
            continue;
        const OmzEffectTable* table = kOmzWebEffects[i].describe ? kOmzWebEffects[i].describe() : nullptr;
        std::string problem;
        if (OMZ_CheckEffectTable(table, problem)) {
            code = new COmzEffectCode(table, name);
            code->AddRef();
        } else {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), problem.c_str());
        }
        break;
    }
    // Failures are stored as null too, so each name prints its problem once.
    m_codes[name] = code;
    return code;
}
