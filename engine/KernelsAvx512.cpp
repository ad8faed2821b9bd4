// The AVX-512 kernels: sixteen frames or sixteen filter lanes to a register.
//
// Fetch: a chunk of sixteen output frames whose frames fit in 128 bytes
// reads them with two loads (masked to what is in memory) and picks each
// lane's sample words out of them with byte permutes; a wider chunk does so
// for each half of its lanes, or (samples of three or four bytes) each
// quarter, with a window each, as long as each part's frames fit; wider
// chunks gather.
// Samples of one or two bytes come as pairs of 16-bit words (a frame and
// its partner), interpolated with one multiply-add; wider ones as 32-bit
// words, interpolated without a product wider than 32 bits.
//
// Render: the voices of one output pair are mixed into 64-bit sums kept in
// registers for the whole block (even and odd frames apart, one signed
// 32 x 32 -> 64 multiply each). Voices without filter are fetched, ramped
// and mixed in registers, kind by kind; filtered voices are fetched into
// their rows, then transposed sixteen lanes at a time, filtered, and mixed
// frame by frame as the frames leave the filters.
//
// Generic vectors where they serve: many of this compiler's AVX-512
// intrinsics warn about their own undefined operands (their masked forms
// with full masks do not, and give the same instructions).
#include <immintrin.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/CDRE.h"
#include "engine/RenderKernels.h"
#include "engine/SampleWords.h"

#define AVX512 DORVU_TARGET_AVX512_VBMI
#define AVX512_INLINE AVX512 __attribute__((always_inline)) inline

