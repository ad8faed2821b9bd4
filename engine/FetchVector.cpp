// The plain-block sample fetch eight frames at a time with AVX2 (loads and
// shuffles, gathers only for mono voices that step over two frames).
// Integer arithmetic only, so it gives exactly the scalar fetch's values.
#include "engine/RenderKernels.h"
#include "engine/SampleWords.h"

#include <immintrin.h>

#include <cstring>

namespace kernels {
namespace {

using namespace fetch;

// frames: frame 0's first sample (past the four-byte lead). Frame i of the
// block lies at ((pos & 4095) + i * inc) >> 12 frames after frame pos >> 12.
// Each sample is the little-endian word that ends with its last byte, its own
// bytes kept, shifted right by 8; the interpolation
// ((s0 << 8) + d * frac) >> 8 with d = (s1 - s0) >> 4 is computed as
// s0 + d * (frac >> 8) + ((d * (frac & 255)) >> 8), which is the same value
// without a product wider than 32 bits.
// ((s0 << 8) + d * frac) >> 8 for eight lanes, d = (s1 - s0) >> 4.
__attribute__((target("avx2"))) inline __m256i InterpolateLanes(__m256i s0, __m256i s1, __m256i frac) {
    const __m256i d = _mm256_srai_epi32(_mm256_sub_epi32(s1, s0), 4);
    const __m256i high = _mm256_srli_epi32(frac, 8), low = _mm256_and_si256(frac, _mm256_set1_epi32(255));
    return _mm256_add_epi32(
        s0, _mm256_add_epi32(_mm256_mullo_epi32(d, high), _mm256_srai_epi32(_mm256_mullo_epi32(d, low), 8)));
}

// Eight lanes to out, or the first `count` of them when fewer remain.
__attribute__((target("avx2"))) inline void StoreLanes(SInt32* out, __m256i valid, int count, __m256i value) {
    if (count >= 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
    else
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out), valid, value);
}

// Stereo 16- and 24-bit frames: frames f and f + 1 of an output frame lie in
// 8 (16-bit) or 12 (24-bit) adjacent bytes, so one load per output frame
// brings both neighbours of both sides. Output frames j and j + 4 share a
// vector (one per 128-bit half); a byte shuffle puts each sample at the top
// of its 32-bit lane (left f, right f, left f + 1, right f + 1), and two
// rounds of unpacking give one vector per sample kind in frame order.
template <int Bytes>
__attribute__((target("avx2"))) inline __m128i FramePair(const char* frames, UInt32 rel) {
    const char* f = frames + UInt64(rel >> 12) * (2 * Bytes);
    if constexpr (Bytes == 2)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f));
    else
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(f - 4));  // the 12 bytes end the 16
}

template <int Bytes>
__attribute__((target("avx2"))) inline void StereoNeighbours(const char* frames, UInt32 start, UInt32 inc, int count,
                                                             __m256i frac, __m256i valid, SInt32* left, SInt32* right) {
    const __m256i spread = Bytes == 2 ? _mm256_setr_epi8(-1, -1, 0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7,
                                                         -1, -1, 0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1, -1, 6, 7)
                                      : _mm256_setr_epi8(-1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15,
                                                         -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15);
    __m256i r[4];
    for (int j = 0; j < 4; ++j) {
        // lanes past count repeat the last frame: nothing beyond it is read
        const int low = j < count ? j : count - 1, high = j + 4 < count ? j + 4 : count - 1;
        const __m256i both = _mm256_inserti128_si256(
            _mm256_castsi128_si256(FramePair<Bytes>(frames, start + UInt32(low) * inc)),
            FramePair<Bytes>(frames, start + UInt32(high) * inc), 1);
        r[j] = _mm256_srai_epi32(_mm256_shuffle_epi8(both, spread), 8);
    }
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    StoreLanes(left, valid, count,
               InterpolateLanes(_mm256_unpacklo_epi64(t0, t2), _mm256_unpacklo_epi64(t1, t3), frac));
    StoreLanes(right, valid, count,
               InterpolateLanes(_mm256_unpackhi_epi64(t0, t2), _mm256_unpackhi_epi64(t1, t3), frac));
}

// Entries from[pick] of sixteen: the low three bits of pick choose within a
// group of eight, `upper` (pick > 7) chooses the group.
__attribute__((target("avx2"))) inline __m256i PickEntries(const SInt32* from, __m256i pick, __m256i upper) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 8));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, pick), _mm256_permutevar8x32_epi32(high, pick), upper);
}

// Blocks that step at most two frames per output frame: the frames the block
// touches are decoded once into a small window, and each group of eight
// output frames picks its neighbours from sixteen window entries with two
// permutes and a blend (the eight frames lie within sixteen source frames).
constexpr UInt64 kWindowIncrementLimit = 8192;

