// Byte streams with a marker. Numbers are read and written big-endian, field
// by field; Pascal strings as a length byte and the bytes. Reads past the end
// fail with readErr-like results (the marker stays at the end) instead of
// reading outside the data.
#pragma once

#include "platform/carbon/MacTypes.h"

enum : OSErr { readErr = -19, writErr = -20 };
using ExceptionCode = SInt32;

class LStream {
public:
    LStream() = default;
    virtual ~LStream() = default;

    virtual void SetMarker(SInt32 offset, SInt16 fromWhere);  // fromWhere: streamFrom_*
    SInt32 GetMarker() const { return mMarker; }
    virtual void SetLength(SInt32 length) { mLength = length; }
    SInt32 GetLength() const { return mLength; }
    bool AtEnd() const { return mMarker >= mLength; }

    // The count is updated to what was transferred; an error when short.
    virtual ExceptionCode GetBytes(void* buffer, SInt32& count) = 0;
    virtual ExceptionCode PutBytes(const void* buffer, SInt32& count) = 0;

    // Throw LException on a short transfer.
    void ReadBlock(void* buffer, SInt32 count);
    void WriteBlock(const void* buffer, SInt32 count);

    LStream& operator>>(SInt8& v);
    LStream& operator>>(UInt8& v);
    LStream& operator>>(SInt16& v);
    LStream& operator>>(UInt16& v);
    LStream& operator>>(SInt32& v);
    LStream& operator>>(UInt32& v);
    LStream& operator>>(Rect& r);
    LStream& operator>>(Point& p);
    LStream& operator<<(SInt8 v);
    LStream& operator<<(UInt8 v);
    LStream& operator<<(SInt16 v);
    LStream& operator<<(UInt16 v);
    LStream& operator<<(SInt32 v);
    LStream& operator<<(UInt32 v);
    LStream& operator<<(const Rect& r);
    LStream& operator<<(const Point& p);

    void ReadPString(Str255 text);
    void WritePString(ConstStr255Param text);

protected:
    SInt32 mMarker = 0;
    SInt32 mLength = 0;
};

enum : SInt16 { streamFrom_Start = 1, streamFrom_End = 2, streamFrom_Marker = 3 };

// A stream over a Memory Manager handle; owns the handle unless detached.
class LHandleStream : public LStream {
public:
    LHandleStream();                     // an empty handle of its own
    explicit LHandleStream(Handle data); // takes the handle
    ~LHandleStream() override;

    void SetLength(SInt32 length) override;
    ExceptionCode GetBytes(void* buffer, SInt32& count) override;
    ExceptionCode PutBytes(const void* buffer, SInt32& count) override;

    Handle GetDataHandle() const { return mData; }
    Handle DetachDataHandle();  // the caller owns it; the stream is empty again

private:
    Handle mData;
};
