// LIBS: dorvu_model_plugin dorvu_host_headless
// The bank reader on any data fork and any resources. The input is a 2-byte
// data-fork length, the data fork, then resources as (kind, 2-byte size,
// bytes), the kind choosing one of the bank file's resource types. A bank
// that reads must hold only values in their ranges.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "SampleFileFuzz.h"
#include "model/DRBank.h"
#include "platform/carbon/LException.h"

namespace {

struct Kind {
    ResType type;
    ResID id;
};
const Kind kKinds[] = {
    {FourCC("NINS"), 128}, {FourCC("FALS"), 128}, {FourCC("FRPY"), 128}, {FourCC("OUTP"), 128},
    {FourCC("LEVL"), 128}, {FourCC("PAN "), 128}, {FourCC("TRAN"), 128}, {FourCC("PTBN"), 128},
    {FourCC("PTBN"), 129}, {FourCC("WDAT"), 128},
};

void Check(bool holds) {
    if (!holds) std::abort();
}

void CheckBank(const DRBank& bank) {
    Check(bank.GetNumRows() >= 0 && bank.GetNumRows() <= kBankMaxRows);
    Check(bank.GetBendRange() >= 0 && bank.GetBendRange() <= 48);
    for (int r = 0; r < bank.GetNumRows(); ++r) {
        const BankRow& row = bank.GetRow(r);
        Check(row.file.name[0] <= 63);
        Check(row.channel >= 0 && row.channel <= 16);
        Check(row.output <= 4);
        Check(row.level >= -1 && row.pan >= -1);
        Check(row.transpose == kBankNoTranspose || (row.transpose >= -120 && row.transpose <= 120));
        Check(row.patch <= 128 && row.bank <= 128);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const UInt8* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t dataLength = std::min<std::size_t>((std::size_t(data[0]) << 8) | data[1], size - 2);
    const FSSpec spec = fuzzfiles::WriteFile("f.drbn", data + 2, dataLength);

    // One resource per type and ID (the first one given), in type order.
    std::map<std::pair<ResType, ResID>, std::vector<UInt8>> resources;
    const UInt8* rest = data + 2 + dataLength;
    std::size_t left = size - 2 - dataLength;
    while (left >= 3) {
        const Kind& kind = kKinds[rest[0] % (sizeof kKinds / sizeof kKinds[0])];
        const std::size_t length = std::min<std::size_t>((std::size_t(rest[1]) << 8) | rest[2], left - 3);
        resources.emplace(std::pair{kind.type, kind.id}, std::vector<UInt8>(rest + 3, rest + 3 + length));
        rest += 3 + length;
        left -= 3 + length;
    }
    if (!resources.empty()) {
        ForkContents contents;
        for (auto& [key, bytes] : resources) {
            ForkResource resource;
            resource.type = key.first;
            resource.id = key.second;
            resource.data = std::move(bytes);
            contents.resources.push_back(std::move(resource));
        }
        fuzzfiles::WriteResources("f.drbn", contents);
    }

    DRDoc::fLastFile = FSSpec{};  // nothing to find; the default host cancels choosers
    try {
        DRBank bank(spec, nullptr);
        CheckBank(bank);
    } catch (const LException&) {
    }
    return 0;
}
