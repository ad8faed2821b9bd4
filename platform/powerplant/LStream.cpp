/*
 * Byte streams keep a marker and a length in the base class. Subclasses move the bytes through
 * GetBytes and PutBytes, and ReadBlock and WriteBlock turn any short transfer into an LException.
 * The numeric operators go byte by byte, most significant first, through those blocks.
 * LHandleStream keeps its bytes in a Memory Manager handle, which it grows on writes past the end.
 */
#include "platform/powerplant/LStream.h"

#include <algorithm>
#include <cstring>

#include "platform/carbon/Endian.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"

void LStream::SetMarker(SInt32 offset, SInt16 fromWhere) {
    SInt64 target = offset;
    if (fromWhere == streamFrom_End) target = SInt64(mLength) - offset;
    if (fromWhere == streamFrom_Marker) target = SInt64(mMarker) + offset;
    // The marker is clamped to [0, length]: length 100, offset 10 from the end gives 90; offset -5
    // from a marker at 2 gives -3, held at 0.
    mMarker = static_cast<SInt32>(std::clamp<SInt64>(target, 0, mLength));
}

void LStream::ReadBlock(void* buffer, SInt32 count) {
    SInt32 got = count;
    const ExceptionCode err = GetBytes(buffer, got);
    // A short transfer that reports no error still throws, with readErr.
    if (err != noErr || got != count) LException::Throw(err != noErr ? err : readErr);
}

void LStream::WriteBlock(const void* buffer, SInt32 count) {
    SInt32 put = count;
    const ExceptionCode err = PutBytes(buffer, put);
    if (err != noErr || put != count) LException::Throw(err != noErr ? err : writErr);
}

namespace {
template <class T>
T ReadBE(LStream& s) {
    UInt8 bytes[sizeof(T)];
    s.ReadBlock(bytes, sizeof(T));
    UInt32 v = 0;
    // Folds bytes most significant first: 0x01 then 0x02 give 258.
    for (UInt8 b : bytes) v = (v << 8) | b;
    return static_cast<T>(v);
}
template <class T>
void WriteBE(LStream& s, T value) {
    UInt8 bytes[sizeof(T)];
    auto v = static_cast<UInt32>(value);
    // Fills the buffer from its last byte, taking the lowest byte of the value each time, so the
    // highest byte is written first.
    for (std::size_t i = sizeof(T); i-- > 0; v >>= 8) bytes[i] = static_cast<UInt8>(v & 0xFF);
    s.WriteBlock(bytes, sizeof(T));
}
}  // namespace

LStream& LStream::operator>>(SInt8& v) { return v = ReadBE<SInt8>(*this), *this; }
LStream& LStream::operator>>(UInt8& v) { return v = ReadBE<UInt8>(*this), *this; }
LStream& LStream::operator>>(SInt16& v) { return v = ReadBE<SInt16>(*this), *this; }
LStream& LStream::operator>>(UInt16& v) { return v = ReadBE<UInt16>(*this), *this; }
LStream& LStream::operator>>(SInt32& v) { return v = ReadBE<SInt32>(*this), *this; }
LStream& LStream::operator>>(UInt32& v) { return v = ReadBE<UInt32>(*this), *this; }
// Rect fields go in the order top, left, bottom, right; Point fields go v then h.
LStream& LStream::operator>>(Rect& r) { return *this >> r.top >> r.left >> r.bottom >> r.right; }
LStream& LStream::operator>>(Point& p) { return *this >> p.v >> p.h; }
LStream& LStream::operator<<(SInt8 v) { return WriteBE(*this, v), *this; }
LStream& LStream::operator<<(UInt8 v) { return WriteBE(*this, v), *this; }
LStream& LStream::operator<<(SInt16 v) { return WriteBE(*this, v), *this; }
LStream& LStream::operator<<(UInt16 v) { return WriteBE(*this, v), *this; }
LStream& LStream::operator<<(SInt32 v) { return WriteBE(*this, v), *this; }
LStream& LStream::operator<<(UInt32 v) { return WriteBE(*this, v), *this; }
LStream& LStream::operator<<(const Rect& r) { return *this << r.top << r.left << r.bottom << r.right; }
LStream& LStream::operator<<(const Point& p) { return *this << p.v << p.h; }

void LStream::ReadPString(Str255 text) {
    UInt8 length = 0;
    *this >> length;
    // The buffer must hold the length byte plus up to 255 bytes.
    ReadBlock(text + 1, length);
    text[0] = length;
}

void LStream::WritePString(ConstStr255Param text) { WriteBlock(text, text[0] + 1); }

// --- LHandleStream ---

LHandleStream::LHandleStream() : mData(NewHandle(0)) {}

// Takes ownership of the handle; a null handle gives an empty stream.
LHandleStream::LHandleStream(Handle data) : mData(data) { mLength = data ? GetHandleSize(data) : 0; }

LHandleStream::~LHandleStream() { DisposeHandle(mData); }

void LHandleStream::SetLength(SInt32 length) {
    if (mData == nullptr) mData = NewHandle(0);
    SetHandleSize(mData, length);
    if (MemError() != noErr) LException::Throw(MemError());
    LStream::SetLength(length);
    // Shrinking pulls the marker back to the new end.
    mMarker = std::min(mMarker, length);
}

ExceptionCode LHandleStream::GetBytes(void* buffer, SInt32& count) {
    const SInt32 available = mLength - mMarker;
    ExceptionCode err = noErr;
    if (count < 0) count = 0;
    if (count > available) {
        count = available;
        // A short read copies what is left, moves the marker to the end and reports readErr.
        err = readErr;
    }
    if (count > 0) std::memcpy(buffer, *mData + mMarker, static_cast<std::size_t>(count));
    mMarker += count;
    return err;
}

ExceptionCode LHandleStream::PutBytes(const void* buffer, SInt32& count) {
    if (count < 0) count = 0;
    const SInt64 end = SInt64(mMarker) + count;
    // Refuses a write whose end would pass the largest SInt32 length.
    if (end > 0x7FFFFFFF) {
        count = 0;
        return writErr;
    }
    if (end > mLength) {
        SetHandleSize(mData, static_cast<SInt32>(end));
        if (MemError() != noErr) {
            count = 0;
            return MemError();
        }
        mLength = static_cast<SInt32>(end);
    }
    if (count > 0) std::memcpy(*mData + mMarker, buffer, static_cast<std::size_t>(count));
    mMarker += count;
    return noErr;
}

Handle LHandleStream::DetachDataHandle() {
    Handle h = mData;
    // Gives the stream a fresh empty handle so the destructor never disposes the one handed out.
    mData = NewHandle(0);
    mLength = mMarker = 0;
    return h;
}
