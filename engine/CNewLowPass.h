// Resonant low-pass filter of one voice side: a biquad low-pass computed in
// single precision over blocks of 32-bit integer samples, in place.
#pragma once

#include <memory>

#include "engine/FilterGroups.h"
#include "platform/carbon/MacTypes.h"

// The coefficients, gain and history live in a lane of a filter group: an
// engine's filters in the engine's groups (the render runs sixteen of them
// at once from there), any other filter in a group of its own.
class CNewLowPass {
public:
    CNewLowPass();
    // A filter in lane `lane` of `group`, which outlives it.
    CNewLowPass(TFilterGroup& group, int lane);
    // Copies take the other filter's values into their own storage.
    CNewLowPass(const CNewLowPass& other);
    CNewLowPass& operator=(const CNewLowPass& other);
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
        if (!stale || other.stale || other.cutoff != cutoff || other.Q != Q || other.Get(kFilterGain) != Get(kFilterGain) ||
            other.sampleRate != sampleRate)
            return;
        for (int f = kFilterNb0; f <= kFilterNa2; ++f) At(FilterField(f)) = other.Get(FilterField(f));
        stale = false;
    }

    // Settings (the cutoff already limited) whose coefficients and gain the
    // caller has written into the filter's lane, computed by the same steps
    // as ComputeCoefficients': the render computes the LFO's cutoff changes
    // for eight voices at a time and stores them a group's field at a time.
    void TakeComputed(float limitedCutoff, float newQ) {
        cutoff = limitedCutoff;
        Q = newQ;
        stale = false;
    }

    // A field in the filter's lane.
    float& At(FilterField f) { return lane[f * kFilterGroupLanes]; }
    float Get(FilterField f) const { return lane[f * kFilterGroupLanes]; }

    float cutoff;  // limited
    float Q;
    float sampleRate;
    bool stale;  // the coefficients lag behind cutoff, Q, gain or rate

private:
    CNewLowPass(std::unique_ptr<TFilterGroup> ownGroup, TFilterGroup* group, int lane);
    void LimitCutoff();
    void ComputeCoefficients();

    std::unique_ptr<TFilterGroup> own;  // a filter outside an engine's groups uses its lane 0
    float* lane;                        // the lane's first field
};
