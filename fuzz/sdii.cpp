// LIBS: dorvu_samplefiles dorvu_host_headless
// The Sound Designer II reader. The input is split into a data fork and the
// four resources the reader looks at ('STR ' 1000, 1001, 1002 and 'sdLL'
// 1000), each taken as a length byte and its bytes, written as a sidecar:
//   data-fork length (2 bytes, little-endian), data fork, then the resources.
#include <algorithm>
#include <cstdint>

#include "SampleFileFuzz.h"
#include "foundation/samplefiles/CSDII.h"

namespace {

struct Input {
    const std::uint8_t* at;
    std::size_t left;
    std::vector<UInt8> Take(std::size_t count) {
        count = std::min(count, left);
        std::vector<UInt8> bytes(at, at + count);
        at += count;
        left -= count;
        return bytes;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Input input{data + 2, size - 2};
    const std::vector<UInt8> samples = input.Take(std::size_t(data[0]) | (std::size_t(data[1]) << 8));
    const FSSpec spec = fuzzfiles::WriteFile("f.sd2", samples.data(), samples.size());

    ForkContents contents;
    const struct { const char* type; ResID id; } kinds[] = {{"STR ", 1000}, {"STR ", 1001}, {"STR ", 1002}, {"sdLL", 1000}};
    for (const auto& kind : kinds) {
        if (input.left == 0) break;
        const std::size_t length = input.Take(1)[0];
        const OSType type = (OSType(UInt8(kind.type[0])) << 24) | (OSType(UInt8(kind.type[1])) << 16) |
                            (OSType(UInt8(kind.type[2])) << 8) | OSType(UInt8(kind.type[3]));
        contents.resources.push_back({type, kind.id, 0, std::nullopt, input.Take(length)});
    }
    fuzzfiles::WriteResources("f.sd2", contents);

    CSDII sdii(spec);
    SInt16 bits = 0, channels = 0;
    double rate = 0;
    UInt32 frames = 0, start = 0, end = 0;
    sdii.GetSampleRate(&rate);
    if (sdii.GetLoop(&start, &end) == noErr && (start > end || (end != 0 && end >= samples.size()))) std::abort();
    if (sdii.GetSampleBits(&bits) == noErr && sdii.GetChannels(&channels) == noErr &&
        sdii.GetFrames(&frames) == noErr) {
        if (frames > samples.size()) std::abort();
        Handle all = nullptr, first = nullptr;
        const int count = std::max<int>(channels, 1);
        fuzzfiles::CheckSampleData(sdii.GetSampleData(&all, 1, count, 1, frames), all, frames, count, bits);
        fuzzfiles::CheckSampleData(sdii.GetSampleData(&first, count, count, 1, 2), first,
                                   std::min<UInt32>(frames, 2), 1, bits);
    }
    return 0;
}
