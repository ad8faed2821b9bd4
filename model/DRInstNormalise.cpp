#include "model/DRInstNormalise.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/CDRE.h"
#include "foundation/utilities/NumericUtils.h"
#include "model/DRInst.h"
#include "model/LoadProgress.h"
#include "model/SampleConvert.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"

namespace {

constexpr UInt32 kWholeSample = 2147483647;

// One sample on the 24-bit scale: its bytes in the top of a signed 32-bit
// number, shifted right by 8 with the sign kept.
double SampleValue(const UInt8* p, int bytes) {
    switch (bytes) {
        case 1: return double(SInt8(p[0])) * 65536.0;
        case 2: return double(SInt16(UInt16(p[0] | p[1] << 8))) * 256.0;
        case 3: return double(SInt32(UInt32(p[0]) << 8 | UInt32(p[1]) << 16 | UInt32(p[2]) << 24) >> 8);
        default: return double(SInt32(UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24) >> 8);
    }
}

// The largest root-mean-square level over windows of windowSeconds, taken
// every tenth of a second; a sample shorter than a window is one window.
double Loudness(const TSampleBlock& sample, float windowSeconds) {
    const TSampleFacts& info = sample.facts;
    const int bytes = info.bytesPerSample;
    const int channels = info.channels;
    const UInt32 total = info.frames;
    if (sample.block == nullptr || total == 0 || channels < 1 || bytes < 1 || bytes > 4) return -1;
    const double rate = info.rate;
    const UInt32 window = static_cast<UInt32>(windowSeconds * rate);
    UInt32 step = static_cast<UInt32>(rate * 0.1);
    if (step == 0) step = 1;  // a rate below 10 Hz still moves on
    const UInt8* frames = reinterpret_cast<const UInt8*>(*sample.block) + samples::kLeadBytes;
    const size_t frameBytes = size_t(bytes) * size_t(channels);
    double loudest = -1;
    UInt32 i = 1;
    do {
        const UInt64 last = std::min<UInt64>(UInt64(i) - 1 + window, total);
        double sum = 0;
        UInt64 count = 0;
        for (UInt64 f = i; f <= last; ++f) {
            const UInt8* frame = frames + (f - 1) * frameBytes;
            for (int c = 0; c < channels; ++c) {
                const double v = SampleValue(frame + c * bytes, bytes);
                sum += v * v;
                ++count;
            }
        }
        if (count > 0) loudest = std::max(loudest, std::sqrt(sum / double(count)));
        if (UInt64(i) + step > 0xFFFFFFFFull) break;
        i += step;
    } while (float(i) < float(total) - windowSeconds * float(rate));
    return loudest;
}

// The highest curve index whose amplitude is at most g.
int CurveIndexAtMost(const UInt8 curve[256], SInt32 g) {
    int k = 0;
    for (int i = 0; i < 256; ++i) {
        if (curve[i] <= g) k = i;
    }
    return k;
}

}  // namespace

void NormaliseLevels(DRInst& inst, float windowSeconds, Boolean showProgress) {
    const int rows = inst.GetNumRows();
    std::vector<double> loudness(size_t(rows > 0 ? rows : 0), -1.0);
    UInt8 curve[256];
    {
        const std::unique_ptr<CDRE> engine(new CDRE(nullptr));  // its amplitude curve
        std::memcpy(curve, engine->ampTableNew, sizeof curve);
    }
    LoadProgress progress(showProgress, rows, "Measuring sample levels..."_p);
    for (int r = 0; r < rows; ++r) {
        progress.SetValue(r);
        const FSSpec file = inst.GetSndFile(r);
        if (file.name[0] == 0 || inst.GetResNum(r) == kResNumNone) continue;
        // Each sample is read afresh and let go at once, one at a time.
        TSampleBlock sample;
        bool loaded = false;
        try {
            loaded = DRInst::ReadSample(inst.GetResNum(r), file, kWholeSample, sample);
        } catch (const LException&) {
            loaded = false;  // the sample-file class has reported it
        }
        if (loaded) loudness[size_t(r)] = Loudness(sample, windowSeconds);
        DisposeHandle(sample.block);
    }
    // The quietest row that is not silent sets the target: a silent row
    // keeps its level and does not pull every other row down to nothing.
    double smallest = 1e30;
    for (double l : loudness) {
        if (l > 0 && l < smallest) smallest = l;
    }
    if (smallest >= 1e30) return;
    // Levels are set through the instrument, so that a playing instrument
    // is entered again into the engine that plays.
    const double target = smallest * 255.0;
    for (int r = 0; r < rows; ++r) {
        if (loudness[size_t(r)] <= 0) continue;
        const SInt32 g = roundNum(target / loudness[size_t(r)]);
        const SInt8 level = static_cast<SInt8>(roundNum(CurveIndexAtMost(curve, g) * 127.0 / 255.0));
        if (level != inst.GetLevel(r)) inst.SetLevel(r, level);
    }
    if (inst.GetView() != nullptr) inst.GetView()->UpdateAllRows();
}
