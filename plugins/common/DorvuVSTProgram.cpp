/*
 * Implements the settings record: its defaults, its file and the reference to that file, its name,
 * the clamps on values that reach the engine, and the 99-byte native form the view receives. The
 * reference's bytes (a name length, then an alias record) become a temporary alias handle only
 * while a name is read or the file is looked for, and that handle is disposed of before returning.
 * SetFile and ForgetFile keep fileSpec and fileReference together, so a reference never outlives a
 * change to another file.
 */
#include "plugins/common/DorvuVSTProgram.h"

#include <algorithm>
#include <cstring>

#include "platform/carbon/Aliases.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

DorvuVSTProgram::DorvuVSTProgram() : headroomStep(0), maxVoices(kDefaultVoices), fileSpec(), programName(), streamFlag(0) {
    SetName("Init");
}

namespace {

// The reference's alias record (after its name-length byte) in a new handle, or null.
AliasHandle ReferenceAlias(const std::vector<UInt8>& reference) {
    // Needs at least the length byte and one alias byte. The new handle holds every byte after the
    // length byte, and the caller disposes of it.
    Handle alias = nullptr;
    if (reference.size() < 2 ||
        PtrToHand(reference.data() + 1, &alias, static_cast<SInt32>(reference.size() - 1)) != noErr)
        return nullptr;
    return reinterpret_cast<AliasHandle>(alias);
}

}  // namespace

void DorvuVSTProgram::ReferencedName(Str63 name) const {
    name[0] = 0;
    AliasHandle alias = ReferenceAlias(fileReference);
    if (alias == nullptr) return;
    // A failed lookup leaves the name empty rather than partly written.
    if (GetAliasInfo(alias, asiAliasName, name) != noErr) name[0] = 0;
    DisposeHandle(reinterpret_cast<Handle>(alias));
}

bool DorvuVSTProgram::FindMissingFile() {
    if (!HasMissingFile()) return false;
    AliasHandle alias = ReferenceAlias(fileReference);
    if (alias == nullptr) return false;
    FSSpec found;
    Boolean changed = false;
    const bool back = ResolveAlias(nullptr, alias, &found, &changed) == noErr;
    DisposeHandle(reinterpret_cast<Handle>(alias));
    if (back) fileSpec = found;  // the reference stays: it names this file
    return back;
}

void DorvuVSTProgram::SetFile(const FSSpec& spec) {
    const bool same = spec.vRefNum == fileSpec.vRefNum && spec.parID == fileSpec.parID &&
                      std::memcmp(spec.name, fileSpec.name, std::size_t(fileSpec.name[0]) + 1) == 0;
    if (!same) fileReference.clear();
    fileSpec = spec;
}

void DorvuVSTProgram::ForgetFile() {
    fileSpec = FSSpec{};
    fileReference.clear();
}

void DorvuVSTProgram::SetName(const char* text) {
    std::memset(programName, 0, sizeof programName);
    // strnlen caps the copy at 23 bytes, so the last byte stays zero even for a longer text.
    if (text) std::memcpy(programName, text, strnlen(text, kProgramNameSize - 1));
}

// For example, 0 becomes kMinVoices (1), and anything above kVoices becomes kVoices.
SInt16 ClampVoices(long voices) { return static_cast<SInt16>(std::clamp<long>(voices, kMinVoices, kMaxVoices)); }

SInt16 ClampHeadroom(long step, SInt16 maxStep) { return static_cast<SInt16>(std::clamp<long>(step, 0, maxStep)); }

// Any nonzero byte reads as 1.
UInt8 ClampStreamFlag(long flag) { return flag != 0 ? 1 : 0; }

namespace {

// Offsets of the fields in the 99-byte form.
constexpr std::size_t kHeadroomAt = 0, kVoicesAt = 2, kVRefNumAt = 4, kParIDAt = 6, kNameAt = 10, kProgramNameAt = 74,
                      kStreamAt = 98;

}  // namespace

// out must hold kProgramBytes. The fields sit at fixed offsets in native order: step and voices at
// 0 and 2, vRefNum at 4, parID at 6 to 9, the 64-byte name at 10 to 73, the 24-byte program name
// at 74 to 97 and the flag at 98.
void ProgramToBytes(const DorvuVSTProgram& program, UInt8* out) {
    endian::PutNative(out, kHeadroomAt, program.headroomStep);
    endian::PutNative(out, kVoicesAt, program.maxVoices);
    endian::PutNative(out, kVRefNumAt, program.fileSpec.vRefNum);
    endian::PutNative(out, kParIDAt, program.fileSpec.parID);
    std::memcpy(out + kNameAt, program.fileSpec.name, sizeof program.fileSpec.name);
    std::memcpy(out + kProgramNameAt, program.programName, kProgramNameSize);
    out[kStreamAt] = program.streamFlag;
}

void ProgramFromBytes(const UInt8* in, SInt16 maxStep, DorvuVSTProgram& program) {
    program.headroomStep = ClampHeadroom(endian::GetNative<SInt16>(in, kHeadroomAt), maxStep);
    program.maxVoices = ClampVoices(endian::GetNative<SInt16>(in, kVoicesAt));
    FSSpec spec;
    spec.vRefNum = endian::GetNative<SInt16>(in, kVRefNumAt);
    spec.parID = endian::GetNative<SInt32>(in, kParIDAt);
    // Caps the length byte at 63, so a damaged byte cannot copy past the name's 64 bytes.
    UInt8 nameLength = std::min<UInt8>(in[kNameAt], sizeof spec.name - 1);
    spec.name[0] = nameLength;
    std::memcpy(spec.name + 1, in + kNameAt + 1, nameLength);
    // Goes through SetFile, so a different file than before drops the old reference.
    program.SetFile(spec);
    char name[kProgramNameSize] = {};
    // Copies 23 bytes into a zeroed buffer, so the name ends with a zero even when the input's
    // 24th byte is not zero.
    std::memcpy(name, in + kProgramNameAt, kProgramNameSize - 1);
    program.SetName(name);
    program.streamFlag = ClampStreamFlag(in[kStreamAt]);
}
