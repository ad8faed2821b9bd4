/*
 * Makes file names from names read from imported files and finds one not yet used in a folder.
 * FileNameFromText cleans and cuts the text; NewFileInFolder tries that name, then the name with "
 * 1", " 2" and so on appended, checking each with lstat, and makes the spec of the first free one.
 */
#include "model/import/ImportFileNames.h"

#include <sys/stat.h>

#include <cerrno>

namespace import {

namespace {

constexpr std::size_t kLongestFileName = 63;  // a spec's name holds 63 bytes
constexpr long kMostNumbers = 100000;

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// text cut to at most bytes, never inside a UTF-8 character.
std::string CutOnCharacter(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && IsContinuationByte(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

std::string FromPascal(ConstStr255Param text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

enum class Entry { Free, Taken, Unusable };

// Whether the folder already has an entry of that name; lstat, so that a
// link (dangling or not) counts as taken and is never written through.
Entry EntryNamed(const std::string& folder, const std::string& name) {
    struct stat st{};
    if (::lstat((folder + "/" + name).c_str(), &st) == 0) return Entry::Taken;
    // Any error other than a missing entry, such as no permission, makes the folder unusable.
    return errno == ENOENT ? Entry::Free : Entry::Unusable;
}

}  // namespace

std::string FileNameFromText(const std::string& text, const std::string& fallback, std::size_t maxBytes) {
    if (maxBytes > kLongestFileName) maxBytes = kLongestFileName;
    std::string name;
    for (const char c : text) {
        const bool separator = c == '/' || c == '\0';
        // Skipping runs only while nothing has been kept: "../a/b" gives "a-b".
        if (name.empty() && (separator || c == '.' || c == ' ')) continue;
        name += separator ? '-' : c;
    }
    name = CutOnCharacter(name, maxBytes);
    return name.empty() ? CutOnCharacter(fallback, maxBytes) : name;
}

bool NewFileInFolder(SInt32 dirID, ConstStr255Param text, ConstStr255Param fallback, std::size_t maxBytes,
                     FSSpec* out) {
    const std::string folder = PathForDirID(dirID);
    if (folder.empty()) return false;
    const std::string base = FileNameFromText(FromPascal(text), FromPascal(fallback), maxBytes);
    std::string candidate = base;
    for (long n = 1; n <= kMostNumbers; ++n) {
        const Entry entry = EntryNamed(folder, candidate);
        if (entry == Entry::Unusable) return false;
        if (entry == Entry::Free) {
            Str255 name;
            name[0] = static_cast<unsigned char>(candidate.size());
            candidate.copy(reinterpret_cast<char*>(name + 1), candidate.size());
            const OSErr err = FSMakeFSSpec(kLocalVolumeRefNum, dirID, name, out);
            // FSMakeFSSpec reports fnfErr for a valid spec of a file that does not exist yet; any
            // other result fails.
            return err == fnfErr;
        }
        const std::string number = std::to_string(n);
        // With maxBytes 31 and a 31-byte base, try 12 keeps 28 bytes of the base, then appends "
        // 12".
        candidate = CutOnCharacter(base, maxBytes - 1 - number.size());
        candidate += ' ';
        candidate += number;
    }
    return false;
}

}  // namespace import
