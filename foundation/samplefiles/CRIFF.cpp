#include "foundation/samplefiles/CRIFF.h"

#include "platform/carbon/Endian.h"

CRIFF::CRIFF(const FSSpec& spec, SampleFileFailures::Receiver failures) : CChunkFile(spec, failures) {}

OSType CRIFF::GetRiffID() const { return bigEndianSizes ? FourCC("RIFX") : FourCC("RIFF"); }

OSErr CRIFF::CheckFile() {
    OSErr err = EnsureOpen();
    if (err != noErr) return err;
    err = SetMark(0);
    if (err != noErr) {
        DoError("CRIFF::CheckFile - File Positioning Error"_p, err);
        return err;
    }
    UInt8 bytes[8];
    err = ReadBytes(bytes, 8);
    if (err == eofErr) {
        DoError("CRIFF::CheckFile - Unexpected EOF"_p, eofErr);
        return eofErr;
    }
    if (err != noErr) {
        DoError("CRIFF::CheckFile - Read Error"_p, err);
        return err;
    }
    const OSType id = endian::LoadBE32(bytes);
    if (id == FourCC("RIFF")) {
        bigEndianSizes = 0;
        bigEndianData = 0;
    } else if (id == FourCC("RIFX")) {
        bigEndianSizes = 1;
        bigEndianData = 1;
    } else {
        DoError("This is not the correct type of file."_p);
        return kChunkNotFound;
    }
    // Bytes after the RIFF chunk (a tag or padding other programs append) are
    // not part of it and are passed over; a chunk the file cuts short is not.
    UInt64 length = 0;
    err = GetEOF64(refNum, &length);
    if (err != noErr || UInt64(LoadSize(bytes + 4)) + 8 > length) {
        DoError("This file is incomplete."_p);
        return kChunkNotFound;
    }
    return noErr;
}
