// Force-included into every engine source of the emulated AVX-512 build:
// the AVX-512 intrinsics the engine uses, carried out with AVX2 (SIMD
// Everywhere's emulation, plus the few it lacks, below), so that the
// AVX-512 kernels run, and are compared with the reference renderer, on a
// processor without AVX-512. The processor's own headers come first; the
// AVX-512 names then mean the emulated forms.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#define SIMDE_X86_AVX512F_ENABLE_NATIVE_ALIASES
#define SIMDE_X86_AVX512BW_ENABLE_NATIVE_ALIASES
#define SIMDE_X86_AVX512DQ_ENABLE_NATIVE_ALIASES
#define SIMDE_X86_AVX512VL_ENABLE_NATIVE_ALIASES
#define SIMDE_X86_AVX512VBMI_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

// This version's alias of the 16-bit multiply-add takes four operands.
#undef _mm512_madd_epi16
#define _mm512_madd_epi16(a, b) simde_mm512_madd_epi16(a, b)

#define __m512i simde__m512i
#define __m512 simde__m512

namespace emulated512 {

template <typename Lane, typename Vector>
inline Lane LaneOf(const Vector& v, int k) {
    Lane lane;
    std::memcpy(&lane, reinterpret_cast<const char*>(&v) + k * sizeof(Lane), sizeof lane);
    return lane;
}

template <typename Lane, typename Vector>
inline void SetLane(Vector& v, int k, Lane lane) {
    std::memcpy(reinterpret_cast<char*>(&v) + k * sizeof(Lane), &lane, sizeof lane);
}

// Masked loads read only the lanes the mask names, as the processor does
// (the others may lie past the end of what is in memory).
template <typename Lane, int Count, typename Mask>
inline simde__m512i MaskedLoad(Mask mask, const void* from) {
    simde__m512i v = simde_mm512_setzero_si512();
    for (int k = 0; k < Count; ++k)
        if ((mask >> k) & 1) {
            Lane lane;
            std::memcpy(&lane, static_cast<const char*>(from) + k * sizeof(Lane), sizeof lane);
            SetLane(v, k, lane);
        }
    return v;
}

// Lanes of `Count` in `mask` from base + index * scale, the others from src.
template <typename Lane, typename Index, int Count, typename Vector, typename Mask>
inline Vector Gather(Vector src, Mask mask, simde__m512i index, const void* base, int scale) {
    for (int k = 0; k < Count; ++k)
        if ((mask >> k) & 1) {
            Lane lane;
            std::memcpy(&lane, static_cast<const char*>(base) + std::intptr_t(LaneOf<Index>(index, k)) * scale,
                        sizeof lane);
            SetLane(src, k, lane);
        }
    return src;
}

}  // namespace emulated512

inline simde__m512i simde_mm512_maskz_loadu_epi8(simde__mmask64 mask, const void* from) {
    return emulated512::MaskedLoad<std::uint8_t, 64>(mask, from);
}
inline simde__m512i simde_mm512_maskz_loadu_epi32(simde__mmask16 mask, const void* from) {
    return emulated512::MaskedLoad<std::uint32_t, 16>(mask, from);
}
inline simde__m512i simde_mm512_maskz_loadu_epi64(simde__mmask8 mask, const void* from) {
    return emulated512::MaskedLoad<std::uint64_t, 8>(mask, from);
}
inline void simde_mm512_mask_storeu_epi32(void* to, simde__mmask16 mask, simde__m512i v) {
    for (int k = 0; k < 16; ++k)
        if ((mask >> k) & 1) {
            const std::uint32_t lane = emulated512::LaneOf<std::uint32_t>(v, k);
            std::memcpy(static_cast<char*>(to) + 4 * k, &lane, sizeof lane);
        }
}
// Truncation toward zero; NaN and values out of range give 0x80000000.
inline simde__m512i simde_mm512_maskz_cvttps_epi32(simde__mmask16 mask, simde__m512 v) {
    simde__m512i r = simde_mm512_setzero_si512();
    for (int k = 0; k < 16; ++k) {
        if (!((mask >> k) & 1)) continue;
        const float x = emulated512::LaneOf<float>(v, k);
        const std::int32_t whole =
            x >= -2147483648.0f && x < 2147483648.0f ? std::int32_t(x) : std::int32_t(0x80000000u);
        emulated512::SetLane(r, k, whole);
    }
    return r;
}
inline simde__m512i simde_mm512_mask_i32gather_epi32(simde__m512i src, simde__mmask16 mask, simde__m512i index,
                                                     const void* base, int scale) {
    return emulated512::Gather<std::int32_t, std::int32_t, 16>(src, mask, index, base, scale);
}
inline simde__m256 simde_mm512_mask_i64gather_ps(simde__m256 src, simde__mmask8 mask, simde__m512i index,
                                                 const void* base, int scale) {
    return emulated512::Gather<float, std::int64_t, 8>(src, mask, index, base, scale);
}
inline void simde_mm512_mask_i64scatter_ps(void* base, simde__mmask8 mask, simde__m512i index, simde__m256 v,
                                           int scale) {
    for (int k = 0; k < 8; ++k)
        if ((mask >> k) & 1) {
            const float lane = emulated512::LaneOf<float>(v, k);
            std::memcpy(static_cast<char*>(base) + emulated512::LaneOf<std::int64_t>(index, k) * scale, &lane,
                        sizeof lane);
        }
}
// (Some of these names are the processor header's own macros.)
#undef _mm512_maskz_loadu_epi8
#define _mm512_maskz_loadu_epi8 simde_mm512_maskz_loadu_epi8
#undef _mm512_maskz_loadu_epi32
#define _mm512_maskz_loadu_epi32 simde_mm512_maskz_loadu_epi32
#undef _mm512_maskz_loadu_epi64
#define _mm512_maskz_loadu_epi64 simde_mm512_maskz_loadu_epi64
#undef _mm512_mask_storeu_epi32
#define _mm512_mask_storeu_epi32 simde_mm512_mask_storeu_epi32
#undef _mm512_maskz_cvttps_epi32
#define _mm512_maskz_cvttps_epi32 simde_mm512_maskz_cvttps_epi32
#undef _mm512_mask_i32gather_epi32
#define _mm512_mask_i32gather_epi32 simde_mm512_mask_i32gather_epi32
#undef _mm512_mask_i64gather_ps
#define _mm512_mask_i64gather_ps simde_mm512_mask_i64gather_ps
#undef _mm512_mask_i64scatter_ps
#define _mm512_mask_i64scatter_ps simde_mm512_mask_i64scatter_ps