// Mono 16-bit samples stepping at most one frame per output frame, straight
// from the sample data: each group of eight output frames reads its nine
// frames as two overlapping loads of eight (frames from b and from b + 1),
// with b moved back where nine frames from it would pass the span. No
// window: its stores would still be on their way when the loads came.
__attribute__((target("avx2"))) inline void RunNineFrames16(const char* first, UInt32 rel0, UInt32 inc, int n,
                                                            int span, SInt32* left) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(inc)));
    for (int i = 0; i < n; i += 8) {
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
        const UInt32 start = rel0 + UInt32(i) * inc;
        const int base = int(start >> 12) < span - 9 ? int(start >> 12) : span - 9;
        const __m256i rel = _mm256_add_epi32(_mm256_set1_epi32(int(start)), steps);
        const __m256i pick = _mm256_sub_epi32(_mm256_srli_epi32(rel, 12), _mm256_set1_epi32(base));
        const __m256i frac = _mm256_and_si256(rel, _mm256_set1_epi32(4095));
        const char* at = first + base * 2;
        const __m256i from0 =
            _mm256_slli_epi32(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))), 8);
        const __m256i from1 =
            _mm256_slli_epi32(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2))), 8);
        StoreLanes(left + i, valid, n - i,
                   InterpolateLanes(_mm256_permutevar8x32_epi32(from0, pick), _mm256_permutevar8x32_epi32(from1, pick),
                                    frac));
    }
}

template <int Bytes, int Channels, bool Within8>
__attribute__((target("avx2"))) void RunWindowAvx2(const char* frames, UInt64 pos, UInt64 inc, int n, SInt32* left,
                                                    SInt32* right) {
    constexpr int stride = Bytes * Channels;
    const char* first = frames + (pos >> 12) * UInt64(stride);
    const UInt32 rel0 = UInt32(pos & 4095);
    const int span = int((rel0 + UInt32(n - 1) * UInt32(inc)) >> 12) + 2;  // frames up to the last partner
    if constexpr (Bytes == 2 && Channels == 1 && Within8) {
        if (span >= 9) {
            RunNineFrames16(first, rel0, UInt32(inc), n, span, left);
            return;
        }
    }
    alignas(32) SInt32 window[Channels][2 * kBlockFrames + 24];
    int decoded = 0;
    if constexpr (Bytes == 2 && Channels == 1) {
        // Eight 16-bit samples at a time, as far as whole groups reach.
        for (; decoded + 8 <= span; decoded += 8) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + decoded * 2));
            _mm256_store_si256(reinterpret_cast<__m256i*>(window[0] + decoded),
                               _mm256_slli_epi32(_mm256_cvtepi16_epi32(raw), 8));
        }
    }
    if constexpr (Bytes == 2 && Channels == 2) {
        // Four frames (16 bytes) at a time: widened, then left and right apart.
        const __m256i apart = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        for (; decoded + 4 <= span; decoded += 4) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + decoded * 4));
            const __m256i both = _mm256_permutevar8x32_epi32(_mm256_slli_epi32(_mm256_cvtepi16_epi32(raw), 8), apart);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(window[0] + decoded), _mm256_castsi256_si128(both));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(window[Channels - 1] + decoded),
                             _mm256_extracti128_si256(both, 1));
        }
    }
    if constexpr (Bytes == 3 && Channels == 2) {
        // Two frames (12 of 16 bytes read) at a time: each sample's three bytes
        // to the top of a 32-bit lane, shifted down, left and right apart.
        const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11);
        for (; (decoded + 2) * 6 + 4 <= span * 6; decoded += 2) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + decoded * 6));
            const __m128i samples = _mm_srai_epi32(_mm_shuffle_epi8(raw, spread), 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(window[0] + decoded), samples);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(window[Channels - 1] + decoded),
                             _mm_unpackhi_epi64(samples, samples));
        }
    }
    for (int c = 0; c < Channels; ++c) {
        for (int k = decoded; k < span; ++k) window[c][k] = SampleAt<Bytes>(first + k * stride + c * Bytes);
        for (int k = span; k < span + 16; ++k) window[c][k] = 0;
    }
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(inc)));
    for (int i = 0; i < n; i += 8) {
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
        const UInt32 start = rel0 + UInt32(i) * UInt32(inc);
        const int base = int(start >> 12);
        const __m256i rel = _mm256_add_epi32(_mm256_set1_epi32(int(start)), steps);
        const __m256i pick = _mm256_sub_epi32(_mm256_srli_epi32(rel, 12), _mm256_set1_epi32(base));
        const __m256i frac = _mm256_and_si256(rel, _mm256_set1_epi32(4095));
        if (Within8) {
            // At most one frame per output frame: the eight frames lie within
            // eight window entries, one permute per neighbour.
            for (int c = 0; c < Channels; ++c) {
                const SInt32* from = window[c] + base;
                const __m256i s0 = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), pick);
                const __m256i s1 = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 1)), pick);
                StoreLanes((c == 0 ? left : right) + i, valid, n - i, InterpolateLanes(s0, s1, frac));
            }
            continue;
        }
        const __m256i upper = _mm256_cmpgt_epi32(pick, _mm256_set1_epi32(7));
        for (int c = 0; c < Channels; ++c) {
            const __m256i value = InterpolateLanes(PickEntries(window[c] + base, pick, upper),
                                                   PickEntries(window[c] + base + 1, pick, upper), frac);
            StoreLanes((c == 0 ? left : right) + i, valid, n - i, value);
        }
    }
}

