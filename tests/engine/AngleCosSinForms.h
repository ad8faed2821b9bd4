// The forms of the filters' cos w and sin w that the render uses: one angle
// at a time (the baseline kernel set and every filter's own coefficients),
// and eight at a time with each vector kernel set.
#pragma once

#include <cstring>

#include "engine/AngleCosSin.h"
#include "engine/CpuFeatures.h"
#include "engine/LaneMath.h"

namespace enginetest {

__attribute__((target("avx2"))) inline lanes::CosSins EightAnglesAvx2(const float* w, unsigned wanted) {
    lanes::Floats angles;
    std::memcpy(&angles, w, sizeof angles);
    return lanes::CosSinOfAngles(angles, wanted);
}

DORVU_TARGET_AVX512 inline lanes::CosSins EightAnglesAvx512(
    const float* w, unsigned wanted) {
    lanes::Floats angles;
    std::memcpy(&angles, w, sizeof angles);
    return lanes::CosSinOfAngles(angles, wanted);
}

// The eight lanes' results of a kernel set's form (the baseline's: one
// angle at a time) for the lanes in `wanted`; false when the processor
// lacks the set.
inline bool CosSinOfEight(KernelSet set, const float (&w)[8], angle::CosSin (&out)[8], unsigned wanted = 0xFF) {
    if (!ProcessorRuns(set)) return false;
    if (set == KernelSet::Baseline) {
        for (int k = 0; k < 8; ++k) out[k] = wanted >> k & 1 ? angle::OfAngle(w[k]) : angle::CosSin{1.0f, 0.0f};
        return true;
    }
    const lanes::CosSins v = set == KernelSet::Avx2 ? EightAnglesAvx2(w, wanted) : EightAnglesAvx512(w, wanted);
    for (int k = 0; k < 8; ++k) out[k] = {v.c[k], v.s[k]};
    return true;
}

}  // namespace enginetest
