// LIBS: dorvu_vst_plugin
// DorvuVST's setChunk with any bytes: never reads past them, never writes
// into them, and leaves every program within the engine's ranges.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugins/vst/DorvuVST.h"

namespace {
VstIntPtr Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DorvuVST* effect = new DorvuVST(Host);
    if (size > 1 << 20) return 0;
    std::vector<std::uint8_t> copy(data, data + size);
    VstInt32 used = effect->setChunk(size ? copy.data() : nullptr, VstInt32(size));
    if (used < 0 || std::size_t(used) > size) std::abort();
    if (size && std::memcmp(copy.data(), data, size) != 0) std::abort();
    for (VstInt32 i = 0; i < kDorvuVSTPrograms; ++i) {
        const DorvuVSTProgram& p = effect->Program(i);
        if (p.maxVoices < 1 || p.maxVoices > 64 || p.headroomStep < 0 || p.headroomStep > 5 || p.streamFlag > 1)
            std::abort();
    }
    return 0;
}