template <int Bytes, int Channels>
__attribute__((target("avx2"))) void RunPlainAvx2(const char* frames, UInt64 pos, UInt64 inc, int n,
                                                   SInt32* left, SInt32* right) {
    if (inc <= 4096) {
        RunWindowAvx2<Bytes, Channels, true>(frames, pos, inc, n, left, right);
        return;
    }
    if (inc <= kWindowIncrementLimit) {
        RunWindowAvx2<Bytes, Channels, false>(frames, pos, inc, n, left, right);
        return;
    }
    constexpr int stride = Bytes * Channels;
    constexpr UInt32 mask = kByteMask[Bytes];
    const char* base = frames + (pos >> 12) * UInt64(stride) + (Bytes - 4);
    const UInt32 rel0 = UInt32(pos & 4095);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(inc)));
    const __m256i keep = _mm256_set1_epi32(int(mask));
    for (int i = 0; i < n; i += 8) {
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
        const __m256i rel = _mm256_add_epi32(_mm256_set1_epi32(int(rel0 + UInt32(i) * UInt32(inc))), steps);
        const __m256i frame = _mm256_srli_epi32(rel, 12);
        const __m256i frac = _mm256_and_si256(rel, _mm256_set1_epi32(4095));
        const __m256i offset = _mm256_mullo_epi32(frame, _mm256_set1_epi32(stride));
        if constexpr (Channels == 2 && (Bytes == 2 || Bytes == 3)) {
            StereoNeighbours<Bytes>(frames + (pos >> 12) * UInt64(stride), rel0 + UInt32(i) * UInt32(inc), UInt32(inc), n - i, frac, valid,
                                    left + i, right + i);
            continue;
        }
        if constexpr (Channels == 1 && Bytes <= 2) {
            // One word holds both neighbours: the one ending with frame f + 1's
            // last byte has frame f's sample just below it.
            const int* at = reinterpret_cast<const int*>(base + Bytes);
            const __m256i w = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), at, offset, valid, 1);
            const __m256i s0 = _mm256_srai_epi32(_mm256_and_si256(_mm256_slli_epi32(w, 8 * Bytes), keep), 8);
            const __m256i s1 = _mm256_srai_epi32(_mm256_and_si256(w, keep), 8);
            const __m256i value = InterpolateLanes(s0, s1, frac);
            StoreLanes(left + i, valid, n - i, value);
            continue;
        }
        for (int c = 0; c < Channels; ++c) {
            const int* at = reinterpret_cast<const int*>(base + c * Bytes);
            const int* next = reinterpret_cast<const int*>(base + c * Bytes + stride);
            const __m256i w0 = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), at, offset, valid, 1);
            const __m256i w1 = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), next, offset, valid, 1);
            const __m256i s0 = _mm256_srai_epi32(_mm256_and_si256(w0, keep), 8);
            const __m256i s1 = _mm256_srai_epi32(_mm256_and_si256(w1, keep), 8);
            const __m256i value = InterpolateLanes(s0, s1, frac);
            StoreLanes((c == 0 ? left : right) + i, valid, n - i, value);
        }
    }
}

}  // namespace

void FetchPlainAvx2(const TBlockFrames& b, int n, SInt32* left, SInt32* right) {
    using Plain = void (*)(const char*, UInt64, UInt64, int, SInt32*, SInt32*);
    static constexpr Plain table[4][2] = {{RunPlainAvx2<1, 1>, RunPlainAvx2<1, 2>},
                                          {RunPlainAvx2<2, 1>, RunPlainAvx2<2, 2>},
                                          {RunPlainAvx2<3, 1>, RunPlainAvx2<3, 2>},
                                          {RunPlainAvx2<4, 1>, RunPlainAvx2<4, 2>}};
    table[b.bytes - 1][b.stride == b.bytes ? 0 : 1](b.first, b.rel, b.inc, n, left, right);
}

}  // namespace kernels
