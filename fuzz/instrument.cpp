// LIBS: dorvu_model_plugin dorvu_host_headless
// The instrument reader on any data fork and resource fork. The input is a
// 2-byte data-fork length, the data fork, then either a raw resource fork
// (first byte odd) or a list of resources (type index, 2-byte size, bytes)
// written through the Resource Manager, so that the reader's own checks get
// exercised and not only the fork parser's. The files are scratch files
// (SampleFileFuzz.h) and the instrument is only read: no engine is made.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SampleFileFuzz.h"
#include "model/DRInst.h"
#include "model/ResourceBytes.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/Resources.h"

namespace {

const ResType kTypes[] = {
    FourCC("SAMP"), FourCC("TRCK"), FourCC("BASE"), FourCC("PAN "), FourCC("LEVL"), FourCC("MINV"),
    FourCC("MAXV"), FourCC("GROP"), FourCC("LOOP"), FourCC("LOOF"), FourCC("BEND"), FourCC("ENVP"),
    FourCC("FILT"), FourCC("LFO "), FourCC("VMod"), FourCC("BMod"), FourCC("FALS"),
};
const ResID kIDs[] = {128, 129, 130, 131};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t dataLength = std::min<size_t>((size_t(data[0]) << 8) | data[1], size - 2);
    const FSSpec spec = fuzzfiles::WriteFile("f.drin", data + 2, dataLength);
    const std::string path = FSSpecToPath(spec);
    const uint8_t* rest = data + 2 + dataLength;
    size_t left = size - 2 - dataLength;

    if (left > 0 && (rest[0] & 1)) {
        WriteResourceForkOf(path, std::vector<UInt8>(rest + 1, rest + left));
    } else if (left > 0) {
        ++rest;
        --left;
        // Through the Resource Manager, with the fork written once at the close.
        StResourceWriteBatch writeOnce;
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

    DRDoc::fLastFile = FSSpec{};  // nothing to find; the quiet host cancels choosers
    try {
        DRInst inst(spec, nullptr);  // read only: no engine is built
        for (int r = 0; r < inst.GetNumRows(); ++r) (void)inst.ValidLine(r);
    } catch (const LException&) {
    }
    return 0;
}
