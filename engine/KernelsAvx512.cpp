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

// The lanes' filters: the address of each one's fields, eight lanes a register.
struct FilterAddresses {
    __m512i half[2];
    __mmask8 used[2];
};

AVX512_INLINE FilterAddresses AddressesOf(const TFilterLane* lanes, int count) {
    // A lane is a row pointer and a filter pointer: the odd quadwords.
    const __m512i odd = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
    FilterAddresses a;
    for (int h = 0; h < 2; ++h) {
        const int in = count - 8 * h < 0 ? 0 : count - 8 * h > 8 ? 8 : count - 8 * h;
        const auto* from = reinterpret_cast<const SInt64*>(lanes + 8 * h);
        const __mmask8 first = in >= 4 ? 0xFF : __mmask8((1u << (2 * in)) - 1);
        const __mmask8 second = in <= 4 ? 0 : __mmask8((1u << (2 * (in - 4))) - 1);
        a.half[h] = _mm512_permutex2var_epi64(_mm512_maskz_loadu_epi64(first, from), odd,
                                              _mm512_maskz_loadu_epi64(second, from + 8));
        a.used[h] = __mmask8((1u << in) - 1);
    }
    return a;
}

// One float field of the lanes' filters (0 in absent lanes).
AVX512_INLINE Floats GatherField(const FilterAddresses& a, std::ptrdiff_t offset) {
    const void* base = reinterpret_cast<const void*>(offset);
    const __m256 low = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), a.used[0], a.half[0], base, 1);
    const __m256 high = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), a.used[1], a.half[1], base, 1);
    return __builtin_shufflevector(reinterpret_cast<Floats8>(low), reinterpret_cast<Floats8>(high), 0, 1, 2, 3, 4,
                                   5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

AVX512_INLINE void ScatterField(const FilterAddresses& a, std::ptrdiff_t offset, Floats values) {
    void* base = reinterpret_cast<void*>(offset);
    const Floats8 low = __builtin_shufflevector(values, values, 0, 1, 2, 3, 4, 5, 6, 7);
    const Floats8 high = __builtin_shufflevector(values, values, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm512_mask_i64scatter_ps(base, a.used[0], a.half[0], reinterpret_cast<__m256>(low), 1);
    _mm512_mask_i64scatter_ps(base, a.used[1], a.half[1], reinterpret_cast<__m256>(high), 1);
}

// Where each field lies in a filter object.
struct FilterFields {
    std::ptrdiff_t nb0, nb1, nb2, na1, na2, gain, x1, x2, y1, y2;
};

inline FilterFields FieldsOf(const CNewLowPass& f) {
    auto at = [&](const float& field) {
        return reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&f);
    };
    return {at(f.nb0), at(f.nb1), at(f.nb2), at(f.na1), at(f.na2), at(f.gain), at(f.x1), at(f.x2), at(f.y1), at(f.y2)};
}

AVX512_INLINE FilterBankState TakeFilters(const FilterAddresses& a, const FilterFields& f) {
    return {GatherField(a, f.nb0), GatherField(a, f.nb1), GatherField(a, f.nb2), GatherField(a, f.na1),
            GatherField(a, f.na2), GatherField(a, f.gain), GatherField(a, f.x1),  GatherField(a, f.x2),
            GatherField(a, f.y1),  GatherField(a, f.y2)};
}

AVX512_INLINE void KeepHistory(const FilterBankState& s, const FilterAddresses& a, const FilterFields& f) {
    ScatterField(a, f.x1, s.x1);
    ScatterField(a, f.x2, s.x2);
    ScatterField(a, f.y1, s.y1);
    ScatterField(a, f.y2, s.y2);
}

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
// lanes' rows transposed so that a register holds one frame of every lane,
// the filters stepped frame by frame, each frame handed to
// `policy.Frame(chunk, frame, registers)` (one per bank) as it comes out,
// and the chunk's registers to `policy.ChunkDone(chunk, registers, bank, lanes)`
// after the last (frames past n undefined). The banks' steps alternate:
// each is a chain of dependent operations, and the other fills the time it
// waits.
template <int Banks, typename Policy>
AVX512_INLINE void FilterBanks(const TFilterLane* lanes, int count, int n, Policy& policy) {
    const FilterFields fields = FieldsOf(*lanes[0].filter);
    FilterAddresses addresses[Banks];
    FilterBankState state[Banks];
    int used[Banks];
    for (int b = 0; b < Banks; ++b) {
        used[b] = count - kWidth * b < kWidth ? count - kWidth * b : kWidth;
        addresses[b] = AddressesOf(lanes + kWidth * b, used[b]);
        state[b] = TakeFilters(addresses[b], fields);
    }
    ForEachChunk(n, [&](auto c) AVX512 __attribute__((always_inline)) {
        Ints rows[Banks][kWidth];
        for (int b = 0; b < Banks; ++b) {
            for (int k = 0; k < kWidth; ++k)
                rows[b][k] = k < used[b] ? I(_mm512_loadu_si512(lanes[kWidth * b + k].row + kWidth * c)) : Ints{};
            Transpose(rows[b]);
        }
        auto step = [&](int i) AVX512 __attribute__((always_inline)) {
            Ints frame[Banks];
            for (int b = 0; b < Banks; ++b) {
                FilterStep(state[b], rows[b][i]);
                frame[b] = rows[b][i];
            }
            policy.Frame(c, i, frame);
        };
        const int frames = ChunkFrames(n, c);
        if (frames == kWidth) {
            // Unrolled: the histories move from register to register for free.
#pragma GCC unroll 16
            for (int i = 0; i < kWidth; ++i) step(i);
        } else {
            for (int i = 0; i < frames; ++i) step(i);
        }
        for (int b = 0; b < Banks; ++b) policy.ChunkDone(c, rows[b], b, used[b]);
    });
    for (int b = 0; b < Banks; ++b) KeepHistory(state[b], addresses[b], fields);
}

constexpr int kBankedLanes = 2 * kWidth;

// Up to kBankedLanes lanes.
template <typename Policy>
AVX512_INLINE void FilterLanesWith(const TFilterLane* lanes, int count, int n, Policy& policy) {
    if (count > kWidth)
        FilterBanks<2>(lanes, count, n, policy);
    else
        FilterBanks<1>(lanes, count, n, policy);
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

// Filtered voices kBankedLanes lanes at a time, each voice in two lanes.
AVX512 __attribute__((noinline)) void FilterAndMix(CDRE& e, TRenderWork& work, UInt64 voices, int n, int shift,
                                                   PairSums& sums) {
    const TVoicePlans& plans = work.plans;
    Longs partial[2][kBlockFrames] = {};
    constexpr int kVoicesPerGroup = kBankedLanes / 2;
    while (voices) {
        int group[kVoicesPerGroup], count = 0;
        for (; voices && count < kVoicesPerGroup; voices &= voices - 1) group[count++] = __builtin_ctzll(voices);
        TFilterLane lanes[kBankedLanes];
        alignas(64) UInt32 start[kBankedLanes] = {}, delta[kBankedLanes] = {};
        for (int k = 0; k < count; ++k) {
            const int v = group[k];
            SInt32(&rows)[2][kBlockFrames] = work.samples[v];
            if (!plans.Has(plans.fetched, v)) {
                const TBlockFrames f = plans.Frames(v);
                FetchToRowsOf(f, n, rows[0], rows[1]);
                PrefetchNextBlock(f, n);
            }
            for (int side = 0; side < 2; ++side) {
                const int from = plans.Has(plans.stereo, v) ? side : 0;
                lanes[2 * k + side] = TFilterLane{rows[from], e.voiceFilter[v][from]};
                start[2 * k + side] = work.control.rampStart[v][side];
                delta[2 * k + side] = work.control.rampDelta[v][side];
            }
        }
        alignas(64) SInt32 last[2][kWidth];
        MixFilteredFrames mix{{}, {}, shift, n, partial, last};
        for (int b = 0; b < 2; ++b) {
            mix.steps[b] = reinterpret_cast<Words>(_mm512_load_si512(delta + kWidth * b));
            mix.gains[b] = reinterpret_cast<Words>(_mm512_load_si512(start + kWidth * b));
        }
        FilterLanesWith(lanes, 2 * count, n, mix);
        for (int k = 0; k < count; ++k)
            for (int side = 0; side < 2; ++side) e.voiceLastOut[group[k]][side] = last[k / 8][(2 * k + side) % kWidth];
    }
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
