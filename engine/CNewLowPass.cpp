#include "engine/CNewLowPass.h"

#include <cmath>

#include "engine/AngleCosSin.h"
#include "engine/SaturatingMath.h"

CNewLowPass::CNewLowPass()
    : TLowPassTuning{0, 0, 0, 0, 0, 1000.0f, 1.0f, 1.0f}, x1(0), x2(0), y1(0), y2(0), sampleRate(44100.0f), stale(true) {
    refresh_values();
}

void CNewLowPass::set_parameters(float newCutoff, float newQ, float newGain) {
    cutoff = newCutoff;
    Q = newQ;
    gain = newGain;
    LimitCutoff();
    stale = true;
}

void CNewLowPass::SetSampleRate(float rate) {
    sampleRate = rate;
    LimitCutoff();
    stale = true;
}

void CNewLowPass::ClearHist() {
    x1 = x2 = y1 = y2 = 0.0f;
}

void CNewLowPass::refresh_values() {
    LimitCutoff();
    ComputeCoefficients();
}

void CNewLowPass::LimitCutoff() {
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
    nb0 = b0 / a0;
    nb1 = b1 / a0;
    nb2 = b2 / a0;
    na1 = a1 / a0;
    na2 = a2 / a0;
    stale = false;
}

void CNewLowPass::getSamplesFP(SInt32* samples, int n) {
    PrepareCoefficients();
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(samples[i]) * gain;
        const float y = nb0 * x + nb1 * x1 + nb2 * x2 - na1 * y1 - na2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = SaturateToInt<SInt32>(y);
    }
}
