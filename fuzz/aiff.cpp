// LIBS: dorvu_samplefiles dorvu_host_headless
// The AIFF/AIFC reader: any bytes give answers or the reader's own failure,
// never a read outside the file or an allocation the file does not justify.
#include <algorithm>
#include <cstdint>

#include "SampleFileFuzz.h"
#include "foundation/samplefiles/CAIFF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CAIFF aiff(fuzzfiles::WriteFile("f.aif", data, size));
    UInt32 type = 0, frames = 0, compression = 0, start = 0, end = 0;
    SInt16 channels = 0, bits = 0;
    SInt8 note = 0;
    UInt64 offset = 0;
    Float80 rate;
    aiff.GetFormatType(&type);
    aiff.GetCompression(&compression);
    aiff.GetSampleRate(&rate);
    Float80ToDouble(rate);
    aiff.GetMIDIPitch(&note);
    aiff.GetLoop(&start, &end);
    aiff.GetDataOffset(&offset);
    if (aiff.GetChannels(&channels) == noErr && aiff.GetSampleBits(&bits) == noErr &&
        aiff.GetFrames(&frames) == noErr) {
        if (frames > size) std::abort();
        Handle all = nullptr, last = nullptr;
        const int count = std::max<int>(channels, 1);
        fuzzfiles::CheckSampleData(aiff.GetSampleData(&all, 1, count, 1, frames), all, frames, count, bits);
        const UInt32 first = frames / 2 + 1;
        fuzzfiles::CheckSampleData(aiff.GetSampleData(&last, count, count, first, 0xFFFFFFFF), last,
                                   UInt64(frames) - first + 1, 1, bits);
    }
    Handle appl = nullptr;
    if (aiff.ReadApplChunk(FourCC("abcd"), &appl) == noErr && ChunkHandleDataBytes(appl) < 4) std::abort();
    DisposeHandle(appl);
    return 0;
}
