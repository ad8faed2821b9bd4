// The mix of the planned voices' rows into the output pairs, baseline and
// AVX2: the sum over the voices of each frame shifted right by `shift` and
// times each side's gain, a voice adding only the frames it produced (a mono
// voice its left samples to both sides), exact in 64 bits and saturated to
// 32 bits. The sums are exact, so the order of voices is free; work.mix
// holds them on the way.
#include <immintrin.h>

#include <cstring>

#include "engine/RenderKernels.h"
#include "engine/SaturatingMath.h"

namespace kernels {
namespace {

inline const SInt32* SideSamples(const TRenderWork& work, int v, int side) {
    return work.samples[v][side == 1 && work.plans.Has(work.plans.stereo, v) ? 1 : 0];
}

void MixFrames(const TRenderWork& work, int v, SInt64 (*pair)[kBlockFrames], int shift) {
    for (int side = 0; side < 2; ++side) {
        const SInt32* samples = SideSamples(work, v, side);
        for (int i = 0; i < work.plans.produced[v]; ++i)
            pair[side][i] += SInt64(samples[i] >> shift) * SInt64(GainAt(work, v, side, i));
    }
}

void SaturateInto(const SInt64 (*pair)[kBlockFrames], int n, SInt32 (*out)[kBlockFrames]) {
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < n; ++i) out[side][i] = SaturateToInt32(pair[side][i]);
}

// Eight 64-bit sums saturated to 32 bits (SaturateToInt32's values).
__attribute__((target("avx2"))) inline __m128i Saturate4(__m256i sums) {
    const __m256i highest = _mm256_set1_epi64x(0x7FFFFFFF), lowest = _mm256_set1_epi64x(-0x7FFFFFFFLL - 1);
    sums = _mm256_blendv_epi8(sums, highest, _mm256_cmpgt_epi64(sums, highest));
    sums = _mm256_blendv_epi8(sums, lowest, _mm256_cmpgt_epi64(lowest, sums));
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(sums, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// One pair, sixteen frames from `from`: the sum of the voices that produced
// the whole block is kept in registers, as 64-bit products of the even and of
// the odd frames (one signed 32 x 32 -> 64 multiply each; the gains are below
// 2^12, so signed is exact), then put back in frame order: saturated into
// `out` when it is given, else stored in `pair`.
__attribute__((target("avx2"))) void MixSixteen(const TRenderWork& work, UInt64 voices, int from, int shift,
                                                SInt64 (*pair)[kBlockFrames], SInt32 (*out)[kBlockFrames]) {
    const __m128i by = _mm_cvtsi32_si128(shift);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i even[2][2], odd[2][2];  // [side][eight-frame half]
    for (int side = 0; side < 2; ++side)
        for (int h = 0; h < 2; ++h) even[side][h] = odd[side][h] = _mm256_setzero_si256();
    for (; voices; voices &= voices - 1) {
        const int v = __builtin_ctzll(voices);
        const bool stereo = work.plans.Has(work.plans.stereo, v);
        __m256i ramp[2], eight[2];
        for (int side = 0; side < 2; ++side) {
            const UInt32 delta = work.control.rampDelta[v][side];
            ramp[side] = _mm256_add_epi32(_mm256_set1_epi32(int(work.control.rampStart[v][side] + UInt32(from) * delta)),
                                          _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(delta))));
            eight[side] = _mm256_set1_epi32(int(8 * delta));
        }
        const SInt32* left = work.samples[v][0] + from;
        const SInt32* right = work.samples[v][1] + from;
        for (int h = 0; h < 2; ++h) {
            __m256i s[2], sOdd[2];
            s[0] = _mm256_sra_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + 8 * h)), by);
            sOdd[0] = _mm256_srli_epi64(s[0], 32);
            if (stereo) {
                s[1] = _mm256_sra_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + 8 * h)), by);
                sOdd[1] = _mm256_srli_epi64(s[1], 32);
            } else {
                s[1] = s[0];
                sOdd[1] = sOdd[0];
            }
            for (int side = 0; side < 2; ++side) {
                const __m256i g = _mm256_srli_epi32(h ? _mm256_add_epi32(ramp[side], eight[side]) : ramp[side], 20);
                even[side][h] = _mm256_add_epi64(even[side][h], _mm256_mul_epi32(s[side], g));
                odd[side][h] = _mm256_add_epi64(odd[side][h], _mm256_mul_epi32(sOdd[side], _mm256_srli_epi64(g, 32)));
            }
        }
    }
    for (int side = 0; side < 2; ++side) {
        for (int h = 0; h < 2; ++h) {
            // even: frames 0 2 | 4 6, odd: 1 3 | 5 7 (of this half)
            const __m256i low = _mm256_unpacklo_epi64(even[side][h], odd[side][h]);   // 0 1 | 4 5
            const __m256i high = _mm256_unpackhi_epi64(even[side][h], odd[side][h]);  // 2 3 | 6 7
            const __m256i first = _mm256_permute2x128_si256(low, high, 0x20), second = _mm256_permute2x128_si256(low, high, 0x31);
            const int at = from + 8 * h;
            if (out) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[side] + at),
                                    _mm256_set_m128i(Saturate4(second), Saturate4(first)));
            } else {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair[side] + at), first);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair[side] + at + 4), second);
            }
        }
    }
}

}  // namespace

void MixBaseline(TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames]) {
    std::memset(work.mix, 0, sizeof work.mix);
    for (UInt64 voices = work.plans.voices; voices; voices &= voices - 1) {
        const int v = __builtin_ctzll(voices);
        MixFrames(work, v, work.mix[work.plans.pair[v]], shift);
    }
    for (int pair = 0; pair < kOutputPairs; ++pair) SaturateInto(work.mix[pair], n, out[pair]);
}

__attribute__((target("avx2"))) void MixAvx2(TRenderWork& work, int n, int shift, SInt32 (*out)[2][kBlockFrames]) {
    UInt64 whole[kOutputPairs] = {}, part[kOutputPairs] = {};
    for (UInt64 voices = work.plans.voices; voices; voices &= voices - 1) {
        const int v = __builtin_ctzll(voices);
        (work.plans.produced[v] == n ? whole : part)[work.plans.pair[v]] |= UInt64(1) << v;
    }
    for (int pair = 0; pair < kOutputPairs; ++pair) {
        if ((whole[pair] | part[pair]) == 0) continue;  // the output stays silent
        // A whole block of whole voices goes straight out; otherwise the sums
        // wait in the mix for the rest. Frames from n on are computed from
        // whatever the sample rows hold there and never read.
        const bool direct = n == kBlockFrames && part[pair] == 0;
        for (int from = 0; from < n; from += 16)
            MixSixteen(work, whole[pair], from, shift, work.mix[pair], direct ? out[pair] : nullptr);
        if (direct) continue;
        for (UInt64 voices = part[pair]; voices; voices &= voices - 1)
            MixFrames(work, __builtin_ctzll(voices), work.mix[pair], shift);
        SaturateInto(work.mix[pair], n, out[pair]);
    }
}

}  // namespace kernels
