// Writing an instrument file: the rows into the data fork, every attribute and
// record as its own named resource, and an alias of each row's sample. The
// whole file is written beside the old one and replaces it only when every
// part was written.
#include <cstring>
#include <vector>

#include "foundation/windows/CError.h"
#include "foundation/windows/WriteFailures.h"
#include "model/DRInst.h"
#include "model/FileAliasEntries.h"
#include "model/InstFileFormat.h"
#include "model/InstRecordsIO.h"
#include "model/ResourceBytes.h"
#include "platform/carbon/Endian.h"
#include "platform/powerplant/LFile.h"

using namespace instfile;

namespace {

// Writes one resource; a failure is reported with its code.
bool Put(SInt16 refNum, ResType type, ResID id, ConstStr255Param name, const std::vector<UInt8>& bytes,
         ConstStr255Param failure) {
    // The vector's data and size are handed on as they are, so an empty vector writes a resource
    // of zero bytes.
    return PutResourceBytesOrReport(refNum, type, id, name, bytes.data(), bytes.size(), failure);
}

}  // namespace

Boolean DRInst::WriteDocFile(SInt16 dataRef, SInt16 resRef) {
    // The data fork is rewritten from its start; anything already written by this save would be
    // overwritten.
    if (SetFPos(dataRef, fsFromStart, 0) != noErr) {
        CError::DoError("Error moving to start of file for write"_p);
        return false;
    }
    const int rows = GetNumRows();
    // Only the low byte of the count goes into the data fork: 300 rows writes 44 here, while the
    // "Num Samples" resource below keeps the full count as a big-endian 32-bit number.
    UInt8 countByte = static_cast<UInt8>(rows % 256);
    SInt32 count = 1;
    // FSWrite takes the byte count by reference, so count is reset before each call.
    if (const OSErr err = FSWrite(dataRef, &count, &countByte); err != noErr) {
        ReportWriteFailure("Error writing number of samples"_p, err);
        return false;
    }
    std::vector<UInt8> samp(4);
    endian::StoreBE32(samp.data(), static_cast<UInt32>(rows));
    if (!Put(resRef, kSampType, 128, "Num Samples"_p, samp,
             "Error writing no. of samples to instrument. Error = "_p)) {
        return false;
    }
    std::vector<UInt8> fields;
    // Only each row's file name, kind and key range go into the data fork; every other row field
    // is stored in the resources written by WriteResources.
    for (int r = 0; r < rows; ++r) {
        AppendText(fields, mRows[r].file.name);
        AppendNumber(fields, mRows[r].resNum);
        AppendNumber(fields, mRows[r].loKey);
        AppendNumber(fields, mRows[r].hiKey);
    }
    count = static_cast<SInt32>(fields.size());
    // With zero rows, the field write is skipped and counts as success.
    if (const OSErr err = count > 0 ? FSWrite(dataRef, &count, fields.data()) : OSErr(noErr); err != noErr) {
        ReportWriteFailure("Error writing file"_p, err);
        return false;
    }
    return true;
}

Boolean DRInst::WriteRowBytes(SInt16 resRef, ResType type, ConstStr255Param name,
                              SInt8 RowFields::*field, ConstStr255Param failure) {
    // One byte per row, with the field chosen by the member pointer; the cast keeps the bit
    // pattern, so -1 is stored as 255.
    std::vector<UInt8> bytes(static_cast<std::size_t>(GetNumRows()));
    for (std::size_t r = 0; r < bytes.size(); ++r) bytes[r] = static_cast<UInt8>(mRows[r].*field);
    return Put(resRef, type, 128, name, bytes, failure);
}

