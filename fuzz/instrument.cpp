// LIBS: dorvu_model_plugin dorvu_plugin_common
// The instrument reader on any data fork and resource fork. The input is a
// 2-byte data-fork length, the data fork, then either a raw resource fork
// (first byte odd) or a list of resources (type index, 2-byte size, bytes)
// written through the Resource Manager, so that the reader's own checks get
// exercised and not only the fork parser's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/DRInst.h"
#include "model/ResourceBytes.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/Host.h"

namespace {

const ResType kTypes[] = {
    FourCC("SAMP"), FourCC("TRCK"), FourCC("BASE"), FourCC("PAN "), FourCC("LEVL"), FourCC("MINV"),
    FourCC("MAXV"), FourCC("GROP"), FourCC("LOOP"), FourCC("LOOF"), FourCC("BEND"), FourCC("ENVP"),
    FourCC("FILT"), FourCC("LFO "), FourCC("VMod"), FourCC("BMod"), FourCC("FALS"),
};
const ResID kIDs[] = {128, 129, 130, 131};

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/dorvu-fuzz-inst-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* bytes, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(bytes, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const std::string path = Folder() + "/f.drin";
    std::remove(path.c_str());
    std::remove(SidecarPathFor(path).c_str());

    const size_t dataLength = std::min<size_t>((size_t(data[0]) << 8) | data[1], size - 2);
    WriteFile(path, data + 2, dataLength);
    const uint8_t* rest = data + 2 + dataLength;
    size_t left = size - 2 - dataLength;

    FSSpec spec;
    if (FSSpecFromPath(path, &spec) != noErr) return 0;
    if (left > 0 && (rest[0] & 1)) {
        WriteResourceForkOf(path, std::vector<UInt8>(rest + 1, rest + left));
    } else if (left > 0) {
        ++rest;
        --left;
        FSpCreateResFile(&spec, FourCC("Drvu"), FourCC("DRIN"), 0);
        const SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
        if (ref == -1) return 0;
        while (left >= 3) {
            const ResType type = kTypes[rest[0] % (sizeof kTypes / sizeof kTypes[0])];
            const ResID id = kIDs[(rest[0] >> 5) % 4];
            size_t length = std::min<size_t>((size_t(rest[1]) << 8) | rest[2], left - 3);
            PutResourceBytes(ref, type, id, "f"_p, rest + 3, length);
            rest += 3 + length;
            left -= 3 + length;
        }
        CloseResFile(ref);
    }

    DRDoc::fLastFile = FSSpec{};  // nothing to find; the default host cancels choosers
    try {
        DRInst inst(spec, nullptr);
        for (int r = 0; r < inst.GetNumRows(); ++r) (void)inst.ValidLine(r);
    } catch (const LException&) {
    }
    return 0;
}