namespace kernels {
namespace {

constexpr int kWidth = 16;  // frames or lanes per register
constexpr int kChunks = kBlockFrames / kWidth;

typedef SInt32 Ints __attribute__((vector_size(64)));
typedef UInt32 Words __attribute__((vector_size(64)));
typedef float Floats __attribute__((vector_size(64)));
typedef SInt64 Longs __attribute__((vector_size(64)));
typedef UInt64 Quads __attribute__((vector_size(64)));
typedef float Floats8 __attribute__((vector_size(32)));

AVX512_INLINE __m512i M(Ints x) {
    return reinterpret_cast<__m512i>(x);
}

AVX512_INLINE __m512i M(Words x) {
    return reinterpret_cast<__m512i>(x);
}

AVX512_INLINE Ints I(__m512i x) {
    return reinterpret_cast<Ints>(x);
}

const Ints kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Byte shuffles index within 16-byte blocks: each lane's first byte there.
const Ints kLaneBytes = {0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808, 0x0C0C0C0C,
                         0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808, 0x0C0C0C0C};

AVX512_INLINE __mmask16 FirstLanes(int count) {
    return count >= kWidth ? __mmask16(0xFFFF) : __mmask16((1u << count) - 1);
}

AVX512_INLINE __mmask64 FirstBytes(UInt64 count) {
    return count >= 64 ? ~__mmask64(0) : (__mmask64(1) << count) - 1;
}

// ---- Fetch ----

// What one voice's chunks share.
struct VoiceFrames {
    const char* first;
    UInt64 readable;
    UInt32 rel, inc, bytes, stride;
    Words steps;          // lane j: j * inc
    Words pickOffsets;    // the bytes a lane picks after its first: a sample word, or two samples' top bytes
    __mmask64 keep;       // the picked bytes that belong to the samples
    UInt32 valueMask;     // the sample's own bytes of its word (gathers)
};

template <bool Narrow>
AVX512_INLINE VoiceFrames VoiceFramesOf(const TBlockFrames& b) {
    VoiceFrames v{b.first, b.readable, b.rel, b.inc, b.bytes, b.stride, Words(kLaneIndex) * b.inc, {}, ~0ull,
                  fetch::kByteMask[b.bytes]};
    if (Narrow) {
        // The frame's sample and its partner's, each in a 16-bit word (a byte's in the word's top).
        v.pickOffsets = Words{} + (0x0100u | b.stride << 16 | (b.stride + 1) << 24);
        v.keep = b.bytes == 1 ? 0xAAAAAAAAAAAAAAAAull : ~0ull;
    } else {
        v.pickOffsets = Words{} + 0x03020100u;
        v.keep = b.bytes == 3 ? 0xEEEEEEEEEEEEEEEEull : ~0ull;
    }
    return v;
}

// How a chunk reaches its frames: one 128-byte window from four bytes
// before its first frame; a window for each half of its lanes (lanes 8..15
// from their own first frame on), or for samples of three or four bytes
// each quarter (a quarter's frames fit a window up to a step of about 4.5
// frames of 32-bit stereo samples, 6 of 24-bit stereo); or gathers.
enum class Reach { Window, Halves, Quarters, Gather };

constexpr int PartsOf(Reach r) {
    return r == Reach::Quarters ? 4 : r == Reach::Halves ? 2 : 1;
}

constexpr UInt64 kWindowBytes = 128;

// One chunk's lanes: frame (from `first`) and fraction.
struct Chunk {
    const char* first;
    UInt64 readable;
    Words frame;
    Ints frac;
    Reach reach;
    UInt32 upperFrame;  // Halves: the first frame of lanes 8..15
};

AVX512_INLINE bool FitsWindow(UInt64 firstFrame, UInt64 lastFrame, UInt32 stride) {
    return 4 + (lastFrame - firstFrame + 2) * stride <= kWindowBytes;  // up to the last frame's partner
}

// Whether each of `parts` parts of the first `count` lanes has its frames in a window.
AVX512_INLINE bool PartsFit(UInt32 rel, UInt32 inc, UInt32 stride, int count, int parts) {
    const int lanes = kWidth / parts;
    for (int p = 0; p * lanes < count; ++p) {
        const int firstLane = p * lanes, lastLane = count < firstLane + lanes ? count - 1 : firstLane + lanes - 1;
        if (!FitsWindow((rel + UInt64(firstLane) * inc) >> 12, (rel + UInt64(lastLane) * inc) >> 12, stride))
            return false;
    }
    return true;
}

AVX512_INLINE Chunk ChunkOf(const VoiceFrames& v, int c, int count) {
    const UInt32 start = v.rel + UInt32(kWidth * c) * v.inc;
    const UInt64 skip = UInt64(start >> 12) * v.stride;
    const UInt32 rel = start & 4095;
    const Words at = rel + v.steps;
    Chunk chunk{v.first + skip, v.readable - skip, at >> 12, Ints(at & 4095u), Reach::Gather, 0};
    const int half = kWidth / 2;
    const UInt64 last = (rel + UInt64(count - 1) * v.inc) >> 12;
    if (FitsWindow(0, last, v.stride)) {
        chunk.reach = Reach::Window;
    } else if (count > half) {
        const UInt64 lowerLast = (rel + UInt64(half - 1) * v.inc) >> 12, upperFirst = (rel + UInt64(half) * v.inc) >> 12;
        if (FitsWindow(0, lowerLast, v.stride) && FitsWindow(upperFirst, last, v.stride)) {
            chunk.reach = Reach::Halves;
            chunk.upperFrame = UInt32(upperFirst);
        }
    }
    if (chunk.reach == Reach::Gather && v.bytes > 2 && PartsFit(rel, v.inc, v.stride, count, 4))
        chunk.reach = Reach::Quarters;
    return chunk;
}

struct Window {
    __m512i low, high;
};

// The 128 bytes from four bytes before `first`, as far as they are in memory.
AVX512_INLINE Window LoadWindow(const char* first, UInt64 readable) {
    const char* from = first - 4;
    readable += 4;
    if (readable >= kWindowBytes) return {_mm512_loadu_si512(from), _mm512_loadu_si512(from + 64)};
    return {_mm512_maskz_loadu_epi8(FirstBytes(readable), from),
            _mm512_maskz_loadu_epi8(readable > 64 ? FirstBytes(readable - 64) : __mmask64(0), from + 64)};
}

// The byte q of each lane copied to all four bytes, plus per-byte offsets.
// (Lanes past the chunk's frames may hold any value: they wrap.)
AVX512_INLINE __m512i ByteIndices(Words q, Words offsets) {
    const __m512i spread = _mm512_set_epi8(12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0, 12, 12, 12, 12, 8, 8, 8,
                                           8, 4, 4, 4, 4, 0, 0, 0, 0, 12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0,
                                           0, 12, 12, 12, 12, 8, 8, 8, 8, 4, 4, 4, 4, 0, 0, 0, 0);
    return reinterpret_cast<__m512i>(reinterpret_cast<Words>(_mm512_shuffle_epi8(M(q), spread)) + offsets);
}

// ((s0 << 8) + ((s1 - s0) >> 4) * frac) >> 8 for samples on the 24-bit
// scale: s0 + d * (frac >> 8) + ((d * (frac & 255)) >> 8), d = (s1 - s0) >> 4.
AVX512_INLINE Ints InterpolateWide(Ints s0, Ints s1, Ints frac) {
    const Ints d = (s1 - s0) >> 4;
    return s0 + d * (frac >> 8) + ((d * (frac & 255)) >> 8);
}

// The same for a frame and its partner of at most 16 bits each (1-byte
// samples shifted up a byte), one 16-bit word each in the lane: the sample
// scale's 2^8 (or 2^16) makes the middle exact as
// (w0 * (4096 - frac) + w1 * frac) >> 4.
AVX512_INLINE Ints InterpolatePairs(__m512i pairs, Ints frac) {
    const Ints weights = (4096 - frac) + (frac << 16);
    return I(_mm512_madd_epi16(pairs, M(weights))) >> 4;
}

// Channel ch of a chunk's lanes from windows: `frame` is each lane's frame
// within its window. Narrow: samples of 1 or 2 bytes.
template <bool Narrow, Reach R>
AVX512_INLINE Ints PickLanes(const VoiceFrames& v, const Chunk& c, const Window* w, Words frame, int ch) {
    auto pick = [&](__m512i bytes) AVX512 __attribute__((always_inline)) {
        constexpr int parts = PartsOf(R);
        if constexpr (parts == 1) return _mm512_maskz_permutex2var_epi8(v.keep, w[0].low, bytes, w[0].high);
        constexpr int partBytes = 64 / parts;
        constexpr __mmask64 firstPart = (__mmask64(1) << (partBytes % 64)) - 1;
        __m512i picked = _mm512_maskz_permutex2var_epi8(v.keep & firstPart, w[0].low, bytes, w[0].high);
        for (int p = 1; p < parts; ++p)
            picked = _mm512_or_si512(picked, _mm512_maskz_permutex2var_epi8(v.keep & firstPart << (p * partBytes),
                                                                            w[p].low, bytes, w[p].high));
        return picked;
    };
    // The word of a sample ends with its last byte: it starts `bytes` after
    // the sample's frame and channel offset, counted from four bytes before
    // the window's first frame. Within a window the frames and their bytes fit 16 bits.
    const Words word = reinterpret_cast<Words>(_mm512_mullo_epi16(M(frame), _mm512_set1_epi32(int(v.stride)))) +
                       (ch + 1) * v.bytes;
    if constexpr (Narrow) return InterpolatePairs(pick(ByteIndices(word + 2u, v.pickOffsets)), c.frac);
    // The partner's bytes lie `stride` further on: its indices are the
    // frame's plus stride in each byte (every index stays below 256).
    const __m512i indices = ByteIndices(word, v.pickOffsets);
    const __m512i partner = M(reinterpret_cast<Words>(indices) + v.stride * 0x01010101u);
    return InterpolateWide(I(pick(indices)) >> 8, I(pick(partner)) >> 8, c.frac);
}

// Channel ch of a chunk's lanes by gathers (lanes in `valid` only).
template <bool Narrow>
AVX512_INLINE Ints GatherLanes(const VoiceFrames& v, const Chunk& c, int ch, __mmask16 valid) {
    const Words word = c.frame * v.stride + (ch + 1) * v.bytes;
    const char* base = c.first - 4;
    if (Narrow && v.stride <= 2) {
        // Both words lie in the four bytes from the frame's own word on; for
        // one-byte mono samples, the four that end with the partner (the
        // frame's word and the next would reach past it).
        const UInt32 s = v.stride, early = s == 1 ? 1 : 0;
        const __m512i gathered =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), valid, M(word + 2u - early), base, 1);
        const UInt32 order = v.bytes == 1 ? 0x80u | (1 + early) << 8 | 0x80u << 16 | (s + 1 + early) << 24
                                          : 0u | 1u << 8 | s << 16 | (s + 1) << 24;
        return InterpolatePairs(_mm512_shuffle_epi8(gathered, M(kLaneBytes + int(order))), c.frac);
    }
    const Ints mask = Ints{} + int(v.valueMask);
    const __m512i zero = _mm512_setzero_si512();
    const Ints s0 = (I(_mm512_mask_i32gather_epi32(zero, valid, M(word), base, 1)) & mask) >> 8;
    const Ints s1 = (I(_mm512_mask_i32gather_epi32(zero, valid, M(word + v.stride), base, 1)) & mask) >> 8;
    return InterpolateWide(s0, s1, c.frac);
}

