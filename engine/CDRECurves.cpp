// Lookup curves of the engine and the pan and amplitude calculations.
#include <cmath>

#include "engine/CDRE.h"

namespace {

constexpr double kPiSingle = 3.1415927410125732;      // pi as a float holds it
constexpr double kHalfPiSingle = 1.5707963705062866;  // pi / 2 as a float holds it

// Halves away from zero.
int RoundCurve(double x) {
    return static_cast<int>(std::round(x));
}

// Curves whose only silent entry is index 0.
int AtLeastOneAbove0(int value, int index) {
    // Used so that any index above 0 never maps to silence: a curve value that rounds to 0 there
    // becomes 1, and index 0 keeps whatever it computed.
    return (index > 0 && value == 0) ? 1 : value;
}

// A MIDI value v (0..127) scaled by a modulation m (-100..100), modulo 256.
UInt8 Modulate(int v, int m) {
    int r;
    // With m at or above 0, the result runs linearly from b at v = 0 up to 127 at v = 127. For v =
    // 64 and m = 50, b = 63.5 and r = round(63.5 + 32) = 96. With m = 0 every v gives 127, and
    // with m = 100 the value passes unchanged.
    if (m >= 0) {
        const float b = 127.0f * (1.0f - static_cast<float>(m) / 100.0f);
        r = static_cast<int>(std::round(b + static_cast<float>(v) / 127.0f * (127.0f - b)));
    } else {
        // With m below 0, a higher v lowers the result. For v = 64 and m = -50 it gives 127 - 32 =
        // 95, and v = 127 with m = -100 gives 0.
        r = static_cast<int>(std::round(127.0f - static_cast<float>(v * -m) / 100.0f));
    }
    return static_cast<UInt8>(r);
}

int ClampIndex(int i, int hi) {
    return i < 0 ? 0 : i > hi ? hi : i;
}

}  // namespace

void CDRE::init_sintable() {
    // Fills one full period of the sine over the 65536 entries.
    for (int i = 0; i < 65536; ++i)
        sineTable[i] = static_cast<float>(std::sin(i * 6.2831854820251465 / 65536));
}

void CDRE::EnvMap() {
    // Writes entries 0..4096 only, so the extra last entry keeps the zero of the engine's fresh
    // memory.
    for (int i = 0; i <= 4096; ++i) {
        const int cosine = RoundCurve(4096.0 * (1.0 + std::sin(kPiSingle * i * 0.5 / 4096 - kHalfPiSingle)));
        // Index 0 lies 96 dB below full scale, which rounds to 0. Index 4096 gives 4096.
        const int db = RoundCurve(4096.0 * std::pow(10.0, (i * 96.0 / 4096.0 - 96.0) / 20.0));
        envCurveCosine[i] = static_cast<UInt16>(AtLeastOneAbove0(cosine, i));
        envCurveDb[i] = static_cast<UInt16>(AtLeastOneAbove0(db, i));
    }
}

void CDRE::PanMap() {
    const double c = 0.20710678118654724;
    for (int i = 0; i < 128; ++i) {
        panCurveSine[i] = static_cast<UInt8>(RoundCurve(127.0 * std::sin(kPiSingle * i * 0.5 / 127)));
        // Runs from 0 at index 0 to 127 at index 127, because (1 + c) / c equals the divisor's
        // argument.
        panCurveLog[i] = static_cast<UInt8>(
            RoundCurve(127.0 * std::log((i / 127.0 + c) / c) / std::log(5.828427124746197)));
    }
}

void CDRE::VelMap() {
    // Row 100, the row for modulation 0, maps every velocity to 255.
    for (int j = 0; j < 256; ++j) velocityCurves[100][j] = 255;
    for (int k = 1; k <= 100; ++k) {
        // k = 1 gives x = -10 and k = 100 gives x = 10. Rows with x strictly between -1 and 1 are
        // linear.
        const double x = 0.20202020202020202 * (k - 1) - 10;
        UInt8* row = velocityCurves[100 + k];
        if (static_cast<int>(x) == 0) {
            for (int j = 0; j < 256; ++j) row[j] = static_cast<UInt8>(j);
        } else {
            for (int j = 0; j < 256; ++j) {
                const int v = RoundCurve(255.0 * (std::exp(x * j / 255) - 1) / (std::exp(x) - 1));
                row[j] = static_cast<UInt8>(AtLeastOneAbove0(v, j));
            }
        }
        // Row 100 - k is row 100 + k read backwards, so negative modulations reverse the curve.
        for (int j = 0; j < 256; ++j) velocityCurves[100 - k][j] = row[255 - j];
    }
}

