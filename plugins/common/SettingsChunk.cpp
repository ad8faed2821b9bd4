#include "plugins/common/SettingsChunk.h"

#include <cstring>
#include <vector>

#include "foundation/windows/CError.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

const SettingsChunkTexts kAUSettingsTexts = {
    "The Dorvu AU settings were created with a later version of Dorvu AU"_p,
    "Error locating Dorvu instrument. Please reselect the Dorvu instrument in the Dorvu AU window."_p,
    "Error creating alias for saving Dorvu AU settings."_p,
    "Error saving Dorvu AU settings."_p,
    kAUMaxHeadroomStep,
};

const SettingsChunkTexts kVSTSettingsTexts = {
    "The Dorvu VST settings were created with a later version of Dorvu VST"_p,
    "Error locating Dorvu instrument. Please reselect the Dorvu instrument in the Dorvu VST window."_p,
    "Error creating alias for saving Dorvu VST settings."_p,
    "Error saving Dorvu VST settings."_p,
    kVSTMaxHeadroomStep,
};

namespace {

constexpr std::size_t kAliasSizeFieldEnd = 6;  // userType (4) and aliasSize (2)

// True when the file is there to be given a fresh alias.
bool FileIsThere(const FSSpec& spec) {
    FInfo info;
    return FSpGetFInfo(&spec, &info) == noErr;
}

// The record's file reference for the chunk: a fresh alias of a file that is
// there (which the record then keeps); the reference it was read or last
// written with while its file is missing or cannot be given an alias; else
// none (a zero name length).
std::vector<UInt8> FileReference(DorvuVSTProgram& program, const SettingsChunkTexts& texts) {
    const bool kept = !program.fileReference.empty();
    if (!program.HasFile()) return kept ? program.fileReference : std::vector<UInt8>{0};
    if (kept && !FileIsThere(program.fileSpec)) return program.fileReference;
    AliasHandle alias = nullptr;
    if (NewAlias(nullptr, &program.fileSpec, &alias) != noErr || alias == nullptr) {
        if (kept) return program.fileReference;
        // The other records are still worth saving: this one goes without its file.
        CError::DoError(texts.errorCreatingAlias);
        return {0};
    }
    const auto* bytes = reinterpret_cast<const UInt8*>(*alias);
    std::vector<UInt8> reference{program.fileSpec.name[0]};
    reference.insert(reference.end(), bytes, bytes + GetHandleSize(reinterpret_cast<Handle>(alias)));
    DisposeHandle(reinterpret_cast<Handle>(alias));
    program.fileReference = reference;
    return reference;
}

// Appends one record; false when memory ran out.
bool AppendRecord(Handle chunk, DorvuVSTProgram& program, const SettingsChunkTexts& texts) {
    const std::vector<UInt8> reference = FileReference(program, texts);
    bool ok = PtrAndHand(reference.data(), chunk, static_cast<SInt32>(reference.size())) == noErr;
    UInt8 fields[4 + kProgramNameSize + 1];
    endian::StoreBE16(fields, static_cast<UInt16>(program.headroomStep));
    endian::StoreBE16(fields + 2, static_cast<UInt16>(program.maxVoices));
    std::memcpy(fields + 4, program.programName, kProgramNameSize);
    fields[4 + kProgramNameSize] = program.streamFlag;
    return ok && PtrAndHand(fields, chunk, sizeof fields) == noErr;
}

// A cursor over the host's bytes that never reads past them.
class ChunkReader {
public:
    ChunkReader(const UInt8* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}
    std::size_t Position() const { return mPos; }
    std::size_t Remaining() const { return mSize - mPos; }
    const UInt8* Here() const { return mBytes + mPos; }
    bool Has(std::size_t n) const { return n <= Remaining(); }
    void Skip(std::size_t n) { mPos += n; }
    UInt8 Byte() { return mBytes[mPos++]; }
    UInt16 BE16() {
        UInt16 v = endian::LoadBE16(Here());
        mPos += 2;
        return v;
    }

private:
    const UInt8* mBytes;
    std::size_t mSize;
    std::size_t mPos = 0;
};

// Resolves a record's file reference (name length and alias) into the record:
// the file it names, searched for with the user when it has moved. A file
// that is not found (or an alias that is damaged) leaves the record without a
// file but with the reference, which the next chunk writes again as it was.
void ResolveRecordReference(const UInt8* reference, std::size_t size, DorvuVSTProgram& program,
                            const SettingsChunkTexts& texts, FindMovedFileProc findMovedFile) {
    const std::vector<UInt8> bytes(reference, reference + size);
    Handle copy = nullptr;
    if (PtrToHand(reference + 1, &copy, static_cast<SInt32>(size - 1)) != noErr || copy == nullptr) {
        CError::DoError(texts.errorLocating);
        return;
    }
    auto alias = reinterpret_cast<AliasHandle>(copy);
    FSSpec resolved;
    Boolean changed = false;
    FSSpec found;
    const OSErr result = ResolveAlias(nullptr, alias, &resolved, &changed);
    if (result == noErr) {
        found = resolved;
    } else if (result == fnfErr || result == nsvErr || result == dirNFErr) {
        if (findMovedFile) findMovedFile(alias, found);
    } else {
        CError::DoError(texts.errorLocating);
    }
    DisposeHandle(copy);
    program.SetFile(found);
    program.fileReference = bytes;
}

// Reads one record; false when reading must stop after it.
bool ReadRecord(ChunkReader& in, SInt8 version, DorvuVSTProgram& program, const SettingsChunkTexts& texts,
                FindMovedFileProc findMovedFile) {
    if (!in.Has(1)) return false;
    auto nameLength = static_cast<SInt8>(in.Byte());
    if (!in.Has(1)) return false;
    if (nameLength > 0) {
        // The alias's size comes from the host's bytes: it must fit what remains.
        if (!in.Has(kAliasSizeFieldEnd)) return false;
        UInt16 aliasSize = GetAliasSizeFromPtr(in.Here());
        if (aliasSize < kAliasSizeFieldEnd || !in.Has(aliasSize)) return false;
        ResolveRecordReference(in.Here() - 1, std::size_t(aliasSize) + 1, program, texts, findMovedFile);
        in.Skip(aliasSize);
    }
    if (!in.Has(2)) return false;
    program.headroomStep = ClampHeadroom(static_cast<SInt16>(in.BE16()), texts.maxHeadroomStep);
    if (!in.Has(2)) return false;
    program.maxVoices = ClampVoices(static_cast<SInt16>(in.BE16()));
    if (!in.Has(kProgramNameSize)) return false;
    char name[kProgramNameSize] = {};
    std::memcpy(name, in.Here(), kProgramNameSize - 1);
    program.SetName(name);
    in.Skip(kProgramNameSize);
    if (version == 2) {
        if (!in.Has(1)) return false;
        program.streamFlag = ClampStreamFlag(in.Byte());
    }
    return true;
}

}  // namespace

Handle WriteSettingsChunk(DorvuVSTProgram* programs, std::size_t count, const SettingsChunkTexts& texts) {
    Handle chunk = NewHandle(0);
    bool ok = chunk != nullptr && PtrAndHand(&kSettingsChunkVersion, chunk, 1) == noErr;
    for (std::size_t i = 0; ok && i < count; ++i) ok = AppendRecord(chunk, programs[i], texts);
    if (!ok) {
        DisposeHandle(chunk);
        CError::DoError(texts.errorSaving);
        return nullptr;
    }
    return chunk;
}

SInt32 ReadSettingsChunk(const void* data, SInt32 size, DorvuVSTProgram* programs, std::size_t count,
                         const SettingsChunkTexts& texts, FindMovedFileProc findMovedFile) {
    if (data == nullptr || size <= 0 || programs == nullptr) return 0;
    ChunkReader in(static_cast<const UInt8*>(data), static_cast<std::size_t>(size));
    auto version = static_cast<SInt8>(in.Byte());
    if (version != 1 && version != 2) {
        CError::DoError(texts.laterVersion);
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!ReadRecord(in, version, programs[i], texts, findMovedFile)) break;
    return static_cast<SInt32>(in.Position());
}
