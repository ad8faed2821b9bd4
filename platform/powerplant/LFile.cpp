/*
 * Wraps an FSSpec with forks that open on demand. The data fork's reference number is 0 while it
 * is closed and the resource fork's is -1. Each Open call returns the number already held instead
 * of opening the fork again. SetSpecifier closes both forks before it switches files, and the
 * destructor closes whatever is still open. Reading or writing the whole data fork needs
 * OpenDataFork first, or it throws fnOpnErr.
 */
#include "platform/powerplant/LFile.h"

#include <cstring>

#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

LFile::~LFile() {
    // Closing must not throw from a destructor; errors here have nowhere to go.
    if (mResourceForkRefNum != -1) CloseResFile(mResourceForkRefNum);
    if (mDataForkRefNum != 0) FSClose(mDataForkRefNum);
}

void LFile::SetSpecifier(const FSSpec& spec) {
    CloseResourceFork();
    CloseDataFork();
    mSpec = spec;
}

bool LFile::UsesSpecifier(const FSSpec& spec) const {
    // Compares volume, parent directory and the Pascal name byte for byte over its length byte
    // plus its characters, so a different length or case counts as a different file; a 5-character
    // name compares 6 bytes.
    return spec.vRefNum == mSpec.vRefNum && spec.parID == mSpec.parID &&
           std::memcmp(spec.name, mSpec.name, static_cast<std::size_t>(mSpec.name[0]) + 1) == 0;
}

void LFile::CreateNewFile(OSType creator, OSType fileType, ScriptCode script) {
    // FSpCreateResFile gives no result code, so the outcome is read from ResError afterwards.
    FSpCreateResFile(&mSpec, creator, fileType, script);
    ThrowIfOSErr_(ResError());
}

void LFile::CreateNewDataFile(OSType creator, OSType fileType, ScriptCode script) {
    ThrowIfOSErr_(FSpCreate(&mSpec, creator, fileType, script));
}

SInt16 LFile::OpenDataFork(SInt8 permission) {
    if (mDataForkRefNum != 0) return mDataForkRefNum;
    SInt16 refNum = 0;
    ThrowIfOSErr_(FSpOpenDF(&mSpec, permission, &refNum));
    mDataForkRefNum = refNum;
    return refNum;
}

void LFile::CloseDataFork() {
    if (mDataForkRefNum == 0) return;
    const OSErr err = FSClose(mDataForkRefNum);
    // The number is cleared before the error is thrown, so neither the destructor nor a later call
    // tries to close the fork again.
    mDataForkRefNum = 0;
    ThrowIfOSErr_(err);
}

SInt16 LFile::OpenResourceFork(SInt8 permission) {
    if (mResourceForkRefNum != -1) return mResourceForkRefNum;
    const SInt16 refNum = FSpOpenResFile(&mSpec, permission);
    // FSpOpenResFile signals failure only by returning -1; when ResError still says noErr,
    // resFNotFound is thrown so that a failure is never taken for success.
    if (refNum == -1) {
        const OSErr err = ResError();
        LException::Throw(err != noErr ? err : static_cast<OSErr>(resFNotFound));
    }
    mResourceForkRefNum = refNum;
    return refNum;
}

void LFile::CloseResourceFork() {
    if (mResourceForkRefNum == -1) return;
    CloseResFile(mResourceForkRefNum);
    mResourceForkRefNum = -1;
}

Handle LFile::ReadDataFork() {
    if (mDataForkRefNum == 0) LException::Throw(fnOpnErr);
    SInt32 size = 0;
    ThrowIfOSErr_(GetEOF(mDataForkRefNum, &size));
    Handle data = NewHandle(size);
    if (data == nullptr) LException::Throw(memFullErr);
    // Reads from the start, wherever earlier calls left the file mark.
    ThrowIfOSErr_(SetFPos(mDataForkRefNum, fsFromStart, 0));
    SInt32 count = size;
    const OSErr err = FSRead(mDataForkRefNum, &count, *data);
    if (err != noErr) {
        // The caller never receives the handle on failure, so it is freed here.
        DisposeHandle(data);
        LException::Throw(err);
    }
    return data;
}

SInt32 LFile::WriteDataFork(const void* data, SInt32 size) {
    if (mDataForkRefNum == 0) LException::Throw(fnOpnErr);
    // Truncating first means a shorter write leaves no old bytes behind; writing 10 bytes over a
    // 50-byte fork leaves a 10-byte fork.
    ThrowIfOSErr_(SetEOF(mDataForkRefNum, 0));
    ThrowIfOSErr_(SetFPos(mDataForkRefNum, fsFromStart, 0));
    SInt32 count = size;
    ThrowIfOSErr_(FSWrite(mDataForkRefNum, &count, data));
    // FSWrite updates count to the bytes it actually wrote.
    return count;
}