void CDRE::AmpMap() {
    for (int i = 0; i < 256; ++i) {
        const int v = RoundCurve(255.0 * (1.0 + std::sin(kPiSingle * i * 0.5 / 255 - kHalfPiSingle)));
        ampTableOld[i] = static_cast<UInt8>(AtLeastOneAbove0(v, i));
    }
    SetAmpMap(ampTableNew);
}

void CDRE::SetAmpMap(unsigned char* table) noexcept {
    for (int i = 0; i < 256; ++i) {
        // Runs from 0 at index 0 to 255 at index 255.
        const int v = RoundCurve(
            (std::exp(i / 255.0 * std::log(2.1622776601683795)) * 0.8603796100280631 - 0.8603796100280631) *
            255);
        table[i] = static_cast<unsigned char>(AtLeastOneAbove0(v, i));
    }
}

int CDRE::CalcPan(signed char channelPan, signed char zonePan) noexcept {
    int low = 0, high = 127;
    if (channelPan < 64)
        high = 2 * channelPan;
    else if (channelPan > 64)
        low = 2 * channelPan - 127;
    // A channel pan below 64 squeezes the zone pan into 0..2·pan, and one above 64 into 2·pan -
    // 127..127. For example, channel 32 with zone 127 gives 64, and channel 96 with zone 0 gives
    // 65.
    const float x = static_cast<float>(low) +
                    static_cast<float>(zonePan) / 127.0f * static_cast<float>(high - low);
    int result = static_cast<int>(std::round(x));
    if (result > 127) result = 127;
    if (result < 0) result = 0;  // a pan byte above 127 reads negative; keep the curve index valid
    if (debugLog)
        std::fprintf(debugLog, "CalcPan %d %d %f %d %d %d\n", channelPan, zonePan, static_cast<double>(x),
                     result, high, low);
    return result;
}

int CDRE::CalcAmp(unsigned char velocity, unsigned char volume, unsigned char pan, unsigned char expression,
                  signed char velMod, signed char balMod, signed char level, short voice) noexcept {
    if (slotNewCurves[voiceSlot[voice]])
        return CalcAmp_New(velocity, volume, pan, expression, velMod, balMod, level);
    return CalcAmp_Old(velocity, volume, pan, expression, velMod, balMod, level);
}

int CDRE::CalcAmp_New(unsigned char velocity, unsigned char volume, unsigned char pan,
                      unsigned char expression, signed char velMod, signed char balMod, signed char level) noexcept {
    if (volume == 0 || pan == 0 || level == 0) return 0;
    const int p = panCurveLog[ClampIndex(pan, 127)];
    const int e = Modulate(expression, balMod);
    if (e == 0) return 0;
    // The product is divided by 127², so full volume, expression and level give index 255.
    const int i = ClampIndex(RoundCurve(2.0 * volume * e * level / 16129 + 1), 255);
    // The velocity (0..127) is read at the odd entry 2v + 1, and velMod picks the row 0..200.
    const UInt32 g = UInt32(ampTableNew[i]) * UInt32(p) *
                     velocityCurves[ClampIndex(velMod + 100, 200)][ClampIndex(2 * velocity + 1, 255)];
    // The gain is the product shifted right by 15 bits. Any product at or below 32767, zero
    // included, gives 1.
    return g > 32767 ? static_cast<UInt8>(g >> 15) : 1;
}

int CDRE::CalcAmp_Old(unsigned char velocity, unsigned char volume, unsigned char pan,
                      unsigned char expression, signed char velMod, signed char balMod, signed char level) noexcept {
    // Maps a 0..127 value onto the odd table entries 1..255. A negative level clamps to entry 0.
    auto A = [this](int x) { return static_cast<double>(ampTableOld[ClampIndex(2 * x + 1, 255)]); };
    if (volume == 0) return 0;
    const double a = A(volume);
    const int e = Modulate(expression, balMod);
    if (e == 0) return 0;
    const double b = A(e);
    const int p = panCurveSine[ClampIndex(pan, 127)];
    if (p == 0) return 0;
    const double v = A(Modulate(velocity, velMod));
    if (level == 0) return 0;
    // The divisor is 255⁴ as a float holds it. It scales the product of the four table values and
    // the pan, each up to 255.
    const double D = static_cast<float>(255.0 * 255.0 * 255.0 * 255.0);
    return static_cast<UInt8>(RoundCurve(2 * v * a * p * b * A(level) / D + 1));
}
