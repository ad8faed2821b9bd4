// Numbers as text, clocks, the QuickDraw random generator, the bell and Gestalt.
#include "TextUtils.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "FilesInternal.h"

SInt32 qd_randSeed = 1;

void NumToString(SInt32 number, Str255 text) {
    if (!text) return;
    // Unsigned magnitude, so that the most negative number has one too.
    UInt32 magnitude = number < 0 ? 0u - UInt32(number) : UInt32(number);
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (number < 0) text[++length] = '-';
    while (count > 0) text[++length] = static_cast<unsigned char>(digits[--count]);
    text[0] = static_cast<unsigned char>(length);
}

void StringToNum(ConstStr255Param text, SInt32* number) {
    if (!number) return;
    UInt32 value = 0;
    bool negative = false;
    std::size_t length = text ? text[0] : 0;
    std::size_t i = 1;
    if (length >= 1 && (text[1] == '-' || text[1] == '+')) {
        negative = text[1] == '-';
        ++i;
    }
    for (; i <= length && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + UInt32(text[i] - '0');
    // Unsigned arithmetic wraps at 32 bits as the callers expect, without overflow.
    *number = static_cast<SInt32>(negative ? 0u - value : value);
}

namespace {
// Set by whichever comes first: static initialisation or the first TickCount.
std::chrono::steady_clock::time_point ProcessStart() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}
[[maybe_unused]] const auto kStartAtLoad = ProcessStart();
}  // namespace

UInt32 TickCount() {
    auto elapsed = std::chrono::steady_clock::now() - ProcessStart();
    return static_cast<UInt32>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 /
                               1000000);
}

void GetDateTime(UInt32* secs) {
    if (secs) *secs = files_internal::MacSecondsFromUnix(static_cast<long long>(std::time(nullptr)));
}

// The Park-Miller generator QuickDraw uses: seed = seed * 16807 mod (2^31 - 1);
// the answer is the seed's low 16 bits, with -32768 folded to 0.
SInt16 Random() {
    constexpr UInt64 kModulus = 0x7FFFFFFF;
    UInt64 seed = UInt64(UInt32(qd_randSeed)) % kModulus;
    if (seed == 0) seed = 1;  // zero is a fixed point of the generator
    seed = seed * 16807u % kModulus;
    qd_randSeed = SInt32(seed);
    SInt16 value = static_cast<SInt16>(static_cast<UInt16>(seed & 0xFFFF));
    return value == -32768 ? SInt16(0) : value;
}

namespace {

void TerminalBell(SInt16) {
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, "\a", 1);
}

std::atomic<SysBeepHook> gSysBeepHook{TerminalBell};

}  // namespace

void SysBeep(SInt16 duration) { gSysBeepHook.load()(duration); }

void SetSysBeepHook(SysBeepHook hook) { gSysBeepHook.store(hook ? hook : TerminalBell); }

OSErr Gestalt(OSType selector, SInt32* response) {
    if (!response) return paramErr;
    switch (selector) {
        case gestaltFindFolderAttr: *response = 1 << gestaltFindFolderPresent; return noErr;
        case gestaltFSAttr: *response = 1 << gestaltHasFSSpecCalls; return noErr;
        // Stereo output (bit 0) and 16-bit sound input and output (bit 7).
        case gestaltSoundAttr: *response = (1 << 0) | (1 << 7); return noErr;
        // Binary-coded decimal: the media layer here plays what version 7.6 would.
        case gestaltQuickTimeVersion: *response = 0x07600000; return noErr;
        case gestaltSystemVersion: *response = 0x1049; return noErr;
        default: *response = 0; return gestaltUnknownErr;
    }
}
