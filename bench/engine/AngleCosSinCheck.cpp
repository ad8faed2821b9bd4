// A one-off proof for the filters' cos w and sin w (engine/AngleCosSin.h):
// every float angle from -4 to 4 through the one-angle form and the
// eight-lane forms of each kernel set the processor runs, compared with
// (float)std::cos((double)w) and (float)std::sin((double)w), and with the
// float nearest the exact value (from quadruple precision where the double
// functions come near a float's halfway point). Also counts the angles where
// the C library's float functions (sincosf) give another float than the
// nearest one.
//
//   angle_cossin_check [--threads=N] [--from=BITS] [--to=BITS] [--hard=N]
//
// Prints the counts, the series' largest error in double units, and up to
// --hard angles of each kind of hard case (as float bits) for tests.
#include <math.h>
#include <quadmath.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/AngleCosSin.h"
#include "engine/CpuFeatures.h"
#include "tests/engine/AngleCosSinForms.h"

namespace {

using Steps = angle::Steps<float, SInt32, double, SInt64>;

UInt32 BitsOfFloat(float f) {
    return std::bit_cast<UInt32>(f);
}

bool Same(float a, float b) {
    return BitsOfFloat(a) == BitsOfFloat(b);
}

// How far a double lies from a float's halfway point, in units of its last place.
SInt64 FromHalfway(double d) {
    return SInt64(std::bit_cast<UInt64>(d) & 0x1FFFFFFF) - 0x10000000;
}

// The float nearest cos w (or sin w), from quadruple precision.
float Nearest(float w, bool cosine) {
    const __float128 q = cosine ? cosq(__float128(w)) : sinq(__float128(w));
    return float(q);
}

// Error of the series' double against quadruple precision, in units of the double's last place.
double SeriesError(double series, float w, bool cosine) {
    const __float128 q = fabsq(cosine ? cosq(__float128(w)) : sinq(__float128(w)));
    if (q == 0) return 0;
    const double ulp = std::nextafter(std::fabs(series), INFINITY) - std::fabs(series);
    return double(fabsq(__float128(std::fabs(series)) - q) / __float128(ulp));
}

struct Counts {
    UInt64 angles = 0;
    UInt64 byLibrary = 0;            // lanes the engine hands to the library
    UInt64 engineVsLibrary = 0;      // must stay 0
    UInt64 vectorVsOne = 0;          // must stay 0
    UInt64 libraryVsNearest = 0;     // (float)cos((double)w) not the nearest float
    UInt64 engineVsNearest = 0;      // must stay 0
    UInt64 todayVsNearest = 0;       // sincosf not the nearest float: the outputs that change
    UInt64 todayVsNearestInUse = 0;  // of those, angles from 0 to 6.2831855 x 0.499
    double worstSeriesError = 0;
    std::vector<UInt32> todayHard, libraryHard, halfway;
    void Add(const Counts& o) {
        angles += o.angles;
        byLibrary += o.byLibrary;
        engineVsLibrary += o.engineVsLibrary;
        vectorVsOne += o.vectorVsOne;
        libraryVsNearest += o.libraryVsNearest;
        engineVsNearest += o.engineVsNearest;
        todayVsNearest += o.todayVsNearest;
        todayVsNearestInUse += o.todayVsNearestInUse;
        worstSeriesError = std::max(worstSeriesError, o.worstSeriesError);
        todayHard.insert(todayHard.end(), o.todayHard.begin(), o.todayHard.end());
        libraryHard.insert(libraryHard.end(), o.libraryHard.begin(), o.libraryHard.end());
        halfway.insert(halfway.end(), o.halfway.begin(), o.halfway.end());
    }
};

constexpr size_t kKeep = 64;  // hard cases kept per kind and thread

// One angle, with what the vector forms gave for it (`forms` of them).
void CheckOne(float w, const angle::CosSin* vector, int forms, Counts& n) {
    ++n.angles;
    const angle::CosSin engine = angle::OfAngle(w);
    const angle::CosSin library = angle::ByLibrary(w);
    Steps::Result series;
    Steps::Evaluate(series, w);
    if (series.library) {
        ++n.byLibrary;
        if (n.halfway.size() < kKeep) n.halfway.push_back(BitsOfFloat(w));
    }
    if (!Same(engine.c, library.c) || !Same(engine.s, library.s)) ++n.engineVsLibrary;
    for (int f = 0; f < forms; ++f)
        if (!Same(engine.c, vector[f].c) || !Same(engine.s, vector[f].s)) ++n.vectorVsOne;
    float today[2];
    sincosf(w, &today[1], &today[0]);
    const float got[2] = {engine.c, engine.s}, lib[2] = {library.c, library.s};
    const double doubles[2] = {std::cos(double(w)), std::sin(double(w))};
    const double sums[2] = {series.cosMagnitude, series.sinMagnitude};
    bool todayWrong = false, libraryWrong = false, engineWrong = false;
    for (int k = 0; k < 2; ++k) {
        const bool cosine = k == 0;
        // The nearest float: the library's double rounds to it unless it
        // lies near a halfway point; then quadruple precision decides.
        const bool close = std::llabs(FromHalfway(doubles[k])) < 4096 || !Same(lib[k], got[k]) || !Same(today[k], got[k]);
        const float nearest = close ? Nearest(w, cosine) : lib[k];
        libraryWrong |= !Same(lib[k], nearest);
        engineWrong |= !Same(got[k], nearest);
        todayWrong |= !Same(today[k], nearest);
        if (!series.library && (BitsOfFloat(w) % 4093 == 0 || close))
            n.worstSeriesError = std::max(n.worstSeriesError, SeriesError(sums[k], w, cosine));
    }
    if (libraryWrong) {
        ++n.libraryVsNearest;
        if (n.libraryHard.size() < kKeep) n.libraryHard.push_back(BitsOfFloat(w));
    }
    n.engineVsNearest += engineWrong;
    if (todayWrong) {
        ++n.todayVsNearest;
        if (w >= 0 && w <= 6.2831855f * 0.499f * 1.0001f) ++n.todayVsNearestInUse;
        if (n.todayHard.size() < kKeep) n.todayHard.push_back(BitsOfFloat(w));
    }
}

void CheckRange(UInt32 from, UInt32 to, Counts& n) {
    for (UInt64 b = from; b < UInt64(to); b += 8) {
        alignas(32) float w[2][8];
        for (int k = 0; k < 8; ++k) {
            const UInt32 bits = UInt32(std::min<UInt64>(b + k, UInt64(to) - 1));
            w[0][k] = std::bit_cast<float>(bits);
            w[1][k] = -w[0][k];
        }
        for (int sign = 0; sign < 2; ++sign) {
            angle::CosSin vector[2][8];
            int forms = 0;
            for (const KernelSet set : {KernelSet::Avx2, KernelSet::Avx512})
                forms += enginetest::CosSinOfEight(set, w[sign], vector[forms]);
            for (int k = 0; k < 8 && b + k < to; ++k) {
                const angle::CosSin lane[2] = {vector[0][k], vector[1][k]};
                CheckOne(w[sign][k], lane, forms, n);
            }
        }
    }
}

void PrintHard(const char* what, std::vector<UInt32> bits, size_t most) {
    std::sort(bits.begin(), bits.end());
    std::printf("%s:", what);
    for (size_t i = 0; i < bits.size() && i < most; ++i) {
        const float w = std::bit_cast<float>(bits[i]);
        std::printf(" 0x%08" PRIX32 " (%.9g: cos %a, sin %a)", bits[i], double(w), double(Nearest(w, true)),
                    double(Nearest(w, false)));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 4;
    UInt32 from = 0, to = 0x40800001;  // 0 to 4 (and their negatives)
    size_t hard = 8;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--threads=", 0) == 0) threads = std::atoi(a.c_str() + 10);
        else if (a.rfind("--from=", 0) == 0) from = UInt32(std::strtoul(a.c_str() + 7, nullptr, 0));
        else if (a.rfind("--to=", 0) == 0) to = UInt32(std::strtoul(a.c_str() + 5, nullptr, 0));
        else if (a.rfind("--hard=", 0) == 0) hard = size_t(std::atoi(a.c_str() + 7));
        else {
            std::fprintf(stderr, "usage: angle_cossin_check [--threads=N] [--from=BITS] [--to=BITS] [--hard=N]\n");
            return 2;
        }
    }
    // Pieces handed out one at a time, so that threads finish together.
    constexpr UInt32 kPiece = 1 << 20;
    std::atomic<UInt64> next{from};
    std::mutex lock;
    Counts total;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            Counts mine;
            for (;;) {
                const UInt64 start = next.fetch_add(kPiece);
                if (start >= to) break;
                CheckRange(UInt32(start), UInt32(std::min<UInt64>(start + kPiece, to)), mine);
            }
            std::lock_guard<std::mutex> hold(lock);
            total.Add(mine);
        });
    for (std::thread& t : pool) t.join();
    std::printf("angles %" PRIu64 " (float bits 0x%08" PRIX32 " to 0x%08" PRIX32 ", both signs)\n", total.angles, from,
                to - 1);
    std::printf("handed to the library %" PRIu64 "\n", total.byLibrary);
    std::printf("engine != (float)cos/sin((double)w): %" PRIu64 "\n", total.engineVsLibrary);
    std::printf("eight-lane forms != one-angle form: %" PRIu64 "\n", total.vectorVsOne);
    std::printf("engine != nearest float: %" PRIu64 "\n", total.engineVsNearest);
    std::printf("(float)cos/sin((double)w) != nearest float: %" PRIu64 "\n", total.libraryVsNearest);
    std::printf("sincosf != nearest float: %" PRIu64 " (%" PRIu64 " of them from 0 to 6.2831855 x 0.499)\n",
                total.todayVsNearest, total.todayVsNearestInUse);
    std::printf("series' largest error: %.3f units of the double's last place\n", total.worstSeriesError);
    PrintHard("sincosf not nearest", total.todayHard, hard);
    PrintHard("double library not nearest", total.libraryHard, hard);
    PrintHard("near halfway", total.halfway, hard);
    const bool ok = total.engineVsLibrary == 0 && total.vectorVsOne == 0 && total.engineVsNearest == 0;
    std::printf("%s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}
