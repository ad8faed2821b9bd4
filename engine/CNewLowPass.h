// Resonant low-pass filter of one voice side: a biquad low-pass computed in
// single precision over blocks of 32-bit integer samples, in place.
#pragma once

#include "platform/carbon/MacTypes.h"

// A filter's coefficients (the biquad's divided by a0, the only ones it runs
// on) and the settings they come from, side by side so that they are taken
// in one copy.
struct TLowPassTuning {
    float nb0, nb1, nb2, na1, na2;
    float cutoff;  // limited
    float Q;
    float gain;
};

class CNewLowPass : public TLowPassTuning {
public:
    CNewLowPass();
    virtual ~CNewLowPass() = default;

    // Stores the values; the coefficients follow before the next samples are
    // filtered. The history is kept so that cutoff changes do not click.
    void set_parameters(float cutoff, float Q, float gain);
    void SetSampleRate(float rate);
    void ClearHist();
    // Limits the cutoff and recomputes the coefficients now.
    void refresh_values();
    // Filters n samples in place; results beyond the 32-bit range saturate.
    void getSamplesFP(SInt32* samples, int n);
    // Brings the coefficients up to date after parameter changes. Controllers
    // and the LFO may change a voice's parameters many times between two
    // blocks; only the last setting is ever used, so it is computed once.
    void PrepareCoefficients() {
        if (stale) ComputeCoefficients();
    }
    // Takes a prepared filter's coefficients when both have the same settings
    // (the two sides of a stereo voice): the computation would give the same bits.
    void ShareCoefficients(const CNewLowPass& other) {
        if (!stale || other.stale || other.cutoff != cutoff || other.Q != Q || other.gain != gain ||
            other.sampleRate != sampleRate)
            return;
        nb0 = other.nb0, nb1 = other.nb1, nb2 = other.nb2, na1 = other.na1, na2 = other.na2;
        stale = false;
    }

    // Settings (the cutoff already limited) with their coefficients computed
    // elsewhere by the same steps as ComputeCoefficients': the render
    // computes the LFO's cutoff changes for eight voices at a time.
    void TakeComputed(const TLowPassTuning& tuning) {
        static_cast<TLowPassTuning&>(*this) = tuning;
        stale = false;
    }

    float x1, x2, y1, y2;
    float sampleRate;
    bool stale;  // the coefficients lag behind cutoff, Q, gain or rate

private:
    void LimitCutoff();
    void ComputeCoefficients();
};
