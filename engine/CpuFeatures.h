// What the processor offers beyond the x86-64 baseline; the render kernels
// pick their AVX2 forms from it once. (Resolved at run time rather than by
// the loader, which would run before the sanitizers' runtimes are ready.)
#pragma once

inline bool CpuHasAvx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}
