#pragma once
// What a 64-bit ELF program or shared library asks of the dynamic loader:
// the libraries it needs (DT_NEEDED), its own name (DT_SONAME) and where it
// looks for them (DT_RPATH, DT_RUNPATH). Read from the file, never by
// running it.
#include <string>
#include <vector>

struct ElfDynamic {
    std::vector<std::string> needed;
    std::string soname;
    std::string rpath;
    std::string runpath;
};

// False with a reason when path is not a readable 64-bit little-endian ELF
// file with a dynamic section (a static program has none).
bool ReadElfDynamic(const std::string& path, ElfDynamic& dynamic, std::string& error);
// Whether the file starts as an ELF file does.
bool IsElfFile(const std::string& path);
