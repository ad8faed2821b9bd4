#include "engine/MixKernel.h"

#include <immintrin.h>

#include "engine/CpuFeatures.h"

namespace {

inline SInt64 Contribution(const SInt32* samples, int i, int shift, UInt32 start, UInt32 delta) {
    return SInt64(samples[i] >> shift) * SInt64((start + UInt32(i) * delta) >> 20);
}

void MixFrames(const TVoicePlan& plan, SInt64 (*pair)[kBlockFrames], const SInt32* left, const SInt32* right,
               int shift, int from) {
    for (int i = from; i < plan.produced; ++i) {
        pair[0][i] += Contribution(left, i, shift, plan.rampStart[0], plan.rampDelta[0]);
        pair[1][i] += Contribution(right, i, shift, plan.rampStart[1], plan.rampDelta[1]);
    }
}

// Four frames at a time: samples and gains widened to 64 bits, one signed
// 32 x 32 -> 64 multiply each (the gains are below 2^12, so signed is exact).
__attribute__((target("avx2"))) void MixAvx2(const TVoicePlan& plan, SInt64 (*pair)[kBlockFrames],
                                             const SInt32* left, const SInt32* right, int shift) {
    const int whole = plan.produced & ~3;
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i stepL = _mm_mullo_epi32(lanes, _mm_set1_epi32(int(plan.rampDelta[0])));
    const __m128i stepR = _mm_mullo_epi32(lanes, _mm_set1_epi32(int(plan.rampDelta[1])));
    for (int i = 0; i < whole; i += 4) {
        const __m128i sL = _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i)), count);
        const __m128i sR = right == left ? sL
                                         : _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i)), count);
        const __m128i gL = _mm_srli_epi32(
            _mm_add_epi32(_mm_set1_epi32(int(plan.rampStart[0] + UInt32(i) * plan.rampDelta[0])), stepL), 20);
        const __m128i gR = _mm_srli_epi32(
            _mm_add_epi32(_mm_set1_epi32(int(plan.rampStart[1] + UInt32(i) * plan.rampDelta[1])), stepR), 20);
        __m256i* mL = reinterpret_cast<__m256i*>(pair[0] + i);
        __m256i* mR = reinterpret_cast<__m256i*>(pair[1] + i);
        _mm256_storeu_si256(mL, _mm256_add_epi64(_mm256_loadu_si256(mL), _mm256_mul_epi32(_mm256_cvtepi32_epi64(sL),
                                                                                           _mm256_cvtepu32_epi64(gL))));
        _mm256_storeu_si256(mR, _mm256_add_epi64(_mm256_loadu_si256(mR), _mm256_mul_epi32(_mm256_cvtepi32_epi64(sR),
                                                                                           _mm256_cvtepu32_epi64(gR))));
    }
    MixFrames(plan, pair, left, right, shift, whole);
}

}  // namespace

void MixVoice(const TVoicePlan& plan, SInt64 (*pair)[kBlockFrames], const SInt32* left, const SInt32* right,
              int shift, SInt64 last[2]) {
    if (CpuHasAvx2())
        MixAvx2(plan, pair, left, right, shift);
    else
        MixFrames(plan, pair, left, right, shift, 0);
    const int i = plan.produced - 1;
    last[0] = i < 0 ? 0 : Contribution(left, i, shift, plan.rampStart[0], plan.rampDelta[0]);
    last[1] = i < 0 ? 0 : Contribution(right, i, shift, plan.rampStart[1], plan.rampDelta[1]);
}
