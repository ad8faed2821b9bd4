// LIBS: dorvu_plugin_common
// The settings chunk reader: any bytes give records within the engine's ranges,
// a count of bytes read within the input, and leave the input as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/windows/CError.h"
#include "plugins/common/SettingsChunk.h"

namespace {
void FindsNothing(AliasHandle, FSSpec& found) { found.name[0] = 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    CError::DontUseCustomError();
    std::vector<std::uint8_t> copy(data, data + size);
    DorvuVSTProgram programs[32];
    const SettingsChunkTexts& texts = (size % 2) ? kAUSettingsTexts : kVSTSettingsTexts;
    SInt32 used = ReadSettingsChunk(copy.data(), SInt32(size), programs, 32, texts, FindsNothing);
    if (used < 0 || std::size_t(used) > size) std::abort();
    if (size && std::memcmp(copy.data(), data, size) != 0) std::abort();
    for (const DorvuVSTProgram& p : programs) {
        if (p.maxVoices < 1 || p.maxVoices > 64 || p.headroomStep < 0 || p.headroomStep > texts.maxHeadroomStep ||
            p.streamFlag > 1 || p.programName[kProgramNameSize - 1] != 0 || p.fileSpec.name[0] > 63)
            std::abort();
    }
    return 0;
}
