/*
 * Lists the names a 64-bit ELF shared object makes visible to the dynamic linker. The whole file
 * is read into memory, and every header, symbol and name is read through bounds-checked copies, so
 * a truncated or damaged file yields nothing rather than a read past the buffer. Only the first
 * dynamic symbol section is used, and its names are resolved through the string table that the
 * section links to.
 */
#include "ExportedSymbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace testhost {
namespace {

// Copies a record out of the file's bytes when it lies wholly inside them.
template <class T>
bool ReadAt(const std::vector<char>& bytes, std::size_t offset, T& out) {
    // The first test runs before the subtraction so that an offset past the end cannot wrap
    // `bytes.size() - offset` around to a huge value.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

}  // namespace

std::optional<std::set<std::string>> ExportedSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    // Besides the magic and the 64-bit class, the section header entry size must match, because
    // the loop below steps through the headers by `sizeof(Elf64_Shdr)`.
    if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section, strings;
        if (!ReadAt(bytes, header.e_shoff + i * sizeof(Elf64_Shdr), section)) return std::nullopt;
        // The first dynamic symbol section found produces the result, and any later one is
        // ignored.
        if (section.sh_type != SHT_DYNSYM) continue;
        // `sh_link` of a dynamic symbol section is the index of its string table's section header.
        if (!ReadAt(bytes, header.e_shoff + section.sh_link * sizeof(Elf64_Shdr), strings)) return std::nullopt;
        // The whole string table must lie inside the file, so every name offset checked below is
        // in bounds.
        if (strings.sh_offset > bytes.size() || bytes.size() - strings.sh_offset < strings.sh_size) return std::nullopt;
        std::set<std::string> names;
        // The loop starts at 1 because ELF reserves symbol 0 as the null symbol.
        for (std::size_t s = 1; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
            Elf64_Sym symbol;
            if (!ReadAt(bytes, section.sh_offset + s * sizeof(Elf64_Sym), symbol)) return std::nullopt;
            unsigned binding = ELF64_ST_BIND(symbol.st_info);
            bool exported = symbol.st_shndx != SHN_UNDEF && ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT &&
                            (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE);
            if (!exported || symbol.st_name >= strings.sh_size) continue;
            const char* name = bytes.data() + strings.sh_offset + symbol.st_name;
            // `strnlen` stops at the end of the string table, so a name without a terminator is
            // cut there.
            names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
        }
        return names;
    }
    // A valid file with no dynamic symbol section gives an empty set, not nullopt.
    return std::set<std::string>{};
}

}  // namespace testhost
