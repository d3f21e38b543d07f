/*
 * Tries demo/demo.xml in the program's own folder first, then a path fixed when the program was
 * built, if there is one.
 */
#include "BundledDemo.h"

#include <filesystem>

namespace {

bool IsFile(const std::filesystem::path& path)
{
    std::error_code failure;
    return std::filesystem::is_regular_file(path, failure);
}

} // namespace

std::string FindBundledDemo(const char* argv0)
{
    std::error_code failure;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    // A successful absolute() clears failure, so the test below covers both ways of finding the
    // program.
    if (failure && argv0)
        program = std::filesystem::absolute(argv0, failure);
    if (!failure) {
        const std::filesystem::path beside = program.parent_path() / "demo" / "demo.xml";
        if (IsFile(beside))
            return beside.string();
    }
#ifdef OMZ_PLAYER_SOURCE_DEMO
    if (IsFile(OMZ_PLAYER_SOURCE_DEMO))
        return OMZ_PLAYER_SOURCE_DEMO;
#endif
    return std::string();
}
