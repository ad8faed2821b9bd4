#include "engine/VoiceChoice.h"

#include <immintrin.h>

#include <cstring>

#include "engine/CDRE.h"

namespace {

UInt32 Loudness(const SInt32 lastOut[2]) {
    auto magnitude = [](SInt32 x) { return x < 0 ? UInt32(0) - UInt32(x) : UInt32(x); };
    const UInt32 l = magnitude(lastOut[0]), r = magnitude(lastOut[1]);
    return l > r ? l : r;
}

// 0 released, 1 held by the pedal, 2 otherwise: the order of preference.
UInt64 Kind(const CDRE& e, int v) {
    return e.voiceReleased[v] ? 0 : e.voiceHeld[v] ? 1 : 2;
}

int QuietestBaseline(const CDRE& e, int limit) {
    // One key per voice: its kind above its loudness; the smallest key wins.
    int best = 0;
    UInt64 bestKey = ~UInt64(0);
    for (int v = 0; v < limit; ++v) {
        const UInt64 key = (Kind(e, v) << 32) | Loudness(e.voiceLastOut[v]);
        if (key < bestKey) {
            bestKey = key;
            best = v;
        }
    }
    return best;
}

// The vector forms compare each voice's key shifted up six bits with its
// index in them, so that the smallest such value is the smallest key at the
// lowest index; voices past the limit get a kind that is never chosen.
constexpr SInt64 kBeyondLimit = SInt64(1) << 20;

// Four voices' flag bytes, one per 64-bit lane.
__attribute__((target("avx2"))) inline __m256i FourFlags(const UInt8* flags) {
    UInt32 four;
    std::memcpy(&four, flags, 4);
    return _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int(four)));
}

__attribute__((target("avx2"))) int QuietestAvx2(const CDRE& e, int limit) {
    __m256i best = _mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL);
    const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
    for (int v = 0; v < limit; v += 4) {
        // left and right of four voices: each voice's 64-bit lane holds the
        // larger magnitude (unsigned) in its low half
        const __m256i out = _mm256_abs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(e.voiceLastOut[v])));
        const __m256i loud = _mm256_and_si256(_mm256_max_epu32(out, _mm256_srli_epi64(out, 32)),
                                              _mm256_set1_epi64x(0xFFFFFFFF));
        const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi64x(1);
        const __m256i index = _mm256_add_epi64(lanes, _mm256_set1_epi64x(v));
        const __m256i sounding = _mm256_cmpeq_epi64(FourFlags(e.voiceReleased + v), zero);
        const __m256i unheld = _mm256_cmpeq_epi64(FourFlags(e.voiceHeld + v), zero);
        const __m256i beyond = _mm256_cmpgt_epi64(index, _mm256_set1_epi64x(limit - 1));
        const __m256i kind =
            _mm256_or_si256(_mm256_and_si256(sounding, _mm256_add_epi64(one, _mm256_and_si256(unheld, one))),
                            _mm256_and_si256(beyond, _mm256_set1_epi64x(kBeyondLimit)));
        const __m256i key =
            _mm256_or_si256(_mm256_slli_epi64(_mm256_or_si256(_mm256_slli_epi64(kind, 32), loud), 6), index);
        best = _mm256_blendv_epi8(best, key, _mm256_cmpgt_epi64(best, key));
    }
    alignas(32) SInt64 four[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(four), best);
    SInt64 least = four[0];
    for (int k = 1; k < 4; ++k) least = four[k] < least ? four[k] : least;
    return int(least & 63);
}

// Eight voices at a time, each in a 64-bit lane (generic vectors where
// they serve: many of this compiler's AVX-512 intrinsics warn about their own
// undefined operands).
typedef SInt64 I64x8 __attribute__((vector_size(64)));
typedef UInt64 U64x8 __attribute__((vector_size(64)));

DORVU_TARGET_AVX512 int QuietestAvx512(const CDRE& e, int limit) {
    I64x8 best = I64x8{} + 0x7FFFFFFFFFFFFFFFLL;
    const I64x8 lanes = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int v = 0; v < limit; v += 8) {
        U64x8 out;
        std::memcpy(&out, e.voiceLastOut[v], sizeof out);
        const U64x8 left = out & 0xFFFFFFFF, right = out >> 32;
        const U64x8 leftMagnitude = (left & 0x80000000) ? (0x100000000 - left) & 0xFFFFFFFF : left;
        const U64x8 rightMagnitude = (right & 0x80000000) ? (0x100000000 - right) & 0xFFFFFFFF : right;
        const I64x8 loud = I64x8(leftMagnitude > rightMagnitude ? leftMagnitude : rightMagnitude);
        const __m128i zero = _mm_setzero_si128();
        const __mmask8 released = __mmask8(
            _mm_cmpneq_epi8_mask(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e.voiceReleased + v)), zero));
        const __mmask8 held = __mmask8(
            _mm_cmpneq_epi8_mask(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e.voiceHeld + v)), zero));
        const I64x8 index = lanes + v;
        const __mmask8 beyond = __mmask8(_mm512_cmpge_epi64_mask(__m512i(index), _mm512_set1_epi64(limit)));
        __m512i kindBits = _mm512_maskz_mov_epi64(__mmask8(~released), _mm512_set1_epi64(2));
        kindBits = _mm512_mask_mov_epi64(kindBits, __mmask8(~released & held), _mm512_set1_epi64(1));
        const I64x8 kind = I64x8(_mm512_mask_mov_epi64(kindBits, beyond, _mm512_set1_epi64(kBeyondLimit)));
        const I64x8 key = (((kind << 32) | loud) << 6) | index;
        best = key < best ? key : best;
    }
    SInt64 least = best[0];
    for (int k = 1; k < 8; ++k) least = best[k] < least ? best[k] : least;
    return int(least & 63);
}

}  // namespace

int QuietestVoice(const CDRE& e, int limit, KernelSet set) {
    switch (set) {
        case KernelSet::Avx512: return QuietestAvx512(e, limit);
        case KernelSet::Avx2: return QuietestAvx2(e, limit);
        case KernelSet::Baseline: break;
    }
    return QuietestBaseline(e, limit);
}
