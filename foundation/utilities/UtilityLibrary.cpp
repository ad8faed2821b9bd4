/*
 * Builds a colon-separated path for an FSSpec from the names an alias records, and adds write
 * permission to the file an FSSpec names.
 */
#include "foundation/utilities/UtilityLibrary.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/carbon/Aliases.h"
#include "platform/carbon/MacMemory.h"

namespace {

std::string Text(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

}  // namespace

void GetFilePathName(const FSSpec* spec, Str255 path) {
    path[0] = 0;
    AliasHandle alias = nullptr;
    // path stays empty when there is no spec or the alias cannot be made.
    if (!spec || NewAlias(nullptr, spec, &alias) != noErr) return;

    // Names from the file (level 0) up through its folders, until one is empty.
    std::string joined;
    Str63 name{};
    for (SInt16 level = 0; GetAliasInfo(alias, level, name) == noErr && name[0] > 0; ++level)
        joined = level == 0 ? Text(name) : Text(name) + ":" + joined;
    GetAliasInfo(alias, asiVolumeName, name);
    joined = Text(name) + ":" + joined;
    DisposeHandle(reinterpret_cast<Handle>(alias));

    // Too long: keep the end, starting on a whole UTF-8 character.
    std::size_t start = joined.size() > 255 ? joined.size() - 255 : 0;
    while (start < joined.size() && (static_cast<unsigned char>(joined[start]) & 0xC0) == 0x80) ++start;
    path[0] = UInt8(joined.size() - start);
    std::memcpy(path + 1, joined.data() + start, path[0]);
}

OSErr MakeWritableByAll(const FSSpec* spec) {
    if (!spec) return paramErr;
    const std::string file = FSSpecToPath(*spec);
    struct stat st{};
    if (file.empty() || ::stat(file.c_str(), &st) != 0) return fnfErr;
    // 07777 keeps the existing permission and special bits. EROFS maps to wPrErr, and any other
    // failure to permErr.
    if (::chmod(file.c_str(), (st.st_mode & 07777) | 0222) != 0) return errno == EROFS ? wPrErr : permErr;
    return noErr;
}
