// LIBS: dorvu_carbon
// The alias-record reader: any bytes are either refused or give names that fit.
#include <cstdint>
#include <cstdlib>

#include "platform/carbon/AliasRecord.h"
#include "platform/carbon/Aliases.h"
#include "platform/carbon/MacMemory.h"

// Checks that the alias-record validator and the readers agree: GetAliasInfo must succeed on
// exactly the records the validator accepts, and must never give a name longer than 63.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool valid = ValidateAliasRecord(data, size);
    if (valid && GetAliasSizeFromPtr(data) > size) std::abort();
    // GetAliasInfo takes a handle, so the input is copied into one; a failed allocation ends the
    // run.
    Handle h = NewHandle(Size(size));
    if (!h) return 0;
    if (size) BlockMoveData(data, *h, Size(size));
    auto alias = reinterpret_cast<AliasHandle>(h);
    for (SInt16 index : {SInt16(asiAliasName), SInt16(asiParentName), SInt16(asiVolumeName), SInt16(0),
                         SInt16(1), SInt16(2), SInt16(40)}) {
        // Zeroed so that the length byte checked below is defined even when the call fails.
        Str63 text{};
        const OSErr err = GetAliasInfo(alias, index, text);
        if ((err == noErr) != valid || text[0] > 63) std::abort();
    }
    AliasFields fields;
    // Any record that parses must rebuild into one the validator accepts.
    if (valid && ParseAliasRecord(data, size, fields)) {
        std::optional<std::vector<UInt8>> rebuilt = BuildAliasRecord(fields);
        if (rebuilt && !ValidateAliasRecord(rebuilt->data(), rebuilt->size())) std::abort();
    }
    DisposeHandle(h);
    return 0;
}
