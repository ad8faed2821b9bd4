// The voices' filters, eight at a time: each lane of a vector runs one
// filter's exact scalar arithmetic (the same operations in the same order in
// single precision), so the results are the bits getSamplesFP gives, while
// eight independent feedback chains fill the time one chain waits on itself.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "engine/CNewLowPass.h"
#include "engine/RenderKernels.h"

namespace kernels {
namespace {

constexpr int kLanes = 8;
typedef float Floats __attribute__((vector_size(kLanes * sizeof(float))));
typedef SInt32 Ints __attribute__((vector_size(kLanes * sizeof(SInt32))));

using Lane = TFilterLane;

// Filters 16 lanes (two vectors interleaved) of n frames each.
struct alignas(32) LaneGroup {
    Ints in[2][kBlockFrames];
    Floats nb0[2], nb1[2], nb2[2], na1[2], na2[2], gain[2];
    Floats x1[2], x2[2], y1[2], y2[2];
};

// One frame of one vector's eight filters, in place: the input samples
// become the saturated outputs (float to int as SaturateToInt does it: truncation,
// out of range gives the lowest value, the highest value from 2^31 up, NaN
// to 0).
struct FilterHistory {
    Floats x1, x2, y1, y2;
};

__attribute__((always_inline)) inline void FilterStep(const LaneGroup& g, int v, Ints& samples, FilterHistory& h) {
    const Floats top = Floats{} + 2147483648.0f;
    const Ints highest = Ints{} + 0x7FFFFFFF;
    const Floats x = __builtin_convertvector(samples, Floats) * g.gain[v];
    const Floats y = g.nb0[v] * x + g.nb1[v] * h.x1 + g.nb2[v] * h.x2 - g.na1[v] * h.y1 - g.na2[v] * h.y2;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    const Ints high = y >= top;
    const Ints nan = y != y;
    const Ints r = __builtin_convertvector(y, Ints);
    samples = ((r & ~high) | (highest & high)) & ~nan;
}

__attribute__((always_inline)) inline void TakeHistory(const LaneGroup& g, FilterHistory h[2]) {
    for (int v = 0; v < 2; ++v) h[v] = FilterHistory{g.x1[v], g.x2[v], g.y1[v], g.y2[v]};
}

__attribute__((always_inline)) inline void KeepHistory(LaneGroup& g, const FilterHistory h[2]) {
    for (int v = 0; v < 2; ++v) g.x1[v] = h[v].x1, g.x2[v] = h[v].x2, g.y1[v] = h[v].y1, g.y2[v] = h[v].y2;
}

// The kernel's body, compiled twice below: for the baseline and for AVX2.
// The two vectors' steps alternate, so that each fills the other's wait.
__attribute__((always_inline)) inline void FilterGroupBody(LaneGroup& g, int n) {
    FilterHistory h[2];
    TakeHistory(g, h);
    for (int i = 0; i < n; ++i) {
        FilterStep(g, 0, g.in[0][i], h[0]);
        FilterStep(g, 1, g.in[1][i], h[1]);
    }
    KeepHistory(g, h);
}

void FilterGroupBaseline(LaneGroup& g, int n) {
    FilterGroupBody(g, n);
}

__attribute__((target("avx2"))) void FilterGroupAvx2(LaneGroup& g, int n) {
    FilterGroupBody(g, n);
}

// Moves lanes' samples into the group's interleaved rows, or back. A lane
// row holds n frames; rows past `count` read zeros and write nowhere.
void TransposeScalar(LaneGroup& g, const Lane* lanes, int count, int n, bool in, int firstVector) {
    for (int l = 0; l < count; ++l) {
        const int v = firstVector + l / kLanes, k = l % kLanes;
        for (int i = 0; i < n; ++i) {
            if (in)
                g.in[v][i][k] = lanes[l].row[i];
            else
                lanes[l].row[i] = g.in[v][i][k];
        }
    }
}

// The same with 8 x 8 transposes; the lanes of each vector are all present
// (count is a multiple of 8 for the vectors it touches) and n is 32.
__attribute__((target("avx2"), always_inline)) inline void Transpose8x8(__m256i r[8]) {
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

__attribute__((target("avx2"))) void TransposeAvx2(LaneGroup& g, const Lane* lanes, int vectors, bool in) {
    for (int v = 0; v < vectors; ++v) {
        for (int block = 0; block < kBlockFrames; block += 8) {
            __m256i r[8];
            if (in) {
                for (int k = 0; k < 8; ++k)
                    r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[v * 8 + k].row + block));
                Transpose8x8(r);
                for (int i = 0; i < 8; ++i) _mm256_store_si256(reinterpret_cast<__m256i*>(&g.in[v][block + i]), r[i]);
            } else {
                for (int i = 0; i < 8; ++i) r[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(&g.in[v][block + i]));
                Transpose8x8(r);
                for (int k = 0; k < 8; ++k)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[v * 8 + k].row + block), r[k]);
            }
        }
    }
}