// The chunk's channels of samples of three or four bytes from a window for
// each quarter of its lanes (a quarter without lanes below `count` reads
// nothing: its frames may lie past memory). Out of line: the voices it
// serves are few, and inlined into every voice's loop it would take the
// registers of the usual ones.
template <bool Stereo>
AVX512 __attribute__((noinline)) void FetchQuarters(const VoiceFrames& v, const Chunk& chunk, int count,
                                                    Ints samples[2]) {
    constexpr int lanes = kWidth / 4;
    // Each lane's frame counted from its quarter's first lane's.
    const Words quarterFirst =
        __builtin_shufflevector(chunk.frame, chunk.frame, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    Window w[4];
    for (int q = 0; q < 4; ++q) {
        if (q * lanes >= count) {
            w[q] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
            continue;
        }
        const UInt64 skip = UInt64(quarterFirst[q * lanes]) * v.stride;
        w[q] = LoadWindow(chunk.first + skip, chunk.readable - skip);
    }
    for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch)
        samples[ch] = PickLanes<false, Reach::Quarters>(v, chunk, w, chunk.frame - quarterFirst, ch);
}

// The chunk's channels of a voice, zero in the lanes past `count`.
template <bool Narrow, bool Stereo>
AVX512_INLINE void FetchChunk(const VoiceFrames& v, int c, int count, Ints samples[2]) {
    const Chunk chunk = ChunkOf(v, c, count);
    const __mmask16 valid = FirstLanes(count);
    if (chunk.reach == Reach::Window) {
        const Window w[1] = {LoadWindow(chunk.first, chunk.readable)};
        for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch)
            samples[ch] = PickLanes<Narrow, Reach::Window>(v, chunk, w, chunk.frame, ch);
    } else if (chunk.reach == Reach::Halves) {
        const UInt64 skip = UInt64(chunk.upperFrame) * v.stride;
        const Window w[2] = {LoadWindow(chunk.first, chunk.readable),
                             LoadWindow(chunk.first + skip, chunk.readable - skip)};
        const Words frame = chunk.frame - (Words(kLaneIndex >= kWidth / 2) & chunk.upperFrame);
        for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch)
            samples[ch] = PickLanes<Narrow, Reach::Halves>(v, chunk, w, frame, ch);
    } else if (!Narrow && chunk.reach == Reach::Quarters) {
        FetchQuarters<Stereo>(v, chunk, count, samples);
    } else {
        for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch) samples[ch] = GatherLanes<Narrow>(v, chunk, ch, valid);
    }
    if (count < kWidth)
        for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch) samples[ch] = I(_mm512_maskz_mov_epi32(valid, M(samples[ch])));
    if constexpr (!Stereo) samples[1] = samples[0];
}

AVX512_INLINE int ChunkFrames(int n, int c) {
    const int left = n - kWidth * c;
    return left < kWidth ? left : kWidth;
}

// Runs step(chunk) for the block's chunks: the first, and the second when the
// block holds more than sixteen frames. The chunk is a compile-time
// constant, so that everything indexed by it stays in registers.
template <typename Step>
AVX512_INLINE void ForEachChunk(int n, const Step& step) {
    step(std::integral_constant<int, 0>{});
    if (n > kWidth) step(std::integral_constant<int, 1>{});
}

// A voice's block, chunk by chunk: take(chunk, samples) with the chunk's
// channels (zero in lanes past the block). A whole block whose frames fit
// one window reads it once for both chunks.
template <bool Narrow, bool Stereo, typename Take>
AVX512_INLINE void ForEachFetchedChunk(const VoiceFrames& v, int n, const Take& take) {
    if (n == kBlockFrames && FitsWindow(0, (v.rel + UInt64(kBlockFrames - 1) * v.inc) >> 12, v.stride)) {
        const Window w[1] = {LoadWindow(v.first, v.readable)};
        ForEachChunk(n, [&](auto c) AVX512 __attribute__((always_inline)) {
            const Words at = v.rel + UInt32(kWidth * c) * v.inc + v.steps;
            const Chunk chunk{v.first, v.readable, at >> 12, Ints(at & 4095u), Reach::Window, 0};
            Ints samples[2];
            for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch)
                samples[ch] = PickLanes<Narrow, Reach::Window>(v, chunk, w, chunk.frame, ch);
            if constexpr (!Stereo) samples[1] = samples[0];
            take(c, samples);
        });
        return;
    }
    ForEachChunk(n, [&](auto c) AVX512 __attribute__((always_inline)) {
        Ints samples[2];
        FetchChunk<Narrow, Stereo>(v, c, ChunkFrames(n, c), samples);
        take(c, samples);
    });
}

