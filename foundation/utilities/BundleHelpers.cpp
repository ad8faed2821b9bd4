/*
 * Turns 'vers'-layout version numbers into length-prefixed text, and finds file specs for where
 * the running program lives. The version text is built in one Str255 by appending numbers and dots
 * through StringJoin. The two bundle-based spec functions read the executable path from
 * /proc/self/exe and hand it, or its parent folder, to SpecOfPath. SpecOfPath makes an FSSpec only
 * while a main bundle exists.
 */
#include "foundation/utilities/BundleHelpers.h"

#include <filesystem>
#include <system_error>

#include "foundation/utilities/StringUtils.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/TextUtils.h"
#include "platform/corefoundation/CFBundle.h"

namespace {

void AppendNumber(unsigned char* out, SInt32 number) {
    Str255 text;
    NumToString(number, text);
    StringJoin(out, text);
}

// The running program's executable; empty when it cannot be read.
std::string ExecutablePath() {
    std::error_code error;
    // The error_code overload keeps a failure from throwing; the error then yields an empty path.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

OSErr SpecOfPath(const std::string& path, FSSpec* out) {
    // An empty path, as ExecutablePath gives on failure, ends here with fnfErr; out is written
    // only after FSSpecFromPath succeeds.
    if (path.empty() || CFBundleGetMainBundle() == nullptr) return fnfErr;
    FSSpec spec;
    OSErr result = FSSpecFromPath(path, &spec);
    if (result == noErr) *out = spec;
    return result;
}

}  // namespace

void VersionNumberToStr(UInt32 version, unsigned char* out) {
    // Byte 0 (most significant) is the major version, byte 1 minor and revision.
    const UInt8 major = static_cast<UInt8>(version >> 24);
    const UInt8 minorRevision = static_cast<UInt8>(version >> 16);
    // out is cleared first because every part is appended. Example: 0x02150000 gives major 2 and
    // the byte 0x15, so the text becomes "2.1.5".
    out[0] = 0;
    AppendNumber(out, major);
    StringJoin(out, reinterpret_cast<ConstStr255Param>("\x01."));
    AppendNumber(out, minorRevision >> 4);
    StringJoin(out, reinterpret_cast<ConstStr255Param>("\x01."));
    AppendNumber(out, minorRevision & 0x0F);
}

void GetBundleVersionStr(unsigned char* out) {
    if (CFBundleRef bundle = CFBundleGetMainBundle()) VersionNumberToStr(CFBundleGetVersionNumber(bundle), out);
}

void GetAnyBundleVersionStr(CFStringRef bundleID, unsigned char* out) {
    if (CFBundleRef bundle = CFBundleGetBundleWithIdentifier(bundleID))
        VersionNumberToStr(CFBundleGetVersionNumber(bundle), out);
}

OSErr GetApplicationPackageFSSpecFromBundle(FSSpec* out) {
    const std::string executable = ExecutablePath();
    // An empty path is passed on unchanged so that SpecOfPath answers fnfErr.
    return SpecOfPath(executable.empty() ? executable : std::filesystem::path(executable).parent_path().string(), out);
}

OSErr GetExecutableParentFSSpecFromBundle(FSSpec* out) { return SpecOfPath(ExecutablePath(), out); }

OSErr GetExecutableParentFSSpec(OSType resType, FSSpec* out) {
    Handle resource = GetResource(resType, 0);
    if (resource == nullptr) return resNotFound;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    OSErr result = HGetVol(nullptr, &vRefNum, &dirID);
    if (result != noErr) return result;
    // Every file of ours lies on the one local volume, the home file's too.
    (void)HomeResFile(resource);
    return FSMakeFSSpec(kLocalVolumeRefNum, dirID, reinterpret_cast<ConstStr255Param>("\x00"), out);
}
