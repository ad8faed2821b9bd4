// Resonant low-pass filter of one voice side: a biquad low-pass computed in
// single precision over blocks of 32-bit integer samples, in place.
#pragma once

#include "platform/carbon/MacTypes.h"

class CNewLowPass {
public:
    CNewLowPass();
    virtual ~CNewLowPass() = default;

    // Stores the values and recomputes the coefficients; the history is kept
    // so that cutoff changes while a voice plays do not click.
    void set_parameters(float cutoff, float Q, float gain);
    void SetSampleRate(float rate);
    void ClearHist();
    void refresh_values();
    // Filters n samples in place; results beyond the 32-bit range saturate.
    void getSamplesFP(SInt32* samples, int n);

    float a0, a1, a2;
    float b0, b1, b2;
    float nb0, nb1, nb2, na1, na2;
    float x1, x2, y1, y2;
    float sampleRate;
    float cutoff;
    float Q;
    float gain;
};
