/*
 * Turns a SoundFont split's pan, volume envelope and root key into an instrument row's values.
 * Envelope times go from timecents to hundredths of a second through Hundredths, and a time equal
 * to kNoTime becomes zero.
 */
#include "model/import/SoundFontRow.h"

#include <cmath>

namespace import {

namespace {

// A time field holding this value gives 0 hundredths, not Hundredths(-32768).
constexpr SInt32 kNoTime = -32768;
constexpr SInt32 kShortestRelease = 10;

// trunc(100 x 2^(timecents / 1200)) hundredths of a second, saturated to the field.
SInt32 Hundredths(double timecents) {
    // For example, 1200 timecents gives 100 x 2 = 200, and -1200 gives 50; large inputs that pass
    // the SInt32 range saturate below.
    const double value = std::trunc(100.0 * std::pow(2.0, timecents / 1200.0));
    return value >= 2147483647.0 ? 2147483647 : static_cast<SInt32>(value);
}

}  // namespace

SInt8 RowPanFromSoundFont(SInt32 pan) {
    if (pan == 0) return 64;
    if (pan < -500) pan = -500;
    if (pan > 500) pan = 500;
    // After clamping, -500 gives 0 and 500 gives 127; 0 returns 64 early.
    return static_cast<SInt8>(std::lround((pan + 500) * 127.0 / 1000.0));
}

TimeEnvelope RowEnvelopeFromSoundFont(const SFVolEnvelope& env, SInt32 rootKey, const TimeEnvelope& defaults) {
    TimeEnvelope row = defaults;
    row.on = 1;
    // The row's sustain is 100 minus a tenth of the field: 300 gives 70, anything at or below 0
    // gives 100, and 1000 or more gives 0.
    row.sustain = env.sustain <= 0 ? 100 : env.sustain < 1000 ? 100 - env.sustain / 10 : 0;
    const double keyFromMiddle = rootKey - 60;
    row.attack = env.attack == kNoTime ? 0 : Hundredths(env.attack);
    // A key above 60 with a positive keynumToHold shortens the hold: root key 72 with keynumToHold
    // 100 takes 1200 timecents off, halving the time.
    row.hold = env.hold == kNoTime ? 0 : Hundredths(env.hold - keyFromMiddle * env.keynumToHold);
    row.decay = env.decay == kNoTime ? 0 : Hundredths(env.decay - keyFromMiddle * env.keynumToDecay);
    // The decay is scaled by the share of the level it falls through: sustain 70 keeps 30 % of the
    // computed decay.
    row.decay = static_cast<SInt32>(std::trunc(double(row.decay) * (100 - row.sustain) / 100.0));
    row.release = env.release == kNoTime ? 0 : Hundredths(env.release);
    // The release is never shorter than 10 hundredths, even for kNoTime.
    if (row.release < kShortestRelease) row.release = kShortestRelease;
    return row;
}

SInt8 RowRootKey(SInt32 splitRootKey, UInt8 originalPitch) {
    if (splitRootKey >= 0 && splitRootKey <= 127) return static_cast<SInt8>(splitRootKey);
    return static_cast<SInt8>(originalPitch <= 127 ? originalPitch : 60);
}

}  // namespace import
