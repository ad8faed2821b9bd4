// LIBS: dorvu_samplefiles dorvu_host_headless
// 'snd ' resources: any resource bytes give a root key or the reader's own
// failure; a located header and its samples lie inside the resource.
#include <cstdint>

#include "SampleFileFuzz.h"
#include "foundation/samplefiles/CSoundResource.h"
#include "platform/carbon/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FSSpec spec = fuzzfiles::WriteFile("f.snd", nullptr, 0);
    ForkContents contents;
    contents.resources.push_back({FourCC("snd "), 128, 0, std::nullopt, std::vector<UInt8>(data, data + size)});
    fuzzfiles::WriteResources("f.snd", contents);

    const SInt16 current = CurResFile();
    CSoundResource sound(spec, 128);
    UInt8 note = 0;
    if (sound.GetMIDIPitch(&note) == noErr) {
        const SoundHeaderInfo& header = sound.GetHeaderInfo();
        const UInt64 end = UInt64(header.sampleOffset) + header.sampleBytes;
        if (end > UInt64(GetHandleSize(sound.GetSound()))) std::abort();
    }
    if (CurResFile() != current) std::abort();
    return 0;
}
