/*
 * Implements the object root's destructor and derives class names from run-time type information,
 * falling back to the raw name when demangling fails.
 */
#include "foundation/OmzObject.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

COmzObject::~COmzObject() = default;

static void EraseAll(std::string& text, const std::string& what)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

std::string COmzObject::GetClass() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    // The demangler allocates with malloc, so free must release it, after the copy into name.
    std::free(demangled);
    EraseAll(name, "class ");
    EraseAll(name, "<");
    EraseAll(name, ">");
    return name;
}
