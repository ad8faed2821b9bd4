/*
 * Runs one biquad low-pass whose coefficients, gain and history lie in a lane of a filter group,
 * either a caller's group or one the filter owns. Setters only store cutoff, Q, gain or rate,
 * limit the cutoff and mark the coefficients stale. getSamplesFP brings them up to date through
 * PrepareCoefficients before filtering, so many changes between blocks cost one computation. The
 * history stays in the lane from block to block until ClearHist zeroes it.
 */
#include "engine/CNewLowPass.h"

#include <cmath>

#include "engine/AngleCosSin.h"
#include "engine/SaturatingMath.h"

CNewLowPass::CNewLowPass() : CNewLowPass(std::make_unique<TFilterGroup>(), nullptr, 0) {}

CNewLowPass::CNewLowPass(TFilterGroup& group, int laneIndex) : CNewLowPass(nullptr, &group, laneIndex) {}

// own is declared before lane, so it is already built when lane points into lane 0 of the owned
// group.
CNewLowPass::CNewLowPass(std::unique_ptr<TFilterGroup> ownGroup, TFilterGroup* group, int laneIndex)
    : cutoff(1000.0f),
      Q(1.0f),
      sampleRate(44100.0f),
      stale(true),
      own(std::move(ownGroup)),
      lane(&(group ? *group : *own).field[0][laneIndex]) {
    // All fields start at zero with unity gain; the coefficients for 1000 Hz, Q 1 at 44100 Hz are
    // computed at once.
    for (int f = 0; f < kFilterFields; ++f) At(FilterField(f)) = 0.0f;
    At(kFilterGain) = 1.0f;
    refresh_values();
}

// The delegated constructor gives the copy a group of its own; assignment copies field values
// only, never the lane pointer or ownership.
CNewLowPass::CNewLowPass(const CNewLowPass& other) : CNewLowPass() {
    *this = other;
}

CNewLowPass& CNewLowPass::operator=(const CNewLowPass& other) {
    for (int f = 0; f < kFilterFields; ++f) At(FilterField(f)) = other.Get(FilterField(f));
    cutoff = other.cutoff;
    Q = other.Q;
    sampleRate = other.sampleRate;
    stale = other.stale;
    return *this;
}

void CNewLowPass::set_parameters(float newCutoff, float newQ, float newGain) {
    cutoff = newCutoff;
    Q = newQ;
    At(kFilterGain) = newGain;
    LimitCutoff();
    stale = true;
}

void CNewLowPass::SetSampleRate(float rate) {
    sampleRate = rate;
    LimitCutoff();
    stale = true;
}

void CNewLowPass::ClearHist() {
    At(kFilterX1) = At(kFilterX2) = At(kFilterY1) = At(kFilterY2) = 0.0f;
}

void CNewLowPass::refresh_values() {
    LimitCutoff();
    ComputeCoefficients();
}

void CNewLowPass::LimitCutoff() {
    // A zero cutoff would make every numerator coefficient zero, so it becomes 0.1 Hz; the top is
    // 0.499 of the rate, e.g. 22005.9 at 44100 Hz.
    if (cutoff == 0.0f) cutoff = 0.1f;
    const float highest = sampleRate * 0.499f;
    if (cutoff > highest) cutoff = highest;
}

void CNewLowPass::ComputeCoefficients() {
    const float w = 6.2831855f * cutoff / sampleRate;
    const angle::CosSin angle = angle::OfAngle(w);
    const float c = angle.c, s = angle.s;
    const float alpha = s / (2.0f * Q);
    const float b0 = (1.0f - c) / 2.0f, b1 = 1.0f - c, b2 = b0;
    const float a0 = 1.0f + alpha, a1 = -2.0f * c, a2 = 1.0f - alpha;
    // Dividing everything by a0 here leaves the sample loop without a division.
    At(kFilterNb0) = b0 / a0;
    At(kFilterNb1) = b1 / a0;
    At(kFilterNb2) = b2 / a0;
    At(kFilterNa1) = a1 / a0;
    At(kFilterNa2) = a2 / a0;
    stale = false;
}

void CNewLowPass::getSamplesFP(SInt32* samples, int n) {
    PrepareCoefficients();
    const float nb0 = Get(kFilterNb0), nb1 = Get(kFilterNb1), nb2 = Get(kFilterNb2);
    const float na1 = Get(kFilterNa1), na2 = Get(kFilterNa2), gain = Get(kFilterGain);
    // The history is held in locals for the block and written back after it, so the next block
    // continues the same filter.
    float x1 = Get(kFilterX1), x2 = Get(kFilterX2), y1 = Get(kFilterY1), y2 = Get(kFilterY2);
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(samples[i]) * gain;
        const float y = nb0 * x + nb1 * x1 + nb2 * x2 - na1 * y1 - na2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = SaturateToInt<SInt32>(y);
    }
    At(kFilterX1) = x1;
    At(kFilterX2) = x2;
    At(kFilterY1) = y1;
    At(kFilterY2) = y2;
}
