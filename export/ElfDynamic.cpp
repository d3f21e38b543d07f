/*
 * Reads a whole ELF file into memory and picks the loader's entries out of its dynamic section.
 * The path goes from the file header to the program headers, from those to the dynamic segment,
 * and from its entries to the string table that holds the names. Offsets come from the file
 * itself, so each is checked against the bytes at hand before it is followed.
 */
#include "ElfDynamic.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Compares by subtraction, once offset is known to be within the file, because offset + sizeof(T)
// could wrap around. Copying with memcpy also allows offsets that are not aligned for T.
template <class T> bool ReadAt(const std::string& bytes, uint64_t offset, T& value)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

} // namespace

bool IsElfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, 4) && std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

bool ReadElfDynamic(const std::string& path, ElfDynamic& dynamic, std::string& error)
{
    // Emptied first and filled only after the last check, so a false return leaves it empty.
    dynamic = ElfDynamic();
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only the end-of-file bit is dropped; the failure of an open stays set for the test below.
    file.clear(file.rdstate() & ~std::ios::eofbit);
    Elf64_Ehdr header;
    if (!file || !ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        error = path + ": not an ELF file";
        return false;
    }
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
        error = path + ": not a 64-bit little-endian ELF file";
        return false;
    }
    std::vector<Elf64_Phdr> segments;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        // Steps by the entry size the header states, which need not be sizeof(Elf64_Phdr).
        if (!ReadAt(bytes, header.e_phoff + uint64_t(i) * header.e_phentsize, segment)) {
            error = path + ": truncated program headers";
            return false;
        }
        segments.push_back(segment);
    }
    // Addresses in the dynamic section are where the loader maps them.
    auto fileOffset = [&segments](uint64_t address, uint64_t& offset) {
        // For a segment at address 0x2000 and file offset 0x1000, address 0x2340 gives 0x1340. The
        // bound is p_filesz, since memory beyond it has no bytes in the file.
        for (const Elf64_Phdr& s : segments)
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz) {
                offset = s.p_offset + (address - s.p_vaddr);
                return true;
            }
        return false;
    };
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type != PT_DYNAMIC)
            continue;
        std::vector<Elf64_Dyn> entries;
        uint64_t strtab = 0, strsz = 0;
        for (uint64_t at = s.p_offset; at + sizeof(Elf64_Dyn) <= s.p_offset + s.p_filesz; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            if (!ReadAt(bytes, at, entry) || entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_STRTAB)
                strtab = entry.d_un.d_ptr;
            else if (entry.d_tag == DT_STRSZ)
                strsz = entry.d_un.d_val;
            // Gathered before any is read as text, because a DT_NEEDED entry may come before the
            // DT_STRTAB it depends on.
            entries.push_back(entry);
        }
        uint64_t table = 0;
        // The whole table must lie in the file; text() below relies on that and checks only
        // against strsz.
        if (!fileOffset(strtab, table) || table > bytes.size() || bytes.size() - table < strsz) {
            error = path + ": no string table for its dynamic section";
            return false;
        }
        auto text = [&](uint64_t index) {
            if (index >= strsz)
                return std::string();
            const char* start = bytes.data() + table + index;
            // A last string without its terminator ends with the table.
            return std::string(start, strnlen(start, size_t(strsz - index)));
        };
        for (const Elf64_Dyn& entry : entries) {
            if (entry.d_tag == DT_NEEDED)
                dynamic.needed.push_back(text(entry.d_un.d_val));
            else if (entry.d_tag == DT_SONAME)
                dynamic.soname = text(entry.d_un.d_val);
            else if (entry.d_tag == DT_RPATH)
                dynamic.rpath = text(entry.d_un.d_val);
            else if (entry.d_tag == DT_RUNPATH)
                dynamic.runpath = text(entry.d_un.d_val);
        }
        return true;
    }
    error = path + ": no dynamic section (a static program)";
    return false;
}