// The fields of the block come one by one, in registers: a block built by
// the caller just before would reach the loads through its stores, and a
// store that covers several fields passes them on slowly.
template <bool Narrow, bool Stereo>
AVX512 void FetchToRows(const char* first, UInt64 readable, UInt32 rel, UInt32 inc, UInt32 bytes, UInt32 stride,
                        int n, SInt32* left, SInt32* right) {
    const VoiceFrames v = VoiceFramesOf<Narrow>(TBlockFrames{first, rel, inc, bytes, stride, readable});
    ForEachFetchedChunk<Narrow, Stereo>(v, n, [&](auto c, const Ints* samples) AVX512 __attribute__((always_inline)) {
        const __mmask16 valid = FirstLanes(ChunkFrames(n, c));
        _mm512_mask_storeu_epi32(left + kWidth * c, valid, M(samples[0]));
        if (Stereo) _mm512_mask_storeu_epi32(right + kWidth * c, valid, M(samples[1]));
    });
}

AVX512_INLINE void FetchToRowsOf(const TBlockFrames& b, int n, SInt32* left, SInt32* right) {
    const bool narrow = b.bytes <= 2, stereo = b.stride != b.bytes;
    auto fetch = narrow ? (stereo ? FetchToRows<true, true> : FetchToRows<true, false>)
                        : (stereo ? FetchToRows<false, true> : FetchToRows<false, false>);
    fetch(b.first, b.readable, b.rel, b.inc, b.bytes, b.stride, n, left, right);
}

// ---- Mix ----

// One output pair's sums: [chunk][side], even and odd frames apart.
struct PairSums {
    Longs even[kChunks][2], odd[kChunks][2];
};

// One side of a voice: frame i's gain is (start + i * delta) >> 20.
struct Ramp {
    Words lanes;  // the first chunk's gains before the shift
    UInt32 delta;
};

AVX512_INLINE Ramp RampOf(UInt32 start, UInt32 delta) {
    return {start + Words(kLaneIndex) * delta, delta};
}

// Adds a chunk of samples (already shifted, zero past the frames produced)
// times the side's gains.
template <int C>
AVX512_INLINE void Accumulate(PairSums& sums, int side, Ints shifted, const Ramp& ramp) {
    const Words gain = (ramp.lanes + UInt32(kWidth * C) * ramp.delta) >> 20;
    const __m512i g = reinterpret_cast<__m512i>(gain);
    sums.even[C][side] += reinterpret_cast<Longs>(_mm512_maskz_mul_epi32(0xFF, M(shifted), g));
    sums.odd[C][side] += reinterpret_cast<Longs>(_mm512_maskz_mul_epi32(
        0xFF, reinterpret_cast<__m512i>(reinterpret_cast<Quads>(shifted) >> 32),
        reinterpret_cast<__m512i>(reinterpret_cast<Quads>(gain) >> 32)));
}

// The sums saturated to 32 bits into the pair's frames below n.
AVX512_INLINE void StoreSums(const PairSums& sums, int n, SInt32 (*out)[kBlockFrames]) {
    const __m512i interleave = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    ForEachChunk(n, [&](auto c) AVX512 __attribute__((always_inline)) {
        for (int side = 0; side < 2; ++side) {
            const __m256i even = _mm512_maskz_cvtsepi64_epi32(0xFF, reinterpret_cast<__m512i>(sums.even[c][side]));
            const __m256i odd = _mm512_maskz_cvtsepi64_epi32(0xFF, reinterpret_cast<__m512i>(sums.odd[c][side]));
            const __m512i frames =
                _mm512_permutex2var_epi32(_mm512_castsi256_si512(even), interleave, _mm512_castsi256_si512(odd));
            _mm512_mask_storeu_epi32(out[side] + kWidth * c, FirstLanes(ChunkFrames(n, c)), frames);
        }
    });
}

// Frame n - 1 of a block, from the shifted chunk that holds it.
AVX512_INLINE SInt32 LastOf(Ints lastChunk, int n) {
    const __m512i lane = _mm512_set1_epi32((n - 1) % kWidth);
    return I(_mm512_maskz_permutexvar_epi32(0xFFFF, lane, M(lastChunk)))[0];
}

// Voice v's ramp on a side.
AVX512_INLINE Ramp RampOf(const TRenderWork& work, int v, int side) {
    return RampOf(work.control.rampStart[v][side], work.control.rampDelta[v][side]);
}

// Voices without filter whose blocks are plain: fetched, ramped and mixed in registers.
template <bool Narrow, bool Stereo>
AVX512_INLINE void FetchAndMix(CDRE& e, TRenderWork& work, UInt64 voices, int n, int shift, PairSums& sums) {
    for (; voices; voices &= voices - 1) {
        const int v = __builtin_ctzll(voices);
        const TBlockFrames f = work.plans.Frames(v);
        PrefetchNextBlock(f, n);
        const VoiceFrames frames = VoiceFramesOf<Narrow>(f);
        const Ramp ramps[2] = {RampOf(work, v, 0), RampOf(work, v, 1)};
        Ints last[2];
        ForEachFetchedChunk<Narrow, Stereo>(frames, n, [&](auto c, const Ints* samples) AVX512 __attribute__((always_inline)) {
            for (int side = 0; side < 2; ++side) {
                last[side] = samples[side] >> shift;
                Accumulate<c>(sums, side, last[side], ramps[side]);
            }
        });
        for (int side = 0; side < 2; ++side) e.voiceLastOut[v][side] = LastOutput(work, v, side, LastOf(last[side], n), n);
    }
}

// Voices whose frames are in their rows (frames past `produced` zero).
AVX512_INLINE void MixRows(CDRE& e, TRenderWork& work, UInt64 voices, int n, int shift, PairSums& sums) {
    for (; voices; voices &= voices - 1) {
        const int v = __builtin_ctzll(voices);
        const SInt32* rows[2] = {work.samples[v][0], work.samples[v][work.plans.Has(work.plans.stereo, v) ? 1 : 0]};
        for (int side = 0; side < 2; ++side) {
            const Ramp ramp = RampOf(work, v, side);
            Ints last;
            ForEachChunk(n, [&](auto c) AVX512 __attribute__((always_inline)) {
                const __mmask16 valid = FirstLanes(ChunkFrames(n, c));
                last = I(_mm512_maskz_loadu_epi32(valid, rows[side] + kWidth * c)) >> shift;
                Accumulate<c>(sums, side, last, ramp);
            });
            e.voiceLastOut[v][side] = LastOutput(work, v, side, LastOf(last, n), n);
        }
    }
}

