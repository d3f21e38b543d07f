/*
 * Holds the process-wide list of creatable classes, filled by static registrars and searched
 * linearly by name.
 */
#include "demo/OmzClassRegistry.h"

#include <deque>

namespace {
// A deque keeps entries in place as others are added, so pointers handed out
// stay valid.
std::deque<OMZ_ClassEntry>& Store()
{
    // Built on the first call, so registrars in other source files find it ready whatever order
    // static initialisation takes.
    static std::deque<OMZ_ClassEntry> store;
    return store;
}
} // namespace

void OMZ_ClassRegistry::Register(const OMZ_ClassEntry& entry)
{
    // The first registration of a class name wins, even when a later one has another kind or
    // factory.
    for (const OMZ_ClassEntry& e : Store())
        if (std::string(e.className) == entry.className)
            return;
    Store().push_back(entry);
}

OMZ_ClassEntry* OMZ_ClassRegistry::FindClass(const std::string& className, OMZ_ClassKind kind)
{
    for (OMZ_ClassEntry& e : Store())
        if (e.kind == kind && className == e.className)
            return &e;
    return nullptr;
}

OMZ_ClassEntry* OMZ_ClassRegistry::FindFactory(const std::string& factoryName)
{
    for (OMZ_ClassEntry& e : Store())
        if (factoryName == e.factoryName)
            return &e;
    return nullptr;
}

std::vector<const OMZ_ClassEntry*> OMZ_ClassRegistry::GetClasses()
{
    std::vector<const OMZ_ClassEntry*> classes;
    for (const OMZ_ClassEntry& e : Store())
        classes.push_back(&e);
    return classes;
}
