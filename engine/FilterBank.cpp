// The voices' filters, eight at a time: each lane of a vector runs one
// filter's exact scalar arithmetic (the same operations in the same order in
// single precision), so the results are the bits getSamplesFP gives, while
// eight independent feedback chains fill the time one chain waits on itself.
#include "engine/FilterBank.h"

#include <cstring>

#include "engine/CDRE.h"
#include "engine/RenderWork.h"

namespace {

constexpr int kLanes = 8;
typedef float Floats __attribute__((vector_size(kLanes * sizeof(float))));
typedef SInt32 Ints __attribute__((vector_size(kLanes * sizeof(SInt32))));

struct Lane {
    SInt32* samples;
    CNewLowPass* filter;
};

// Filters 16 lanes (two vectors interleaved) of n frames each.
struct alignas(32) LaneGroup {
    Ints in[2][kBlockFrames];
    Floats nb0[2], nb1[2], nb2[2], na1[2], na2[2], gain[2];
    Floats x1[2], x2[2], y1[2], y2[2];
};

__attribute__((target_clones("avx2", "default"))) void FilterGroup(LaneGroup& g, int n) {
    const Floats top = Floats{} + 2147483648.0f;
    const Ints highest = Ints{} + 0x7FFFFFFF;
    Floats x1a = g.x1[0], x2a = g.x2[0], y1a = g.y1[0], y2a = g.y2[0];
    Floats x1b = g.x1[1], x2b = g.x2[1], y1b = g.y1[1], y2b = g.y2[1];
    for (int i = 0; i < n; ++i) {
        const Floats xa = __builtin_convertvector(g.in[0][i], Floats) * g.gain[0];
        const Floats xb = __builtin_convertvector(g.in[1][i], Floats) * g.gain[1];
        const Floats ya = g.nb0[0] * xa + g.nb1[0] * x1a + g.nb2[0] * x2a - g.na1[0] * y1a - g.na2[0] * y2a;
        const Floats yb = g.nb0[1] * xb + g.nb1[1] * x1b + g.nb2[1] * x2b - g.na1[1] * y1b - g.na2[1] * y2b;
        x2a = x1a;
        x1a = xa;
        y2a = y1a;
        y1a = ya;
        x2b = x1b;
        x1b = xb;
        y2b = y1b;
        y1b = yb;
        // float to int as SaturateToInt does it: truncation (out of range
        // gives the lowest value), the highest value from 2^31 up, NaN to 0.
        const Ints highA = ya >= top, highB = yb >= top;
        const Ints nanA = ya != ya, nanB = yb != yb;
        const Ints ra = __builtin_convertvector(ya, Ints), rb = __builtin_convertvector(yb, Ints);
        g.in[0][i] = ((ra & ~highA) | (highest & highA)) & ~nanA;
        g.in[1][i] = ((rb & ~highB) | (highest & highB)) & ~nanB;
    }
    g.x1[0] = x1a, g.x2[0] = x2a, g.y1[0] = y1a, g.y2[0] = y2a;
    g.x1[1] = x1b, g.x2[1] = x2b, g.y1[1] = y1b, g.y2[1] = y2b;
}

// Runs up to 16 lanes; absent lanes filter zeros with zero coefficients.
void FilterLanes(const Lane* lanes, int count, int n) {
    LaneGroup g{};
    for (int l = 0; l < count; ++l) {
        const int v = l / kLanes, k = l % kLanes;
        CNewLowPass& f = *lanes[l].filter;
        f.PrepareCoefficients();
        g.nb0[v][k] = f.nb0;
        g.nb1[v][k] = f.nb1;
        g.nb2[v][k] = f.nb2;
        g.na1[v][k] = f.na1;
        g.na2[v][k] = f.na2;
        g.gain[v][k] = f.gain;
        g.x1[v][k] = f.x1;
        g.x2[v][k] = f.x2;
        g.y1[v][k] = f.y1;
        g.y2[v][k] = f.y2;
        for (int i = 0; i < n; ++i) g.in[v][i][k] = lanes[l].samples[i];
    }
    FilterGroup(g, n);
    for (int l = 0; l < count; ++l) {
        const int v = l / kLanes, k = l % kLanes;
        CNewLowPass& f = *lanes[l].filter;
        f.x1 = g.x1[v][k];
        f.x2 = g.x2[v][k];
        f.y1 = g.y1[v][k];
        f.y2 = g.y2[v][k];
        for (int i = 0; i < n; ++i) lanes[l].samples[i] = g.in[v][i][k];
    }
}

}  // namespace

__attribute__((target_clones("avx2", "default"))) SInt64 MixVoiceSide(SInt64* mix, const SInt32* samples,
                                                                       int produced, int shift, UInt32 start,
                                                                       UInt32 delta) {
    for (int i = 0; i < produced; ++i)
        mix[i] += SInt64(samples[i] >> shift) * SInt64((start + UInt32(i) * delta) >> 20);
    return produced > 0 ? SInt64(samples[produced - 1] >> shift) * SInt64((start + UInt32(produced - 1) * delta) >> 20)
                        : 0;
}

void FilterPlannedVoices(CDRE& e, TRenderWork& work, int n) {
    Lane lanes[2 * kVoices];
    int count = 0;
    for (int p = 0; p < work.planCount; ++p) {
        const TVoicePlan& plan = work.plans[p];
        if (!plan.filtered || plan.produced == 0) continue;
        const int v = plan.voice;
        if (plan.produced < n) {  // a sample that ended inside the block: its own length
            e.voiceFilter[v][0]->getSamplesFP(work.samples[v][0], plan.produced);
            if (plan.stereo) e.voiceFilter[v][1]->getSamplesFP(work.samples[v][1], plan.produced);
            continue;
        }
        lanes[count++] = Lane{work.samples[v][0], e.voiceFilter[v][0]};
        if (plan.stereo) lanes[count++] = Lane{work.samples[v][1], e.voiceFilter[v][1]};
    }
    for (int first = 0; first < count; first += 2 * kLanes) {
        const int group = count - first < 2 * kLanes ? count - first : 2 * kLanes;
        if (group == 1) {
            lanes[first].filter->getSamplesFP(lanes[first].samples, n);
            continue;
        }
        FilterLanes(lanes + first, group, n);
    }
}
