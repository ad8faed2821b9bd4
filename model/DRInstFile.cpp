// Reading an instrument file: the rows of the data fork, then one resource per
// attribute and record, each checked against the bytes it holds.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/windows/CError.h"
#include "model/DRInst.h"
#include "model/FileAliasEntries.h"
#include "model/InstFileFormat.h"
#include "model/InstRecordsIO.h"
#include "model/ResourceBytes.h"
#include "model/SampleFileCheck.h"
#include "model/UnmatchedForks.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/LFile.h"

using namespace instfile;

// Opens the forks through OpenDocumentFile, reads the data fork's rows, and then reads the
// resources, which may override row settings. It returns false after any failure has been
// reported, leaving the caller to discard the instrument.
Boolean DRInst::OpenFile(FSSpec& spec, int permission) {
    Boolean hasResources = false;
    if (!OpenDocumentFile(spec, static_cast<SInt8>(permission), hasResources)) return false;
    {
        // A data fork that cannot be read is told in one message naming the
        // file; what the readers noticed on the way is shown only when the
        // read succeeds.
        StHeldErrors held;
        if (!ReadDocFile(spec)) {
            // Dropping the held messages leaves just the single message below for the failed read.
            held.Drop();
            CError::DoError("Error reading Dorvu file:"_p, spec.name);
            return false;
        }
    }
    if (hasResources) {
        // stopWhenNotFound is true here, so a cancelled sample search makes the whole open fail.
        if (!ReadResources(mFile->GetResourceForkRefNum(), true)) return false;
    }
    if (mView != nullptr) mView->SetTitle(spec.name);
    // A read-only instrument does not become specified, so saving it asks for a file.
    if (!mReadOnly) mIsSpecified = true;
    return true;
}

Boolean DRInst::ReadResources(SInt16 ref, Boolean stopWhenNotFound) {
    // This runs first because ReadFileAlias consults its result. ForgetSettingsOfOtherRows runs
    // last so it can overwrite whatever the per-row readers set.
    FindRowsSavedForTheirFiles(ref);
    // ReadFileAlias runs before the row-byte readers because they choose each row's default by
    // whether its file name is empty, and a damaged location clears the name.
    if (!ReadFileAlias(ref) && stopWhenNotFound) return false;
    ReadEnvelope(ref);
    ReadTrack(ref);
    ReadPitch(ref);
    ReadPan(ref);
    ReadLevel(ref);
    ReadMinVel(ref);
    ReadMaxVel(ref);
    ReadGroup(ref);
    ReadTuning(ref);
    ReadFilter(ref);
    ReadLFO(ref);
    ReadAmpMods(ref);
    ReadLoopOn(ref);
    ReadLoopOffset(ref);
    ForgetSettingsOfOtherRows();
    return true;
}

