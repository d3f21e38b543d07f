/*
 * Decides whether an effect's description table can be used, stopping at the first fault and
 * describing it in problem. The order of the tests matters: the pointer and the version are
 * settled before other fields are read, and the size and address of the parameter list before its
 * entries. On success problem keeps whatever it held.
 */
#include "layers/OmzEffectCode.h"

#include <cstring>

bool OMZ_CheckEffectTable(const OmzEffectTable* table, std::string& problem)
{
    if (!table) {
        problem = "it gives no description (OMZ_EFFECT returned null)";
        return false;
    }
    if (table->version != OMZ_EFFECT_VERSION) {
        problem = "it was written for effect header version " + std::to_string(table->version) +
                  ", this kernel reads version " + std::to_string(OMZ_EFFECT_VERSION) + ": compile it again";
        return false;
    }
    if (table->mode != OMZ_EFFECT_DRAWS && table->mode != OMZ_EFFECT_FILTERS) {
        problem = "unknown drawing mode " + std::to_string(table->mode) +
                  ": give OMZ_EFFECT_DRAWS or OMZ_EFFECT_FILTERS";
        return false;
    }
    if (!table->draw) {
        problem = "it has no draw function";
        return false;
    }
    if (table->paramCount < 0 || table->paramCount > OMZ_EFFECT_MAX_PARAMS ||
        (table->paramCount > 0 && !table->params)) {
        problem = "its parameter list is malformed (at most " + std::to_string(OMZ_EFFECT_MAX_PARAMS) +
                  " parameters)";
        return false;
    }
    for (int i = 0; i < table->paramCount; ++i) {
        const OmzEffectParam& p = table->params[i];
        // The count stops at 64, so a longer or unterminated name gives 64 and is refused, while
        // one of 63 characters passes.
        const size_t length = p.name ? strnlen(p.name, 64) : 0;
        const std::string which = "parameter " + std::to_string(i + 1);
        if (length == 0 || length > 63) {
            problem = which + " needs a name of 1 to 63 characters";
            return false;
        }
        if (p.kind < OMZ_PARAM_KIND_FLOAT || p.kind > OMZ_PARAM_KIND_COLOUR) {
            problem = which + " \"" + p.name + "\" has an unknown kind " + std::to_string(p.kind);
            return false;
        }
        // Earlier names have passed the length test, so strcmp meets terminated strings. With "a",
        // "b", "a" the third entry is reported, as parameter 3.
        for (int j = 0; j < i; ++j) {
            if (std::strcmp(table->params[j].name, p.name) == 0) {
                problem = which + ": the name \"" + std::string(p.name) + "\" is declared twice";
                return false;
            }
        }
    }
    return true;
}
