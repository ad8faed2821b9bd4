/*
 * Routes LStream's marker and length through the data fork. mLength is loaded from the fork's EOF
 * and mMarker is reset to 0 when the fork is opened. Every read and write seeks to mMarker first,
 * so the file mark left by other calls does not matter.
 */
#include "platform/powerplant/LFileStream.h"

#include "platform/carbon/LException.h"

SInt16 LFileStream::OpenDataFork(SInt8 permission) {
    const SInt16 refNum = LFile::OpenDataFork(permission);
    SInt32 length = 0;
    ThrowIfOSErr_(GetEOF(refNum, &length));
    mLength = length;
    mMarker = 0;
    return refNum;
}

void LFileStream::SetMarker(SInt32 offset, SInt16 fromWhere) {
    LStream::SetMarker(offset, fromWhere);
    if (GetDataForkRefNum() != 0) ThrowIfOSErr_(SetFPos(GetDataForkRefNum(), fsFromStart, mMarker));
}

void LFileStream::SetLength(SInt32 length) {
    if (GetDataForkRefNum() == 0) LException::Throw(fnOpnErr);
    ThrowIfOSErr_(SetEOF(GetDataForkRefNum(), length));
    LStream::SetLength(length);
    // Clamps the marker so that it never sits past the new end.
    if (mMarker > length) SetMarker(length, streamFrom_Start);
}

ExceptionCode LFileStream::GetBytes(void* buffer, SInt32& count) {
    if (GetDataForkRefNum() == 0) {
        count = 0;
        return fnOpnErr;
    }
    OSErr err = SetFPos(GetDataForkRefNum(), fsFromStart, mMarker);
    if (err == noErr) err = FSRead(GetDataForkRefNum(), &count, buffer);
    else count = 0;
    mMarker += count;
    // A read that hits end of file is reported as readErr; count still holds the bytes read, and
    // the marker has already advanced by them.
    return err == eofErr ? static_cast<ExceptionCode>(readErr) : err;
}

ExceptionCode LFileStream::PutBytes(const void* buffer, SInt32& count) {
    if (GetDataForkRefNum() == 0) {
        count = 0;
        return fnOpnErr;
    }
    OSErr err = SetFPos(GetDataForkRefNum(), fsFromStart, mMarker);
    if (err == noErr) err = FSWrite(GetDataForkRefNum(), &count, buffer);
    else count = 0;
    mMarker += count;
    // Writing past the end grows the stream's length to the new marker.
    if (mMarker > mLength) mLength = mMarker;
    return err;
}