Boolean DRInst::WriteResources(SInt16 resRef) {
    const std::size_t rows = static_cast<std::size_t>(GetNumRows());
    // Each later write is attempted even after a failure, so every failure is reported, and ok
    // ends false if any one of them failed.
    bool ok = Put(resRef, kTrackType, 128, "Track"_p, {mTrack}, "Error writing track to instrument. Error = "_p);
    ok &= WriteRowBytes(resRef, kPitchType, "Pitch"_p, &RowFields::pitch,
                        "Error writing pitch data to instrument. Error = "_p);
    ok &= WriteRowBytes(resRef, kPanType, "Pan"_p, &RowFields::pan,
                        "Error writing pan data to instrument. Error = "_p);
    ok &= WriteRowBytes(resRef, kLevelType, "Level"_p, &RowFields::level,
                        "Error writing level data to instrument. Error = "_p);
    ok &= WriteRowBytes(resRef, kMinVelType, "MinVel"_p, &RowFields::minVel,
                        "Error writing velocity data to instrument. Error = "_p);
    ok &= WriteRowBytes(resRef, kMaxVelType, "MaxVel"_p, &RowFields::maxVel,
                        "Error writing velocity data to instrument. Error = "_p);
    ok &= WriteRowBytes(resRef, kGroupType, "Group"_p, &RowFields::group,
                        "Error writing group data to instrument. Error = "_p);

    // Eight bytes per row: the loop start offset, then the loop end offset, each big-endian; a
    // negative offset is stored in two's complement, so -1 becomes FFFFFFFF.
    std::vector<UInt8> loops(rows), offsets(8 * rows);
    for (std::size_t r = 0; r < rows; ++r) {
        loops[r] = mRows[r].loopOn;
        endian::StoreBE32(&offsets[8 * r], static_cast<UInt32>(mRows[r].loopStart));
        endian::StoreBE32(&offsets[8 * r + 4], static_cast<UInt32>(mRows[r].loopEnd));
    }
    ok &= Put(resRef, kLoopType, 128, "Loop"_p, loops, "Error writing loop data to instrument. Error = "_p);
    ok &= Put(resRef, kLoopOffsetType, 128, "Loop Offset"_p, offsets,
              "Error writing loop data to instrument. Error = "_p);

    std::vector<UInt8> tuning(recio::kTuningSize);
    recio::Encode(*mTuning, tuning.data());
    ok &= Put(resRef, kTuningType, kTuningID, "Tuning"_p, tuning,
              "Error writing tuning data to instrument. Error = "_p);

    std::vector<UInt8> envelope(recio::kEnvelopePacketSize);
    recio::Encode(mEnvelope->envelopes, envelope.data());
    // The curves flag shares the envelope's resource type under a separate ID, and it is written
    // only when the envelope itself was written.
    if (Put(resRef, kEnvelopeType, kEnvelopeID, "Envelope"_p, envelope,
            "Error writing envelope to instrument. Error = "_p)) {
        ok &= Put(resRef, kEnvelopeType, kCurvesID, "Envelope"_p, {mEnvelope->newCurves},
                  "Error writing envelope to instrument. Error = "_p);
    } else {
        ok = false;
    }

    std::vector<UInt8> filter(recio::kFilterSize), lfo(recio::kLFOSize);
    recio::Encode(*mFilter, filter.data());
    recio::Encode(*mLFO, lfo.data());
    ok &= Put(resRef, kFilterType, 128, "Filter"_p, filter, "Error writing filter to instrument. Error = "_p);
    ok &= Put(resRef, kLFOType, 128, "LFO"_p, lfo, "Error writing LFO to instrument. Error = "_p);

    std::vector<UInt8> mod(4);
    endian::StoreBE32(mod.data(), static_cast<UInt32>(mEnvelope->velocityAmpMod));
    // The buffer is reused, so the balance value is stored only after the velocity value was
    // written, and a failed velocity write skips balance.
    if (Put(resRef, kVelocityModType, 128, "Velocity Mod"_p, mod,
            "Error writing Amplitude Mods to instrument. Error = "_p)) {
        endian::StoreBE32(mod.data(), static_cast<UInt32>(mEnvelope->balanceAmpMod));
        ok &= Put(resRef, kBalanceModType, 128, "Balance Mod"_p, mod,
                  "Error writing Amplitude Mods to instrument. Error = "_p);
    } else {
        ok = false;
    }
    // The aliases are written last, after every other record.
    ok &= WriteFileAlias(resRef);
    return ok;
}

Boolean DRInst::WriteFileAlias(SInt16 resRef) {
    FSSpec docSpec;
    // Each row's alias entry is made with the document's own location alongside the sample's.
    mFile->GetSpecifier(docSpec);
    std::vector<UInt8> entries;
    for (int r = 0; r < GetNumRows(); ++r) {
        const RowFields& row = mRows[r];
        // A row whose alias entry fails is reported with its file name, and the loop moves on to
        // the next row; this does not make the result false.
        if (!AppendAliasEntry(entries, docSpec, row.file, row.fileReference))
            CError::DoError("Error creating alias for saving Dorvu instrument settings."_p, row.file.name);
    }
    // The alias resource is written from whatever entries were appended, even when some rows
    // failed.
    return Put(resRef, kAliasType, 128, "File Alias"_p, entries,
               "Error writing file location data to instrument. Error = "_p);
}

void DRInst::DoSave() {
    // The writer writes the data fork first and the resources only once it succeeds; a false
    // result from either half leaves the old file in place.
    const Boolean saved = ReplaceFileAtomically([this](SInt16 dataRef, SInt16 resRef) -> Boolean {
        if (!WriteDocFile(dataRef, resRef)) return false;
        return WriteResources(resRef);
    });
    // The document is marked unmodified only when the replacement succeeded.
    if (saved) SetModified(false);
}
