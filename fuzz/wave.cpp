// LIBS: dorvu_samplefiles dorvu_host_headless
// The WAVE reader, checked and unchecked: any bytes give answers or the
// reader's own failure, never a read outside the file or an allocation the file
// does not justify.
#include <algorithm>
#include <cstdint>

#include "SampleFileFuzz.h"
#include "foundation/samplefiles/CWave.h"

namespace {

void Query(CWave& wave, std::size_t size) {
    wave.IsPCM();
    wave.GetSampleRate();
    wave.GetPitch();
    UInt32 start = 0, end = 0;
    UInt64 offset = 0;
    wave.GetLoop(&start, &end);
    wave.GetDataOffset(&offset);
    const UInt32 frames = wave.GetFrames();
    if (frames > size) std::abort();
    const int channels = std::max<int>(wave.GetChannels(), 1);
    const int bits = wave.GetSampleBits();
    Handle all = nullptr, first = nullptr;
    fuzzfiles::CheckSampleData(wave.GetSampleData(&all, 1, channels, 1, frames), all, frames, channels, bits);
    fuzzfiles::CheckSampleData(wave.GetSampleData(&first, 1, 1, 1, 1), first, 1, 1, bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FSSpec spec = fuzzfiles::WriteFile("f.wav", data, size);
    {
        CWave unchecked(spec);
        Query(unchecked, size);
    }
    CWave checked(spec);
    if (checked.CheckFile() == noErr) Query(checked, size);
    return 0;
}
