#include "tests/engine/CurveFormulas.h"

#include <cmath>
#include <memory>

// Each curve in its closed form: 1 - cos for the raised cosines, powers of
// (sqrt 10 - 1) and of ten for the exponential and decibel curves, expm1 for
// the velocity rows. Entries are rounded halves away from zero; in the
// amplitude, envelope and curved velocity rows an entry above index 0 that
// rounds to 0 is 1, so that only index 0 is silent.
//
// Where a byte reaches past a table (a pan above 127, a velocity above 127, a
// modulation beyond +-100, a negative level), the engine reads the table's
// nearest end, and so do these.

namespace enginetest::curves {
namespace {

constexpr double kPi = 3.14159265358979323846;

int Round(double x) { return static_cast<int>(std::round(x)); }

int Audible(int value, int index) { return index > 0 && value == 0 ? 1 : value; }

int Within(int i, int lo, int hi) { return i < lo ? lo : i > hi ? hi : i; }

void Build(Tables& t) {
    const double root10 = std::sqrt(10.0);
    for (int i = 0; i < 256; ++i) {
        t.ampOld[i] = static_cast<UInt8>(Audible(Round(255 * (1 - std::cos(kPi * i / 510))), i));
        t.ampNew[i] = static_cast<UInt8>(
            Audible(Round(255 * (std::pow(root10 - 1, i / 255.0) - 1) / (root10 - 2)), i));
    }
    // The log law's constant c = (sqrt 2 - 1) / 2 makes the curve reach 127 at 127.
    const double c = (std::sqrt(2.0) - 1) / 2;
    for (int i = 0; i < 128; ++i) {
        t.panSine[i] = static_cast<UInt8>(Round(127 * std::sin(kPi * i / 254)));
        t.panLog[i] = static_cast<UInt8>(Round(127 * std::log(1 + i / 127.0 / c) / std::log((1 + c) / c)));
    }
    for (int i = 0; i <= 4096; ++i) {
        t.envCosine[i] = static_cast<UInt16>(Audible(Round(4096 * (1 - std::cos(kPi * i / 8192))), i));
        const double db = 96.0 * (i - 4096) / 4096;  // -96 dB at 0, 0 dB at 4096
        t.envDb[i] = static_cast<UInt16>(Audible(Round(4096 * std::pow(10.0, db / 20)), i));
    }
    for (int j = 0; j < 256; ++j) t.velocity[100][j] = 255;
    for (int k = 1; k <= 100; ++k) {
        const double x = -10 + 20.0 * (k - 1) / 99;  // -10 .. +10
        UInt8* row = t.velocity[100 + k];
        for (int j = 0; j < 256; ++j) {
            const int curved = Audible(Round(255 * std::expm1(x * j / 255) / std::expm1(x)), j);
            row[j] = static_cast<UInt8>(std::fabs(x) < 1 ? j : curved);  // identity rows near x = 0
        }
        for (int j = 0; j < 256; ++j) t.velocity[100 - k][j] = row[255 - j];
    }
    // Two pi as a float holds it.
    const double twoPi = 2.0 * static_cast<double>(static_cast<float>(kPi));
    for (int i = 0; i < 65536; ++i) t.sine[i] = static_cast<float>(std::sin(twoPi * i / 65536));
}

}  // namespace

const Tables& Formulas() {
    static const std::unique_ptr<Tables> tables = [] {
        auto t = std::make_unique<Tables>();
        Build(*t);
        return t;
    }();
    return *tables;
}

int Pan(int channelPanByte, int zonePanByte) {
    const int channel = static_cast<SInt8>(channelPanByte);
    const int zone = static_cast<SInt8>(zonePanByte);
    // The channel pan chooses the range the zone pan spreads over.
    const int low = channel > 64 ? 2 * channel - 127 : 0;
    const int high = channel < 64 ? 2 * channel : 127;
    const float x = static_cast<float>(low) + static_cast<float>(zone) / 127.0f * static_cast<float>(high - low);
    return Within(static_cast<int>(std::round(x)), 0, 127);
}

int Modulate(int value, int modulation) {
    int r;
    if (modulation >= 0) {
        const float base = 127.0f * (1.0f - static_cast<float>(modulation) / 100.0f);
        r = static_cast<int>(std::round(base + static_cast<float>(value) / 127.0f * (127.0f - base)));
    } else {
        r = static_cast<int>(std::round(127.0f - static_cast<float>(value * -modulation) / 100.0f));
    }
    return r & 0xFF;
}

int AmpNew(int velocity, int volume, int pan, int expression, int velMod, int balMod, int level) {
    const Tables& t = Formulas();
    if (volume == 0 || pan == 0 || level == 0) return 0;
    const int e = Modulate(expression, balMod);
    if (e == 0) return 0;
    const int step = Within(Round(2.0 * volume * e * level / (127 * 127) + 1), 0, 255);
    const UInt32 g = UInt32(t.ampNew[step]) * t.panLog[Within(pan, 0, 127)] *
                     t.velocity[Within(velMod + 100, 0, 200)][Within(2 * velocity + 1, 0, 255)];
    return g > 32767 ? int((g >> 15) & 0xFF) : 1;
}

int AmpOld(int velocity, int volume, int pan, int expression, int velMod, int balMod, int level) {
    const Tables& t = Formulas();
    const auto a = [&t](int x) { return double(t.ampOld[Within(2 * x + 1, 0, 255)]); };
    if (volume == 0) return 0;
    const int e = Modulate(expression, balMod);
    if (e == 0) return 0;
    const int p = t.panSine[Within(pan, 0, 127)];
    if (p == 0 || level == 0) return 0;
    // 255^4 as a float holds it: one less.
    const double d = static_cast<float>(255.0 * 255 * 255 * 255);
    const double product = a(Modulate(velocity, velMod)) * a(volume) * p * a(e) * a(level);
    return Round(2 * product / d + 1) & 0xFF;
}

}  // namespace enginetest::curves
