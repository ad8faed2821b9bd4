// The render's kernel sets. Each computes the same results with the
// instructions of the x86-64 baseline, of AVX2, or of AVX-512 (F, BW, DQ, VL
// and VBMI: its fetch picks bytes across whole registers). The render uses
// the best set the processor has, or a lesser one while a test or benchmark
// asks for it. (Resolved at run time rather than by the loader, which would
// run before the sanitizers' runtimes are ready.)
#pragma once

#include <atomic>

// The instructions the AVX-512 forms are compiled for. A test build
// (DORVU_EMULATED_AVX512) compiles them for AVX2 with the AVX-512 intrinsics
// emulated, so that processors without AVX-512 check them too.
#ifdef DORVU_EMULATED_AVX512
#define DORVU_TARGET_AVX512 __attribute__((target("avx2")))
#define DORVU_TARGET_AVX512_VBMI DORVU_TARGET_AVX512
#else
#define DORVU_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#define DORVU_TARGET_AVX512_VBMI __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#endif

enum class KernelSet : int { Baseline, Avx2, Avx512 };

constexpr KernelSet kKernelSets[] = {KernelSet::Baseline, KernelSet::Avx2, KernelSet::Avx512};

inline const char* KernelSetName(KernelSet set) {
    switch (set) {
        case KernelSet::Baseline: return "baseline";
        case KernelSet::Avx2: return "avx2";
        case KernelSet::Avx512: return "avx512";
    }
    return "?";
}

// The best set this processor runs.
inline KernelSet ProcessorKernelSet() {
    static const KernelSet best = [] {
        __builtin_cpu_init();
#ifdef DORVU_EMULATED_AVX512
        if (__builtin_cpu_supports("avx2")) return KernelSet::Avx512;
#endif
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512vbmi"))
            return KernelSet::Avx512;
        return __builtin_cpu_supports("avx2") ? KernelSet::Avx2 : KernelSet::Baseline;
    }();
    return best;
}

inline bool ProcessorRuns(KernelSet set) {
    return set <= ProcessorKernelSet();
}

// The highest set the render may use; tests and benchmarks lower it.
inline std::atomic<KernelSet> gKernelCeiling{KernelSet::Avx512};

// Thread roles: any thread; the render reads it once per block.
inline KernelSet ActiveKernelSet() {
    const KernelSet best = ProcessorKernelSet(), ceiling = gKernelCeiling.load(std::memory_order_relaxed);
    return ceiling < best ? ceiling : best;
}

// Holds the kernel ceiling at a set for the life of a scope.
class StKernelCeiling {
public:
    explicit StKernelCeiling(KernelSet set) : mBefore(gKernelCeiling.exchange(set)) {}
    ~StKernelCeiling() { gKernelCeiling = mBefore; }
    StKernelCeiling(const StKernelCeiling&) = delete;
    StKernelCeiling& operator=(const StKernelCeiling&) = delete;

private:
    KernelSet mBefore;
};
