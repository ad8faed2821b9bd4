// The symbols a shared object exports, read from its ELF dynamic symbol
// table, so that tests can check a plug-in exports its entry points only.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace testhost {

// Defined, default-visibility global, weak and unique symbols of a 64-bit ELF
// file; nothing when the file cannot be read or is not such a file.
std::optional<std::set<std::string>> ExportedSymbols(const std::string& path);

}  // namespace testhost
