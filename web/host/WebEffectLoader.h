#pragma once
// The page's effect loader: "Effect" layers get the code linked into the
// page (WebEffectRegistry.h), checked as a native host checks a library's.
// A file the page holds no code for draws nothing, as a native layer whose
// effect did not build.
#include <map>
#include <string>

#include "layers/OmzEffectCode.h"

class WebEffectLoader : public OMZ_EffectLoader {
public:
    ~WebEffectLoader() override;
    COmzEffectCode* GetEffect(const std::string& name) override;

private:
    std::map<std::string, COmzEffectCode*> m_codes; // one reference each; null: none
};