// Sixteen whole lanes of 32 frames: each lane's eight frames at a time are
// transposed in registers, filtered and transposed back, so the samples
// never pass through the group's rows (the shuffles overlap the arithmetic).
__attribute__((target("avx2"))) void FilterSixteenAvx2(LaneGroup& g, const Lane* lanes) {
    FilterHistory h[2];
    TakeHistory(g, h);
    for (int block = 0; block < kBlockFrames; block += 8) {
        __m256i r[2][8];
        for (int v = 0; v < 2; ++v) {
            for (int k = 0; k < 8; ++k)
                r[v][k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[v * 8 + k].row + block));
            Transpose8x8(r[v]);
        }
        for (int i = 0; i < 8; ++i) {
            Ints a = reinterpret_cast<Ints>(r[0][i]), b = reinterpret_cast<Ints>(r[1][i]);
            FilterStep(g, 0, a, h[0]);
            FilterStep(g, 1, b, h[1]);
            r[0][i] = reinterpret_cast<__m256i>(a);
            r[1][i] = reinterpret_cast<__m256i>(b);
        }
        for (int v = 0; v < 2; ++v) {
            Transpose8x8(r[v]);
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[v * 8 + k].row + block), r[v][k]);
        }
    }
    KeepHistory(g, h);
}

// The filters' history back from the group.
void StoreHistory(const LaneGroup& g, const Lane* lanes, int count) {
    for (int l = 0; l < count; ++l) {
        const int v = l / kLanes, k = l % kLanes;
        CNewLowPass& f = *lanes[l].filter;
        f.At(kFilterX1) = g.x1[v][k];
        f.At(kFilterX2) = g.x2[v][k];
        f.At(kFilterY1) = g.y1[v][k];
        f.At(kFilterY2) = g.y2[v][k];
    }
}

// Runs up to 16 lanes; absent lanes filter zeros with zero coefficients.
void FilterSixteen(const Lane* lanes, int count, int n, bool avx2) {
    LaneGroup g;
    std::memset(static_cast<void*>(&g.nb0), 0, sizeof g - offsetof(LaneGroup, nb0));
    for (int l = 0; l < count; ++l) {
        const int v = l / kLanes, k = l % kLanes;
        CNewLowPass& f = *lanes[l].filter;
        f.PrepareCoefficients();
        g.nb0[v][k] = f.Get(kFilterNb0);
        g.nb1[v][k] = f.Get(kFilterNb1);
        g.nb2[v][k] = f.Get(kFilterNb2);
        g.na1[v][k] = f.Get(kFilterNa1);
        g.na2[v][k] = f.Get(kFilterNa2);
        g.gain[v][k] = f.Get(kFilterGain);
        g.x1[v][k] = f.Get(kFilterX1);
        g.x2[v][k] = f.Get(kFilterX2);
        g.y1[v][k] = f.Get(kFilterY1);
        g.y2[v][k] = f.Get(kFilterY2);
    }
    if (avx2 && n == kBlockFrames && count == 2 * kLanes) {
        FilterSixteenAvx2(g, lanes);
        StoreHistory(g, lanes, count);
        return;
    }
    const int full = avx2 && n == kBlockFrames ? count / kLanes : 0;  // vectors with all eight lanes
    if (full < 2) std::memset(static_cast<void*>(&g.in[full]), 0, sizeof g.in[0] * (2 - full));
    if (full) TransposeAvx2(g, lanes, full, true);
    TransposeScalar(g, lanes + full * kLanes, count - full * kLanes, n, true, full);
    if (avx2)
        FilterGroupAvx2(g, n);
    else
        FilterGroupBaseline(g, n);
    if (full) TransposeAvx2(g, lanes, full, false);
    TransposeScalar(g, lanes + full * kLanes, count - full * kLanes, n, false, full);
    StoreHistory(g, lanes, count);
}

void FilterAll(const Lane* lanes, int count, int n, bool avx2) {
    for (int first = 0; first < count; first += 2 * kLanes) {
        const int group = count - first < 2 * kLanes ? count - first : 2 * kLanes;
        if (group == 1)
            lanes[first].filter->getSamplesFP(lanes[first].row, n);
        else
            FilterSixteen(lanes + first, group, n, avx2);
    }
}

}  // namespace

void FilterLanesBaseline(const TFilterLane* lanes, int count, int n) {
    FilterAll(lanes, count, n, false);
}

void FilterLanesAvx2(const TFilterLane* lanes, int count, int n) {
    FilterAll(lanes, count, n, true);
}

}  // namespace kernels