// ---- Filters ----

// Sixteen rows of sixteen: row k's element i becomes row i's element k.
AVX512_INLINE void Transpose(Ints r[kWidth]) {
    Ints t[kWidth];
    for (int i = 0; i < kWidth; i += 2) {  // 32-bit elements of neighbouring rows interleaved
        t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
        t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    }
    Ints u[kWidth];  // u[4g + k]: lane L holds rows 4g..4g+3 of column 4L + k
    for (int g = 0; g < 4; ++g) {
        for (int h = 0; h < 2; ++h) {
            const Ints a = t[4 * g + h], b = t[4 * g + 2 + h];
            u[4 * g + 2 * h] = __builtin_shufflevector(a, b, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
            u[4 * g + 2 * h + 1] =
                __builtin_shufflevector(a, b, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
        }
    }
    for (int k = 0; k < 4; ++k) {  // 128-bit blocks of the four row groups, 4 x 4 transposed
        const Ints v0 = __builtin_shufflevector(u[k], u[4 + k], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        const Ints v1 =
            __builtin_shufflevector(u[k], u[4 + k], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        const Ints v2 =
            __builtin_shufflevector(u[8 + k], u[12 + k], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        const Ints v3 =
            __builtin_shufflevector(u[8 + k], u[12 + k], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        r[k] = __builtin_shufflevector(v0, v2, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
        r[4 + k] = __builtin_shufflevector(v0, v2, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
        r[8 + k] = __builtin_shufflevector(v1, v3, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
        r[12 + k] = __builtin_shufflevector(v1, v3, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
    }
}

// Sixteen filters side by side; each lane does one filter's scalar arithmetic.
struct FilterBankState {
    Floats nb0, nb1, nb2, na1, na2, gain;
    Floats x1, x2, y1, y2;
};

AVX512_INLINE Floats AsFloats(Ints x) {
    return reinterpret_cast<Floats>(x);
}

AVX512_INLINE __m512i M(Floats x) {
    return reinterpret_cast<__m512i>(x);
}

// Filters wherever their lanes are (each one's own group or lane): each
// field gathered, eight lanes an instruction, and the histories scattered
// back. For lanes the caller puts together.
class GatheredFilters {
public:
    GatheredFilters() = default;
    // The first `count` (0..16) of `lanes`.
    AVX512_INLINE GatheredFilters(const TFilterLane* lanes, int count) {
        origin = reinterpret_cast<char*>(&lanes[0].filter->At(kFilterNb0));
        alignas(64) std::ptrdiff_t at[kWidth] = {};
        for (int l = 1; l < count; ++l) at[l] = reinterpret_cast<char*>(&lanes[l].filter->At(kFilterNb0)) - origin;
        for (int h = 0; h < 2; ++h) {
            const int in = count - 8 * h < 0 ? 0 : count - 8 * h > 8 ? 8 : count - 8 * h;
            from[h] = _mm512_loadu_si512(at + 8 * h);
            used[h] = __mmask8((1u << in) - 1);
        }
    }

    AVX512_INLINE FilterBankState Take() const {
        return {Field(kFilterNb0), Field(kFilterNb1), Field(kFilterNb2), Field(kFilterNa1), Field(kFilterNa2),
                Field(kFilterGain), Field(kFilterX1),  Field(kFilterX2),  Field(kFilterY1),  Field(kFilterY2)};
    }

    AVX512_INLINE void Keep(const FilterBankState& s) const {
        Scatter(kFilterX1, s.x1);
        Scatter(kFilterX2, s.x2);
        Scatter(kFilterY1, s.y1);
        Scatter(kFilterY2, s.y2);
    }

private:
    // Field f of the first lane: the others' lie `from` bytes on.
    AVX512_INLINE char* Base(FilterField f) const { return origin + f * kFilterGroupLanes * sizeof(float); }

    // 0 in absent lanes.
    AVX512_INLINE Floats Field(FilterField f) const {
        const __m256 low = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), used[0], from[0], Base(f), 1);
        const __m256 high = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), used[1], from[1], Base(f), 1);
        return __builtin_shufflevector(reinterpret_cast<Floats8>(low), reinterpret_cast<Floats8>(high), 0, 1, 2, 3,
                                       4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }

    AVX512_INLINE void Scatter(FilterField f, Floats values) const {
        const Floats8 low = __builtin_shufflevector(values, values, 0, 1, 2, 3, 4, 5, 6, 7);
        const Floats8 high = __builtin_shufflevector(values, values, 8, 9, 10, 11, 12, 13, 14, 15);
        _mm512_mask_i64scatter_ps(Base(f), used[0], from[0], reinterpret_cast<__m256>(low), 1);
        _mm512_mask_i64scatter_ps(Base(f), used[1], from[1], reinterpret_cast<__m256>(high), 1);
    }

    char* origin;     // the first lane's first field
    __m512i from[2];  // each lane's first field's distance from it, eight lanes a register
    __mmask8 used[2];
};

// Voice bits 0..7 as the lanes of the voices' left sides (lane 2k for bit k).
AVX512_INLINE unsigned LeftLanes(unsigned voices) {
    voices = (voices | voices << 4) & 0x0F0Fu;
    voices = (voices | voices << 2) & 0x3333u;
    return (voices | voices << 1) & 0x5555u;
}

// The sixteen filters of one of the engine's groups (FilterGroups.h): each
// field one load, each history one store. Lanes of voices not filtered here
// run zeros and keep their history. A mono voice's right lane runs its left
// filter on the same samples (the same bits), and only the left lane's
// history goes back: the voice's right filter is not its to change.
class GroupFilters {
public:
    GroupFilters() = default;
    // `voices`: bit k for voice 8g + k of group g filtered here; `mono` those of them mono.
    AVX512_INLINE GroupFilters(TFilterGroup& group, unsigned voices, unsigned mono) : group(&group) {
        const unsigned left = LeftLanes(voices), monoRight = LeftLanes(mono) << 1;
        used = __mmask16(left | left << 1);
        keep = __mmask16((left | left << 1) & ~monoRight);
        from = kLaneIndex - ((Ints{} + int(monoRight)) >> kLaneIndex & 1);
    }

    AVX512_INLINE FilterBankState Take() const {
        return {Field(kFilterNb0), Field(kFilterNb1), Field(kFilterNb2), Field(kFilterNa1), Field(kFilterNa2),
                Field(kFilterGain), Field(kFilterX1),  Field(kFilterX2),  Field(kFilterY1),  Field(kFilterY2)};
    }

    AVX512_INLINE void Keep(const FilterBankState& s) const {
        _mm512_mask_storeu_epi32(group->field[kFilterX1], keep, M(s.x1));
        _mm512_mask_storeu_epi32(group->field[kFilterX2], keep, M(s.x2));
        _mm512_mask_storeu_epi32(group->field[kFilterY1], keep, M(s.y1));
        _mm512_mask_storeu_epi32(group->field[kFilterY2], keep, M(s.y2));
    }

private:
    AVX512_INLINE Floats Field(FilterField f) const {
        return AsFloats(I(_mm512_maskz_permutexvar_epi32(used, M(from), _mm512_loadu_si512(group->field[f]))));
    }

    TFilterGroup* group;
    __mmask16 used, keep;
    Ints from;  // the lane whose filter each lane runs
};

// One frame of the sixteen filters: the input samples become the outputs,
// saturated as SaturateToInt does (truncation; from 2^31 up the highest
// value, below -2^31 the lowest, NaN 0).
AVX512_INLINE void FilterStep(FilterBankState& s, Ints& samples) {
    const Floats x = __builtin_convertvector(samples, Floats) * s.gain;
    const Floats y = s.nb0 * x + s.nb1 * s.x1 + s.nb2 * s.x2 - s.na1 * s.y1 - s.na2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    const Ints high = y >= 2147483648.0f;
    const Ints nan = y != y;
    const Ints whole = I(_mm512_maskz_cvttps_epi32(0xFFFF, reinterpret_cast<__m512>(y)));
    samples = ((whole & ~high) | (0x7FFFFFFF & high)) & ~nan;
}

// Up to 16 x Banks lanes through their filters, a chunk at a time: the
// lanes' rows (the first used[b] of each bank's sixteen; zeros past them)
// transposed so that a register holds one frame of every lane, the filters
// stepped frame by frame, each frame handed to
// `policy.Frame(chunk, frame, registers)` (one per bank) as it comes out,
// and the chunk's registers to `policy.ChunkDone(chunk, registers, bank, lanes)`
// after the last (frames past n undefined). The banks' steps alternate:
// each is a chain of dependent operations, and the other fills the time it
// waits.
template <int Banks, typename Filters, typename Policy>
AVX512_INLINE void FilterBanks(const Filters* filters, const SInt32* const* rows, const int* used, int n,
                               Policy& policy) {
    FilterBankState state[Banks];
    for (int b = 0; b < Banks; ++b) state[b] = filters[b].Take();
    ForEachChunk(n, [&](auto c) AVX512 __attribute__((always_inline)) {
        Ints frames[Banks][kWidth];
        for (int b = 0; b < Banks; ++b) {
            for (int k = 0; k < kWidth; ++k)
                frames[b][k] = k < used[b] ? I(_mm512_loadu_si512(rows[kWidth * b + k] + kWidth * c)) : Ints{};
            Transpose(frames[b]);
        }
        auto step = [&](int i) AVX512 __attribute__((always_inline)) {
            Ints frame[Banks];
            for (int b = 0; b < Banks; ++b) {
                FilterStep(state[b], frames[b][i]);
                frame[b] = frames[b][i];
            }
            policy.Frame(c, i, frame);
        };
        const int count = ChunkFrames(n, c);
        if (count == kWidth) {
            // Unrolled: the histories move from register to register for free.
#pragma GCC unroll 16
            for (int i = 0; i < kWidth; ++i) step(i);
        } else {
            for (int i = 0; i < count; ++i) step(i);
        }
        for (int b = 0; b < Banks; ++b) policy.ChunkDone(c, frames[b], b, used[b]);
    });
    for (int b = 0; b < Banks; ++b) filters[b].Keep(state[b]);
}

constexpr int kBankedLanes = 2 * kWidth;

// Up to kBankedLanes lanes whose filters are gathered: the banks' filters,
// rows and lanes used.
struct GatheredBanks {
    GatheredFilters filters[2];
    const SInt32* rows[kBankedLanes];
    int used[2];
    int banks;
};

AVX512_INLINE void GatherBanks(const TFilterLane* lanes, int count, GatheredBanks& g) {
    g.banks = count > kWidth ? 2 : 1;
    for (int b = 0; b < g.banks; ++b) {
        g.used[b] = count - kWidth * b < kWidth ? count - kWidth * b : kWidth;
        g.filters[b] = GatheredFilters(lanes + kWidth * b, g.used[b]);
    }
    for (int l = 0; l < count; ++l) g.rows[l] = lanes[l].row;
}

// Up to kBankedLanes lanes.
template <typename Policy>
AVX512_INLINE void FilterLanesWith(const TFilterLane* lanes, int count, int n, Policy& policy) {
    GatheredBanks g;
    GatherBanks(lanes, count, g);
    if (g.banks == 2)
        FilterBanks<2>(g.filters, g.rows, g.used, n, policy);
    else
        FilterBanks<1>(g.filters, g.rows, g.used, n, policy);
}

// The filtered frames back into the lanes' rows.
struct StoreFiltered {
    const TFilterLane* lanes;
    int n;
    template <typename C, int Banks>
    AVX512_INLINE void Frame(C, int, const Ints (&)[Banks]) {}
    template <typename C>
    AVX512_INLINE void ChunkDone(C c, Ints* rows, int bank, int count) {
        Transpose(rows);
        const __mmask16 valid = FirstLanes(ChunkFrames(n, c));
        for (int k = 0; k < count; ++k)
            _mm512_mask_storeu_epi32(lanes[kWidth * bank + k].row + kWidth * c, valid, M(rows[k]));
    }
};

// The filtered frames mixed as they come out of the filters. The lanes take
// turns, left side and right side of each voice (a mono voice's one side
// twice: its filter runs on the same samples in both lanes, which gives the
// same bits), so the products of the even lanes are the left output's and
// those of the odd lanes the right's: each frame adds eight of each into
// its partial sums, and the partial sums are added up once for the block.
struct MixFilteredFrames {
    Words gains[2];      // each lane's ramp, before the shift, at the next frame
    Words steps[2];      // each lane's ramp step
    int shift, n;
    Longs (&partial)[2][kBlockFrames];  // [side][frame]: eight partial sums each
    SInt32 (&last)[2][kWidth];          // each lane's part of frame n - 1

    template <typename C, int Banks>
    AVX512_INLINE void Frame(C c, int i, const Ints (&frame)[Banks]) {
        const int at = kWidth * c + i;
        Longs left{}, right{};
        for (int b = 0; b < Banks; ++b) {
            const __m512i shifted = M(frame[b] >> shift), gain = M(gains[b] >> 20);
            const __m512i even = _mm512_maskz_mul_epi32(0xFF, shifted, gain);
            const __m512i odd = _mm512_maskz_mul_epi32(0xFF, M(Words(reinterpret_cast<Quads>(shifted) >> 32)),
                                                       M(Words(reinterpret_cast<Quads>(gain) >> 32)));
            left += reinterpret_cast<Longs>(even);
            right += reinterpret_cast<Longs>(odd);
            gains[b] += steps[b];
            if (at == n - 1) {
                // Saturated, back in lane order.
                const __m512i order = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
                const __m512i lanes = _mm512_permutex2var_epi32(
                    _mm512_castsi256_si512(_mm512_maskz_cvtsepi64_epi32(0xFF, even)), order,
                    _mm512_castsi256_si512(_mm512_maskz_cvtsepi64_epi32(0xFF, odd)));
                _mm512_storeu_si512(last[b], lanes);
            }
        }
        partial[0][at] += left;
        partial[1][at] += right;
    }
    template <typename C>
    AVX512_INLINE void ChunkDone(C, Ints*, int, int) {}
};

// Eight frames' partial sums (eight each) added up: lane k the sum of row k.
AVX512_INLINE Longs SumRows(const Longs* rows, int stride) {
    const __m512i even = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), odd = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
    auto pairs = [&](__m512i a, __m512i b) AVX512 __attribute__((always_inline)) {
        return _mm512_add_epi64(_mm512_permutex2var_epi64(a, even, b), _mm512_permutex2var_epi64(a, odd, b));
    };
    __m512i level[4];
    for (int k = 0; k < 4; ++k)
        level[k] = pairs(reinterpret_cast<__m512i>(rows[2 * k * stride]), reinterpret_cast<__m512i>(rows[(2 * k + 1) * stride]));
    return reinterpret_cast<Longs>(pairs(pairs(level[0], level[1]), pairs(level[2], level[3])));
}

// A run of the filter banks over voices mixed as they come out: two lanes
// each (left side, right side), voice slot k in lanes 2k and 2k + 1.
struct FilterRun {
    static constexpr int kSlots = kBankedLanes / 2;
    int voice[kSlots];  // -1: none
    const SInt32* rows[kBankedLanes];
    alignas(64) UInt32 start[kBankedLanes], delta[kBankedLanes];
};

// What lanes without a voice filter and mix: silence, at gain 0.
alignas(64) constexpr SInt32 kSilentRow[kBlockFrames] = {};

AVX512_INLINE void ClearRun(FilterRun& run) {
    for (int k = 0; k < FilterRun::kSlots; ++k) run.voice[k] = -1;
    for (int l = 0; l < kBankedLanes; ++l) {
        run.rows[l] = kSilentRow;
        run.start[l] = run.delta[l] = 0;
    }
}

// Voice v into slot k of the run, its frames fetched into its rows when
// they are not there yet.
AVX512_INLINE void AddVoice(TRenderWork& work, int v, int k, int n, FilterRun& run) {
    const TVoicePlans& plans = work.plans;
    SInt32(&rows)[2][kBlockFrames] = work.samples[v];
    if (!plans.Has(plans.fetched, v)) {
        const TBlockFrames f = plans.Frames(v);
        FetchToRowsOf(f, n, rows[0], rows[1]);
        PrefetchNextBlock(f, n);
    }
    run.voice[k] = v;
    for (int side = 0; side < 2; ++side) {
        run.rows[2 * k + side] = rows[plans.Has(plans.stereo, v) ? side : 0];
        run.start[2 * k + side] = work.control.rampStart[v][side];
        run.delta[2 * k + side] = work.control.rampDelta[v][side];
    }
}

// The run's voices through `filters` (one per bank) into the partial sums;
// each voice's last output set.
template <int Banks, typename Filters>
AVX512_INLINE void FilterRunAndMix(CDRE& e, const FilterRun& run, const Filters* filters, const int* used, int n,
                                   int shift, Longs (&partial)[2][kBlockFrames]) {
    alignas(64) SInt32 last[2][kWidth];
    MixFilteredFrames mix{{}, {}, shift, n, partial, last};
    for (int b = 0; b < Banks; ++b) {
        mix.steps[b] = reinterpret_cast<Words>(_mm512_load_si512(run.delta + kWidth * b));
        mix.gains[b] = reinterpret_cast<Words>(_mm512_load_si512(run.start + kWidth * b));
    }
    FilterBanks<Banks>(filters, run.rows, used, n, mix);
    for (int k = 0; k < Banks * kWidth / 2; ++k) {
        if (run.voice[k] < 0) continue;
        for (int side = 0; side < 2; ++side) e.voiceLastOut[run.voice[k]][side] = last[k / 8][(2 * k + side) % kWidth];
    }
}

// A group of the engine's filters runs whole when at least this many of its
// voices are filtered here; fewer are put together with others' and gathered.
constexpr int kWholeGroupVoices = kVoicesPerFilterGroup / 2;

// The groups of `voices` that run whole, as voice bits.
AVX512_INLINE UInt64 WholeGroups(UInt64 voices) {
    UInt64 whole = 0;
    for (int g = 0; g < kFilterGroups; ++g) {
        const UInt64 group = UInt64(0xFF) << (kVoicesPerFilterGroup * g);
        if (__builtin_popcountll(voices & group) >= kWholeGroupVoices) whole |= group;
    }
    return whole;
}

static_assert(kVoicesPerFilterGroup == 8 && kFilterGroupLanes == kWidth, "a group is a bank, a voice two lanes");

// Voices in whole groups of the engine's filters, two groups a run.
AVX512_INLINE void FilterGroupsAndMix(CDRE& e, TRenderWork& work, UInt64 voices, int n, int shift,
                                      Longs (&partial)[2][kBlockFrames]) {
    const int used[2] = {kWidth, kWidth};
    while (voices) {
        FilterRun run;
        ClearRun(run);
        GroupFilters filters[2];
        int banks = 0;
        for (; voices && banks < 2; ++banks) {
            const int g = __builtin_ctzll(voices) / kVoicesPerFilterGroup, first = kVoicesPerFilterGroup * g;
            const unsigned inGroup = unsigned(voices >> first) & 0xFF;
            voices &= ~(UInt64(0xFF) << first);
            for (unsigned k = inGroup; k; k &= k - 1) AddVoice(work, first + __builtin_ctz(k), 8 * banks + __builtin_ctz(k), n, run);
            const unsigned mono = inGroup & ~unsigned(work.plans.stereo >> first);
            filters[banks] = GroupFilters(e.filterGroups[g], inGroup, mono);
        }
        if (banks == 2)
            FilterRunAndMix<2>(e, run, filters, used, n, shift, partial);
        else
            FilterRunAndMix<1>(e, run, filters, used, n, shift, partial);
    }
}

// Voices whose groups have few filtered here, put together kBankedLanes
// lanes at a time, their filters gathered.
AVX512_INLINE void FilterGatheredAndMix(CDRE& e, TRenderWork& work, UInt64 voices, int n, int shift,
                                        Longs (&partial)[2][kBlockFrames]) {
    while (voices) {
        FilterRun run;
        ClearRun(run);
        TFilterLane lanes[kBankedLanes];
        int count = 0;
        for (; voices && count < FilterRun::kSlots; voices &= voices - 1, ++count) {
            const int v = __builtin_ctzll(voices);
            AddVoice(work, v, count, n, run);
            for (int side = 0; side < 2; ++side) {
                const int from = work.plans.Has(work.plans.stereo, v) ? side : 0;
                lanes[2 * count + side] = TFilterLane{work.samples[v][from], e.voiceFilter[v][from]};
            }
        }
        GatheredBanks g;
        GatherBanks(lanes, 2 * count, g);
        if (g.banks == 2)
            FilterRunAndMix<2>(e, run, g.filters, g.used, n, shift, partial);
        else
            FilterRunAndMix<1>(e, run, g.filters, g.used, n, shift, partial);
    }
}

// Filtered voices, each in two lanes.
AVX512 __attribute__((noinline)) void FilterAndMix(CDRE& e, TRenderWork& work, UInt64 voices, int n, int shift,
                                                   PairSums& sums) {
    Longs partial[2][kBlockFrames] = {};
    const UInt64 whole = WholeGroups(voices);
    FilterGroupsAndMix(e, work, voices & whole, n, shift, partial);
    FilterGatheredAndMix(e, work, voices & ~whole, n, shift, partial);
    ForEachChunk(n, [&](auto c) AVX512 __attribute__((always_inline)) {
        for (int side = 0; side < 2; ++side) {
            sums.even[c][side] += SumRows(partial[side] + kWidth * c, 2);
            sums.odd[c][side] += SumRows(partial[side] + kWidth * c + 1, 2);
        }
    });
}

// ---- Render ----

AVX512 void RenderPair(CDRE& e, TRenderWork& work, const TPairPlans& pp, int n, int shift, SInt32 (*out)[kBlockFrames]) {
    PairSums sums{};
    FetchAndMix<true, false>(e, work, pp.plain[1][0], n, shift, sums);
    FetchAndMix<true, true>(e, work, pp.plain[1][1], n, shift, sums);
    FetchAndMix<false, false>(e, work, pp.plain[0][0], n, shift, sums);
    FetchAndMix<false, true>(e, work, pp.plain[0][1], n, shift, sums);
    MixRows(e, work, pp.rows, n, shift, sums);
    if (pp.filtered) FilterAndMix(e, work, pp.filtered, n, shift, sums);
    StoreSums(sums, n, out);
}

}  // namespace

AVX512 void FetchPlainAvx512(const TBlockFrames& b, int n, SInt32* left, SInt32* right) {
    FetchToRowsOf(b, n, left, right);
}

AVX512 void FilterLanesAvx512(const TFilterLane* lanes, int count, int n) {
    for (int first = 0; first < count; first += kBankedLanes) {
        const TFilterLane* group = lanes + first;
        StoreFiltered store{group, n};
        FilterLanesWith(group, count - first < kBankedLanes ? count - first : kBankedLanes, n, store);
    }
}

void RenderPlannedAvx512(CDRE& e, TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames]) {
    for (int pair = 0; pair < kOutputPairs; ++pair) {
        const TPairPlans& pp = work.byPair[pair];
        if (pp.All()) RenderPair(e, work, pp, n, shift, out[pair]);
    }
}

}  // namespace kernels
