// LIBS: dorvu_model_app dorvu_host_headless
// The SampleCell chunk readers and the row planning: any bytes in a
// SampleCell file give its chunks or a refusal, and the rows planned from
// them name only regions that were read, never reading outside a chunk.
#include <cstdint>
#include <cstdlib>

#include "SampleFileFuzz.h"
#include "foundation/samplefiles/CFormChunkFile.h"
#include "model/import/SampleCellChunks.h"
#include "platform/carbon/Aliases.h"

namespace {

// The chunk's data, or false when the file has none.
bool Chunk(CFormChunkFile& file, OSType id, Handle* out) {
    *out = nullptr;
    return file.ReadFormSubChunk(id, out) == noErr && *out != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace samplecell;
    const FSSpec spec = fuzzfiles::WriteFile("f.scin", data, size);
    CFormChunkFile file(spec);
    file.padToEven = 0;
    Handle h = nullptr;
    if (Chunk(file, FourCC("FILA"), &h)) {
        std::vector<FileAlias> aliases;
        if (ParseFILA(ChunkHandleData(h), ChunkHandleDataBytes(h), &aliases)) {
            for (const FileAlias& a : aliases) {
                if (a.record.size() > size) std::abort();
                ValidateAliasRecord(a.record.data(), a.record.size());
            }
        }
        DisposeHandle(h);
    }
    if (Chunk(file, FourCC("FILP"), &h)) {
        std::vector<FilePath> paths;
        ParseFILP(ChunkHandleData(h), ChunkHandleDataBytes(h), &paths);
        DisposeHandle(h);
    }
    std::vector<Region> regions;
    if (Chunk(file, FourCC("KeyS"), &h)) {
        if (!ParseKeyS(ChunkHandleData(h), ChunkHandleDataBytes(h), &regions)) regions.clear();
        if (regions.size() > size_t(kMaxEntries)) std::abort();
        DisposeHandle(h);
    }
    if (Chunk(file, FourCC("KeyP"), &h)) {
        std::vector<Keygroup> keygroups;
        std::vector<RowPlan> rows;
        if (ParseKeyP(ChunkHandleData(h), ChunkHandleDataBytes(h), &keygroups) &&
            PlanRows(regions, keygroups, &rows)) {
            if (rows.size() > size_t(kMaxEntries)) std::abort();
            for (const RowPlan& row : rows) {
                if (row.region < 0 || size_t(row.region) >= regions.size()) std::abort();
                if (row.velocityLow < 1 || row.velocityLow > 127) std::abort();
            }
        }
        DisposeHandle(h);
    }
    if (Chunk(file, FourCC("GenP"), &h)) {
        General general;
        if (ParseGenP(ChunkHandleData(h), ChunkHandleDataBytes(h), &general)) GeneralTuning(general);
        DisposeHandle(h);
    }
    return 0;
}
