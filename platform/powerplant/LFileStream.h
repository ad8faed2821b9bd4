// A stream over a file's data fork (opened by the caller with OpenDataFork).
#pragma once

#include "platform/powerplant/LFile.h"
#include "platform/powerplant/LStream.h"

class LFileStream : public LFile, public LStream {
public:
    LFileStream() = default;
    explicit LFileStream(const FSSpec& spec) : LFile(spec) {}

    SInt16 OpenDataFork(SInt8 permission) override;  // the marker goes to the start
    void SetMarker(SInt32 offset, SInt16 fromWhere) override;
    void SetLength(SInt32 length) override;
    ExceptionCode GetBytes(void* buffer, SInt32& count) override;
    ExceptionCode PutBytes(const void* buffer, SInt32& count) override;
};
