/*
 * Converts the envelope, filter, LFO and tuning records to and from their big-endian file form.
 * One field walk per record type does this, run either with a Writer that stores each field or
 * with a Reader that loads it. The Writer does no bounds check, so the caller's buffer must hold
 * the record's full size. The Reader skips fields past the end but still advances, so later fields
 * keep their old values.
 */
#include "model/InstRecordsIO.h"

#include <type_traits>

#include "platform/carbon/Endian.h"

namespace recio {
namespace {

class Writer {
public:
    explicit Writer(UInt8* out) : mOut(out) {}
    void Flag(const UInt8& flag) {
        mOut[mOffset] = flag;
        // The three pad bytes are written as zero, whatever the struct's pad held.
        mOut[mOffset + 1] = mOut[mOffset + 2] = mOut[mOffset + 3] = 0;
        mOffset += 4;
    }
    void Word(const SInt32& value) {
        endian::StoreBE32(mOut + mOffset, static_cast<UInt32>(value));
        mOffset += 4;
    }

private:
    UInt8* mOut;
    std::size_t mOffset = 0;
};

class Reader {
public:
    Reader(const UInt8* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}
    void Flag(UInt8& flag) {
        // A flag needs only its first byte present; for example, with size 1 the flag is still
        // set.
        if (mOffset < mSize) flag = mBytes[mOffset];
        mOffset += 4;
    }
    void Word(SInt32& value) {
        // A word needs all four bytes. With size 6, the flag is read but the first word is not,
        // since 4+4 > 6.
        if (mOffset + 4 <= mSize) value = static_cast<SInt32>(endian::LoadBE32(mBytes + mOffset));
        mOffset += 4;
    }

private:
    const UInt8* mBytes;
    std::size_t mSize;
    std::size_t mOffset = 0;
};

// One walk over each record's words serves both directions.
template <class IO, class T>
void Walk(IO& io, T& e) requires std::is_same_v<std::remove_const_t<T>, TimeEnvelope> {
    // This order is the file layout: the flag word, then six words, 28 bytes in all.
    io.Flag(e.on);
    io.Word(e.attack);
    io.Word(e.hold);
    io.Word(e.decay);
    io.Word(e.fourth);
    io.Word(e.release);
    io.Word(e.sustain);
}

template <class IO, class T>
void Walk(IO& io, T& p) requires std::is_same_v<std::remove_const_t<T>, EnvelopePacket> {
    io.Flag(p.oneForAll);
    Walk(io, p.global);
    // The per-row envelopes follow the global one in row order, all kMaxInstRows of them, whatever
    // the instrument uses.
    for (auto& row : p.rows) Walk(io, row);
}

template <class IO, class T>
void Walk(IO& io, T& p) requires std::is_same_v<std::remove_const_t<T>, FilterPacket> {
    io.Flag(p.on);
    io.Word(p.cutoff);
    io.Word(p.resonance);
    io.Word(p.keyTracking);
    io.Word(p.velocity);
    io.Word(p.breath);
    io.Word(p.gain);
    for (auto& w : p.reserved) io.Word(w);
}

template <class IO, class T>
void Walk(IO& io, T& p) requires std::is_same_v<std::remove_const_t<T>, LFOPacket> {
    io.Flag(p.on);
    io.Word(p.rate);
    io.Word(p.pitchDepth);
    io.Word(p.filterDepth);
    io.Word(p.modWheelShare);
    io.Word(p.ampDepth);
    for (auto& w : p.reserved) io.Word(w);
}

template <class IO, class T>
void Walk(IO& io, T& p) requires std::is_same_v<std::remove_const_t<T>, TuningPacket> {
    io.Flag(p.bendRange);
    io.Word(p.instTuning);
    for (auto& w : p.reserved) io.Word(w);
    io.Word(p.rowCount);
    for (auto& w : p.sampleTuning) io.Word(w);
}

template <class T>
void EncodeAny(const T& in, UInt8* out) {
    // T is const here; the Walk overloads accept it through remove_const_t, and the Writer only
    // reads from it.
    Writer w(out);
    Walk(w, in);
}

template <class T>
void DecodeAny(const UInt8* bytes, std::size_t size, T& out) {
    Reader r(bytes, size);
    Walk(r, out);
}

}  // namespace

void Encode(const EnvelopePacket& in, UInt8* out) { EncodeAny(in, out); }
void Encode(const FilterPacket& in, UInt8* out) { EncodeAny(in, out); }
void Encode(const LFOPacket& in, UInt8* out) { EncodeAny(in, out); }
void Encode(const TuningPacket& in, UInt8* out) { EncodeAny(in, out); }

void Decode(const UInt8* bytes, std::size_t size, EnvelopePacket& out) { DecodeAny(bytes, size, out); }
void Decode(const UInt8* bytes, std::size_t size, FilterPacket& out) { DecodeAny(bytes, size, out); }
void Decode(const UInt8* bytes, std::size_t size, LFOPacket& out) { DecodeAny(bytes, size, out); }
void Decode(const UInt8* bytes, std::size_t size, TuningPacket& out) { DecodeAny(bytes, size, out); }

void DecodeOldEnvelope(const UInt8* bytes, std::size_t size, TimeEnvelope& out) {
    // The older form has no flag word, so the words start at offset 0 and on keeps its previous
    // value.
    Reader r(bytes, size);
    r.Word(out.attack);
    r.Word(out.hold);
    r.Word(out.decay);
    r.Word(out.fourth);
    r.Word(out.release);
    r.Word(out.sustain);
}

}  // namespace recio