void DRInst::FindRowsSavedForTheirFiles(SInt16 refNum) {
    mRowsSavedForTheirFiles.clear();
    // The list stays empty when the two forks match, and then every row keeps what the resources
    // give it.
    if (!mForksUnmatched) return;
    std::vector<UInt8> aliases;
    GetResourceBytes(refNum, kAliasType, 128, kMaxAliasResourceBytes, aliases);
    std::vector<std::string> names;
    for (int row = 0; row < GetNumRows(); ++row) {
        const ConstStr255Param name = mRows[row].file.name;
        // Turns each row's Pascal name into a std::string using its length byte; the names come
        // from the data fork just read.
        names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    mRowsSavedForTheirFiles = RowsSavedForTheirFiles(aliases, names);
}

void DRInst::ForgetSettingsOfOtherRows() {
    if (!mForksUnmatched) return;
    for (int row = 0; row < GetNumRows(); ++row) {
        // The flags are indexed by row up to GetNumRows, the same rows whose names built the list.
        if (mRowsSavedForTheirFiles[std::size_t(row)]) continue;
        // The data fork's fields stay; the rest as a reader sets it before reading.
        RowFields& f = mRows[row];
        const bool hasFile = f.file.name[0] != 0;
        // A named row gets the usual defaults, and a row without a file gets -1.
        auto byFile = [hasFile](SInt8 value) { return hasFile ? value : SInt8(-1); };
        // Fields not copied below, such as group, loop switch and loop offsets, fall back to the
        // RowFields defaults: 0, 1 and 0.
        RowFields defaults;
        defaults.file = f.file;
        defaults.resNum = f.resNum;
        defaults.loKey = f.loKey;
        defaults.hiKey = f.hiKey;
        defaults.pitch = byFile(60);
        defaults.pan = byFile(64);
        defaults.level = byFile(127);
        defaults.minVel = byFile(1);
        defaults.maxVel = byFile(127);
        f = defaults;
        mEnvelope->envelopes.rows[row] = TimeEnvelope{};
        mTuning->sampleTuning[row] = 0;
    }
    FSSpec spec;
    mFile->GetSpecifier(spec);
    ReportUnmatchedForks(spec.name, mRowsSavedForTheirFiles);
    // Clearing the flags lets later alias reads use every row's saved location again.
    mRowsSavedForTheirFiles.clear();
    Changed();  // the next save writes both forks as one again
}

Boolean DRInst::ReadNumSamples() {
    const SInt16 dataRef = mFile->GetDataForkRefNum();
    UInt8 countByte = 0;
    SInt32 count = 1;
    // The data fork's first byte is the row count; a read returning anything but exactly one byte
    // fails.
    if (FSRead(dataRef, &count, &countByte) != noErr || count != 1) {
        CError::DoError("Error reading number of samples"_p);
        return false;
    }
    UInt32 rows = countByte;
    std::vector<UInt8> bytes;
    if (GetResourceBytes(mFile->GetResourceForkRefNum(), kSampType, 128, 4, bytes) &&
        bytes.size() == 4) {
        // A data fork that another program replaced keeps its own count
        // unless the sidecar's count agrees with it.
        const UInt32 full = endian::LoadBE32(bytes.data());
        // Example: sidecar count 300 and count byte 44 agree, because 300 % 256 is 44, so 300 rows
        // are used; against a byte of 10 the data fork's 10 rows stand.
        if (!mForksUnmatched || full % 256 == countByte) rows = full;
    }
    if (rows > static_cast<UInt32>(kMaxRows)) {
        CError::DoError("Too many samples in this file - reducing to maximum allowed"_p);
        // Larger counts are cut to kMaxRows, so rows beyond it in the file are not read.
        rows = kMaxRows;
    }
    SetNumRows(static_cast<int>(rows));
    return true;
}

Boolean DRInst::ReadDocFile(FSSpec& docSpec) {
    const SInt16 dataRef = mFile->GetDataForkRefNum();
    // ReadNumSamples reads from the current position, so the fork is rewound to the count byte
    // first.
    if (SetFPos(dataRef, fsFromStart, 0) != noErr) {
        CError::DoError("Error moving to start of file for read"_p);
        return false;
    }
    if (!ReadNumSamples()) return false;

    // The rows follow the count byte; no more than kMaxDataForkBytes are ever
    // needed, and bytes after the last row are ignored.
    SInt32 eof = 0;
    GetEOF(dataRef, &eof);
    // Everything after the count byte holds the rows; an eof of 0 or 1 gives no row bytes, and the
    // first reader.Next then fails.
    const std::size_t rowBytes = eof > 1 ? static_cast<std::size_t>(eof - 1) : 0;
    std::vector<UInt8> bytes(std::min(rowBytes, kMaxDataForkBytes));
    SInt32 count = static_cast<SInt32>(bytes.size());
    // The reader is given the count FSRead reports having read.
    if (count > 0 && FSRead(dataRef, &count, bytes.data()) != noErr) {
        CError::DoError("Error reading file"_p);
        return false;
    }
    DataForkReader reader(bytes.data(), static_cast<std::size_t>(count));
    for (int row = 0; row < GetNumRows(); ++row) {
        DataForkRow fields;
        if (!reader.Next(fields)) {
            CError::DoError("Error reading file"_p);
            return false;
        }
        RowFields& f = mRows[row];
        // Each sample is first taken to be in the document's folder; a saved location read from
        // the resources may replace that.
        f.file.vRefNum = docSpec.vRefNum;
        f.file.parID = docSpec.parID;
        if (fields.name[0] > kMaxNameLength) {
            // A name the file system cannot hold: the row has no file.
            CError::DoError("A sample file name is too long and has been left out:"_p, fields.name);
            fields.name[0] = 0;
        }
        // Copies the length byte and the characters; a name cut to length 0 leaves the row without
        // a file.
        std::memcpy(f.file.name, fields.name, static_cast<std::size_t>(fields.name[0]) + 1);
        f.fileReference.clear();  // the resources may give one
        f.resNum = static_cast<SInt16>(fields.resNum);
        f.loKey = static_cast<SInt16>(fields.loKey);
        f.hiKey = static_cast<SInt16>(fields.hiKey);
    }
    return true;
}

Boolean DRInst::ReadFileAlias(SInt16 refNum) {
    std::vector<UInt8> bytes;
    // With no location resource there is nothing to resolve, which is not a failure.
    if (!GetResourceBytes(refNum, kAliasType, 128, kMaxAliasResourceBytes, bytes)) return true;
    FSSpec docSpec;
    mFile->GetSpecifier(docSpec);

    AliasWalker walker(bytes.data(), bytes.size());
    AliasResolver resolver(&docSpec);
    // The resource holds one entry per row in row order, so the walk stops at its end or at
    // kMaxRows.
    for (int row = 0; row < kMaxRows; ++row) {
        AliasEntry entry;
        const AliasWalker::Result result = walker.Next(entry);
        if (result == AliasWalker::kEnd) break;
        if (result == AliasWalker::kBad) {
            // The rest of the resource cannot be trusted: this row has no file.
            CError::DoError("The location of a sample in this instrument is damaged:"_p,
                            mRows[row].file.name);
            mRows[row].file.name[0] = 0;
            // Rows after a damaged entry keep the names read from the data fork.
            break;
        }
        if (entry.alias == nullptr) continue;  // no alias: the data fork's name stands
        // Saved for another file than the data fork now names: the data fork's name stands.
        if (!mRowsSavedForTheirFiles.empty() && !mRowsSavedForTheirFiles[std::size_t(row)]) continue;

        // When TakeResolvedAlias resolves the entry, the row's file and reference are already set.
        if (TakeResolvedAlias(resolver, entry, mRows[row].file, mRows[row].fileReference)) continue;
        AliasHandle alias = nullptr;
        if (PtrToHand(entry.alias, reinterpret_cast<Handle*>(&alias),
                      static_cast<SInt32>(entry.aliasSize)) != noErr) {
            // Without a handle the row keeps its data fork name.
            continue;
        }
        FSSpec found;
        Boolean cancelled = false;
        FindSample(alias, found, &docSpec, cancelled);
        DisposeHandle(reinterpret_cast<Handle>(alias));
        // A cancelled search, or a sample not found, stops the whole read; OpenFile then fails,
        // while a revert carries on.
        if (cancelled || found.name[0] == 0) return false;
        mRows[row].file = found;
        // Marks the document changed so the next save writes the new location.
        Changed();  // the next save stores the new location
    }
    return true;
}

void DRInst::FindSample(AliasHandle alias, FSSpec& found, FSSpec* docSpec, Boolean& cancelled) {
    cancelled = false;
    Str63 name{};
    // Only the name stored in the alias is used; the search is then made by that name. A missing
    // or overlong name gives an empty result without cancelled being set.
    if (alias != nullptr && GetAliasInfo(alias, asiAliasName, name) == noErr && name[0] >= 1 &&
        name[0] <= kMaxNameLength) {
        FindSampleByName(name, found, docSpec, cancelled);
    } else {
        found.name[0] = 0;
    }
}

void DRInst::FindSampleByName(ConstStr255Param name, FSSpec& found, FSSpec* docSpec,
                              Boolean& cancelled) {
    cancelled = false;
    // Searches in order: the folder the last sample was found in, then the document's folder, then
    // asks the user.
    if (FindInLastFolder(name, found)) return;
    if (docSpec != nullptr && name[0] >= 1 && name[0] <= kMaxNameLength) {
        FSSpec candidate;
        FInfo info;
        if (FSMakeFSSpec(docSpec->vRefNum, docSpec->parID, name, &candidate) == noErr &&
            FSpGetFInfo(&candidate, &info) == noErr) {
            found = candidate;
            // Remembers the find, so the next sample is looked for in the same place first.
            fLastFile = candidate;
            return;
        }
    }
    if (!AskUserForFile(name, found, SampleFileTypes(), kSampleFilesKind)) {
        found.name[0] = 0;
        // cancelled is set only when the user dismisses the file dialog.
        cancelled = true;
    }
}

// --- Row attributes: one byte per row ---

void DRInst::ReadRowBytes(SInt16 refNum, OSType type, SInt8 RowFields::*field, SInt8 namedDefault) {
    for (int r = 0; r < kMaxRows; ++r) {
        // Every allocated row is reset first, so rows the resource does not cover get their
        // default. A named row gets namedDefault and a row without a file gets -1.
        mRows[r].*field = mRows[r].file.name[0] != 0 ? namedDefault : SInt8(-1);
    }
    std::vector<UInt8> bytes;
    GetResourceBytes(refNum, type, 128, kMaxRows, bytes);
    // Overlays as many rows as the resource holds; with 3 bytes, only rows 0 to 2 come from the
    // file. Each byte is read as signed, so 200 becomes -56.
    for (std::size_t r = 0; r < bytes.size(); ++r) mRows[r].*field = static_cast<SInt8>(bytes[r]);
}

void DRInst::ReadPitch(SInt16 refNum) {
    ReadRowBytes(refNum, kPitchType, &RowFields::pitch, 60);
    // -1 is kept as the no-file value; any other negative value, such as -56, becomes 60.
    for (int r = 0; r < kMaxRows; ++r) if (mRows[r].pitch < -1) mRows[r].pitch = 60;
}

void DRInst::ReadPan(SInt16 refNum) {
    ReadRowBytes(refNum, kPanType, &RowFields::pan, 64);
    for (int r = 0; r < kMaxRows; ++r) if (mRows[r].pan < -1) mRows[r].pan = 64;
}

void DRInst::ReadLevel(SInt16 refNum) {
    ReadRowBytes(refNum, kLevelType, &RowFields::level, 127);
    for (int r = 0; r < kMaxRows; ++r) if (mRows[r].level < -1) mRows[r].level = 127;
}

void DRInst::ReadMinVel(SInt16 refNum) {
    ReadRowBytes(refNum, kMinVelType, &RowFields::minVel, 1);
    for (int r = 0; r < kMaxRows; ++r) {
        // 0 or a negative other than -1 becomes 1, so a named row's velocity range always starts
        // at 1 or above.
        if (mRows[r].minVel <= 0 && mRows[r].minVel != -1) mRows[r].minVel = 1;
    }
}

void DRInst::ReadMaxVel(SInt16 refNum) {
    ReadRowBytes(refNum, kMaxVelType, &RowFields::maxVel, 127);
    for (int r = 0; r < kMaxRows; ++r) {
        if (mRows[r].maxVel <= 0 && mRows[r].maxVel != -1) mRows[r].maxVel = 127;
    }
}

void DRInst::ReadGroup(SInt16 refNum) {
    std::vector<UInt8> bytes;
    GetResourceBytes(refNum, kGroupType, 128, kMaxRows, bytes);
    // There is no reset first, so rows the resource does not cover keep their current group.
    for (std::size_t r = 0; r < bytes.size(); ++r) mRows[r].group = static_cast<SInt8>(bytes[r]);
    // A byte of 255 reads as -1 and becomes group 0.
    for (int r = 0; r < kMaxRows; ++r) if (mRows[r].group < 0) mRows[r].group = 0;
}

void DRInst::ReadLoopOn(SInt16 refNum) {
    std::vector<UInt8> bytes;
    GetResourceBytes(refNum, kLoopType, 128, kMaxRows, bytes);
    // Each byte is taken as it is; rows beyond the resource keep their current switch.
    for (std::size_t r = 0; r < bytes.size(); ++r) mRows[r].loopOn = bytes[r];
}

void DRInst::ReadLoopOffset(SInt16 refNum) {
    std::vector<UInt8> bytes;
    GetResourceBytes(refNum, kLoopOffsetType, 128, 8 * static_cast<std::size_t>(kMaxRows), bytes);
    // Each row takes 8 big-endian bytes, start then end. With 12 bytes, row 0 gets both offsets
    // and row 1 only its start.
    for (std::size_t r = 0; 8 * r < bytes.size(); ++r) {
        if (8 * r + 4 <= bytes.size()) mRows[r].loopStart = static_cast<SInt32>(endian::LoadBE32(&bytes[8 * r]));
        if (8 * r + 8 <= bytes.size()) mRows[r].loopEnd = static_cast<SInt32>(endian::LoadBE32(&bytes[8 * r + 4]));
    }
}

void DRInst::ReadTrack(SInt16 refNum) {
    std::vector<UInt8> bytes;
    // Without the resource, the track keeps its current value.
    if (GetResourceBytes(refNum, kTrackType, 128, 1, bytes) && !bytes.empty()) mTrack = bytes[0];
}

// --- Records ---

void DRInst::ReadEnvelope(SInt16 refNum) {
    std::vector<UInt8> bytes;
    EnvelopePacket& env = mEnvelope->envelopes;
    // The current record is preferred; the old single envelope is read only when the new one is
    // absent.
    if (GetResourceBytes(refNum, kEnvelopeType, kEnvelopeID, recio::kEnvelopePacketSize, bytes)) {
        recio::Decode(bytes.data(), bytes.size(), env);
    } else if (GetResourceBytes(refNum, kEnvelopeType, kOldEnvelopeID, recio::kOldEnvelopeSize, bytes)) {
        env.global.on = 1;
        recio::DecodeOldEnvelope(bytes.data(), bytes.size(), env.global);
        // The old format has one envelope, so it becomes every row's envelope and the record is
        // marked one-for-all.
        for (auto& row : env.rows) row = env.global;
        env.oneForAll = 1;
    }
    // Runs even when neither resource exists, and reports any fix to the user.
    CheckEnv(&env, true);
    mEnvelope->newCurves = 0;  // a file without the switch was made for the old curves
    if (GetResourceBytes(refNum, kEnvelopeType, kCurvesID, 1, bytes) && !bytes.empty()) {
        mEnvelope->newCurves = bytes[0];
    }
}

void DRInst::ReadTuning(SInt16 refNum) {
    std::vector<UInt8> bytes;
    if (GetResourceBytes(refNum, kTuningType, kTuningID, recio::kTuningSize, bytes)) {
        recio::Decode(bytes.data(), bytes.size(), *mTuning);
    } else if (GetResourceBytes(refNum, kTuningType, kOldBendID, 1, bytes) && !bytes.empty()) {
        mTuning->bendRange = bytes[0];
    }
}

void DRInst::ReadFilter(SInt16 refNum) {
    std::vector<UInt8> bytes;
    if (GetResourceBytes(refNum, kFilterType, 128, recio::kFilterSize, bytes)) {
        recio::Decode(bytes.data(), bytes.size(), *mFilter);
    }
    // The check runs even without a resource, fixing whatever values the filter holds.
    CheckFilter(mFilter.get());
}

void DRInst::ReadLFO(SInt16 refNum) {
    std::vector<UInt8> bytes;
    if (GetResourceBytes(refNum, kLFOType, 128, recio::kLFOSize, bytes)) {
        recio::Decode(bytes.data(), bytes.size(), *mLFO);
    }
    // As with the filter, the LFO is checked whether or not a resource was read.
    CheckLFO(mLFO.get());
}

void DRInst::ReadAmpMods(SInt16 refNum) {
    std::vector<UInt8> bytes;
    // Only a value of exactly 4 bytes is taken; any other size leaves the mod unchanged.
    if (GetResourceBytes(refNum, kVelocityModType, 128, 4, bytes) && bytes.size() == 4) {
        mEnvelope->velocityAmpMod = static_cast<SInt32>(endian::LoadBE32(bytes.data()));
    }
    if (GetResourceBytes(refNum, kBalanceModType, 128, 4, bytes) && bytes.size() == 4) {
        mEnvelope->balanceAmpMod = static_cast<SInt32>(endian::LoadBE32(bytes.data()));
    }
    // Shows a message for each mod it fixes.
    CheckAmpMods();
}

void DRInst::DoRevert() {
    FSSpec spec;
    mFile->GetSpecifier(spec);
    Boolean hasResources = false;
    // If the file cannot be reopened, the document is left as it was.
    if (!ReopenForRevert(spec, hasResources)) return;
    ReadDocFile(spec);  // failures have been reported; the revert goes on
    if (hasResources) {
        // stopWhenNotFound is false, so a cancelled sample search does not stop the rest of the
        // resources being read.
        ReadResources(mFile->GetResourceForkRefNum(), false);
    }
    // Forks from different saves leave the document marked modified, so the next save writes them
    // as one.
    SetModified(mForksUnmatched);  // as an open marks forks of different saves
    if (mView != nullptr) mView->UpdateAllRows();
#if DORVU_APP
    // Each editor window is asked to show the values that were read back.
    for (SInt32 refresh : {cmd_RefreshEnvelopeEditor, cmd_RefreshFilterEditor, cmd_RefreshLFOEditor,
                           cmd_RefreshTuningEditor}) {
        DRDoc::ObeyCommand(refresh, nullptr);
    }
#endif
}
