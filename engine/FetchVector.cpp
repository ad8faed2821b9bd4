#include "engine/FetchVector.h"

#include "engine/CpuFeatures.h"

#include <immintrin.h>

namespace fetch {
namespace {

// frames: frame 0's first sample (past the four-byte lead). Frame i of the
// block lies at ((pos & 4095) + i * inc) >> 12 frames after frame pos >> 12.
// Each sample is the little-endian word that ends with its last byte, its own
// bytes kept, shifted right by 8; the interpolation
// ((s0 << 8) + d * frac) >> 8 with d = (s1 - s0) >> 4 is computed as
// s0 + d * (frac >> 8) + ((d * (frac & 255)) >> 8), which is the same value
// without a product wider than 32 bits.
// The low 32 bits of each 64-bit lane of two vectors, as eight 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i LowHalves(__m256i first4, __m256i next4) {
    const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(first4, pick),
                                     _mm256_permutevar8x32_epi32(next4, pick), 0x20);
}

// A sample at bit `at` of each 64-bit lane, moved so that it ends at bit 31 of
// the lane's low half: what the sample's own word holds in its top bytes.
template <int Bytes, int At>
__attribute__((target("avx2"))) inline __m256i SampleWords(__m256i first4, __m256i next4) {
    constexpr int right = At + 8 * Bytes - 32;
    if constexpr (right > 0)
        return LowHalves(_mm256_srli_epi64(first4, right), _mm256_srli_epi64(next4, right));
    else if constexpr (right < 0)
        return LowHalves(_mm256_slli_epi64(first4, -right), _mm256_slli_epi64(next4, -right));
    else
        return LowHalves(first4, next4);
}

template <int Bytes, int Channels>
__attribute__((target("avx2"))) void RunPlainAvx2(const char* frames, UInt64 pos, UInt64 inc, int n,
                                                   SInt32* left, SInt32* right) {
    constexpr int stride = Bytes * Channels;
    constexpr UInt32 mask = Bytes == 4 ? 0xFFFFFFFFu : ~((1u << (8 * (4 - Bytes))) - 1);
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
        const __m256i fracHigh = _mm256_srli_epi32(frac, 8);
        const __m256i fracLow = _mm256_and_si256(frac, _mm256_set1_epi32(255));
        const __m256i offset = _mm256_mullo_epi32(frame, _mm256_set1_epi32(stride));
        if constexpr (Channels == 2 && (Bytes == 2 || Bytes == 3)) {
            // 64-bit gathers: one holds both sides of frame f, and for 16-bit
            // samples frame f + 1's too; a second, 4 bytes on, holds frame
            // f + 1's 24-bit samples.
            const long long* at = reinterpret_cast<const long long*>(base + (4 - Bytes));
            const long long* later = reinterpret_cast<const long long*>(base + (4 - Bytes) + (Bytes == 3 ? 4 : 0));
            const __m128i offLow = _mm256_castsi256_si128(offset), offHigh = _mm256_extracti128_si256(offset, 1);
            const __m256i maskLow = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(valid));
            const __m256i maskHigh = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(valid, 1));
            const __m256i a0 = _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), at, offLow, maskLow, 1);
            const __m256i a1 = _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), at, offHigh, maskHigh, 1);
            __m256i b0 = a0, b1 = a1;
            if constexpr (Bytes == 3) {
                b0 = _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), later, offLow, maskLow, 1);
                b1 = _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), later, offHigh, maskHigh, 1);
            }
            constexpr int nextLeft = Bytes == 3 ? 16 : 32, nextRight = Bytes == 3 ? 40 : 48;
            const __m256i words[2][2] = {
                {SampleWords<Bytes, 0>(a0, a1), SampleWords<Bytes, nextLeft>(b0, b1)},
                {SampleWords<Bytes, 8 * Bytes>(a0, a1), SampleWords<Bytes, nextRight>(b0, b1)}};
            for (int c = 0; c < 2; ++c) {
                const __m256i s0 = _mm256_srai_epi32(_mm256_and_si256(words[c][0], keep), 8);
                const __m256i s1 = _mm256_srai_epi32(_mm256_and_si256(words[c][1], keep), 8);
                const __m256i d = _mm256_srai_epi32(_mm256_sub_epi32(s1, s0), 4);
                const __m256i value = _mm256_add_epi32(
                    s0, _mm256_add_epi32(_mm256_mullo_epi32(d, fracHigh),
                                         _mm256_srai_epi32(_mm256_mullo_epi32(d, fracLow), 8)));
                _mm256_maskstore_epi32(reinterpret_cast<int*>((c == 0 ? left : right) + i), valid, value);
            }
            continue;
        }
        if constexpr (Channels == 1 && Bytes <= 2) {
            // One word holds both neighbours: the one ending with frame f + 1's
            // last byte has frame f's sample just below it.
            const int* at = reinterpret_cast<const int*>(base + Bytes);
            const __m256i w = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), at, offset, valid, 1);
            const __m256i s0 = _mm256_srai_epi32(_mm256_and_si256(_mm256_slli_epi32(w, 8 * Bytes), keep), 8);
            const __m256i s1 = _mm256_srai_epi32(_mm256_and_si256(w, keep), 8);
            const __m256i d = _mm256_srai_epi32(_mm256_sub_epi32(s1, s0), 4);
            const __m256i value = _mm256_add_epi32(
                s0, _mm256_add_epi32(_mm256_mullo_epi32(d, fracHigh),
                                     _mm256_srai_epi32(_mm256_mullo_epi32(d, fracLow), 8)));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(left + i), valid, value);
            continue;
        }
        for (int c = 0; c < Channels; ++c) {
            const int* at = reinterpret_cast<const int*>(base + c * Bytes);
            const int* next = reinterpret_cast<const int*>(base + c * Bytes + stride);
            const __m256i w0 = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), at, offset, valid, 1);
            const __m256i w1 = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), next, offset, valid, 1);
            const __m256i s0 = _mm256_srai_epi32(_mm256_and_si256(w0, keep), 8);
            const __m256i s1 = _mm256_srai_epi32(_mm256_and_si256(w1, keep), 8);
            const __m256i d = _mm256_srai_epi32(_mm256_sub_epi32(s1, s0), 4);
            const __m256i value = _mm256_add_epi32(
                s0, _mm256_add_epi32(_mm256_mullo_epi32(d, fracHigh),
                                     _mm256_srai_epi32(_mm256_mullo_epi32(d, fracLow), 8)));
            _mm256_maskstore_epi32(reinterpret_cast<int*>((c == 0 ? left : right) + i), valid, value);
        }
    }
}

}  // namespace

PlainFn VectorPlainFetch(int bytes, int channels) {
    if (!CpuHasAvx2() || bytes < 1 || bytes > 4 || channels < 1 || channels > 2) return nullptr;
    static constexpr PlainFn table[4][2] = {{RunPlainAvx2<1, 1>, RunPlainAvx2<1, 2>},
                                            {RunPlainAvx2<2, 1>, RunPlainAvx2<2, 2>},
                                            {RunPlainAvx2<3, 1>, RunPlainAvx2<3, 2>},
                                            {RunPlainAvx2<4, 1>, RunPlainAvx2<4, 2>}};
    return table[bytes - 1][channels - 1];
}

}  // namespace fetch
