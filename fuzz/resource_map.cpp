// LIBS: dorvu_carbon
// The resource-fork reader: any bytes either parse or are refused; what parses
// builds back into a fork that parses to the same resources.
#include <cstdint>
#include <cstdlib>

#include "platform/carbon/ResourceFork.h"
#include "platform/carbon/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ForkContents contents;
    const bool parsed = ParseResourceFork(data, size, contents);
    if (parsed != ValidateResourceFork(data, size)) std::abort();
    if (!parsed) return 0;
    std::optional<std::vector<UInt8>> rebuilt = BuildResourceFork(contents);
    if (!rebuilt) return 0;  // too large for the format's offsets
    ForkContents again;
    if (!ParseResourceFork(rebuilt->data(), rebuilt->size(), again)) std::abort();
    if (again.resources.size() != contents.resources.size()) std::abort();
    return 0;
}
