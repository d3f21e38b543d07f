#pragma once
// The code of an effect file, as a host hands it to "Effect" layers: the
// description table the file exports (OmzEffect.h), kept alive as long as a
// layer holds a reference. A host derives from COmzEffectCode to unload the
// code (close its shared library) in the destructor.
//
// The kernel compiles and loads nothing itself: a host installs an
// OMZ_EffectLoader on the demo (COmzDemo::SetEffectLoader).
#include <string>

#include "OmzEffect.h"
#include "foundation/OmzObject.h"

class COmzEffectCode : public COmzObject {
public:
    // table must stay valid while this object lives; source names the
    // effect in problems ("effects/tunnel.cpp").
    COmzEffectCode(const OmzEffectTable* table, const std::string& source) : m_pTable(table), m_strSource(source) {}
    const OmzEffectTable* GetTable() const { return m_pTable; }
    const std::string& GetSource() const { return m_strSource; }

private:
    const OmzEffectTable* m_pTable;
    std::string m_strSource;
};

// Where layers get the code for their effect file.
class OMZ_EffectLoader {
public:
    virtual ~OMZ_EffectLoader() = default;
    // The code to run for the effect file named name, as the document holds
    // it (relative to the document's folder); null while there is none (not
    // built yet, not allowed to run, failed to build). Called once per frame
    // by each effect layer, on the drawing thread: it must not block. The
    // caller takes a reference on the code it keeps. When the file has new
    // code, a later call returns the new object.
    virtual COmzEffectCode* GetEffect(const std::string& name) = 0;
};

// Checks a description table before anything of it is used: its version,
// its draw function, its parameters (1 to 63 characters of name, unique,
// known kinds, at most OMZ_EFFECT_MAX_PARAMS). False with one line saying
// what is wrong.
constexpr int OMZ_EFFECT_MAX_PARAMS = 256;
bool OMZ_CheckEffectTable(const OmzEffectTable* table, std::string& problem);
