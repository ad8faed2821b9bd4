// What the processor offers beyond the x86-64 baseline; the render kernels
// pick their AVX2 forms from it. (Resolved at run time rather than by the
// loader, which would run before the sanitizers' runtimes are ready.)
#pragma once

#include <atomic>

// Set to run the baseline kernels on any processor (the tests compare both).
inline std::atomic<bool> gUseBaselineKernels{false};

inline bool CpuHasAvx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2 && !gUseBaselineKernels.load(std::memory_order_relaxed);
}
