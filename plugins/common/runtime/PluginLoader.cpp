#include "plugins/common/runtime/PluginLoader.h"

#include <cstring>
#include <memory>

#include "model/DRBank.h"
#include "model/DRDoc.h"
#include "model/DRInst.h"
#include "model/EngineLoad.h"
#include "platform/carbon/Files.h"

namespace {

bool LoadInstrument(CDRE& engine, const PluginLoadRequest& request) {
    auto inst = std::make_unique<DRInst>(request.file, &engine);
    return inst->LoadInst(0, 1, true, 0, request.showProgress, request.stream);
}

bool LoadBank(CDRE& engine, const PluginLoadRequest& request) {
    auto bank = std::make_unique<DRBank>(request.file, &engine);
    return bank->LoadBank(false, true, request.showProgress, request.stream);
}

}  // namespace

bool LoadPluginFile(CDRE& engine, TPluginRenderer& renderer, const PluginLoadRequest& request) noexcept {
    DRDoc::fLastMissing[0] = 0;
    if (request.file.name[0] == 0) return true;
    try {
        // A render already inside leaves before the tables change; a streamed
        // file that will not open is reported once the load ends.
        StEngineLoad load(&engine);
        std::memset(engine.slotOutput, 0, sizeof engine.slotOutput);
        engine.voiceLimit = static_cast<UInt32>(ClampVoices(request.maxVoices));
        engine.headroom = static_cast<SInt8>(request.headroomStep);
        engine.streamFromDisk = request.stream ? 1 : 0;

        FInfo info{};
        if (FSpGetFInfo(&request.file, &info) != noErr) return false;
        bool loaded = false;
        if (info.fdType == FourCC("DRIN")) {
            renderer.SetSingleInstrument(true);
            loaded = LoadInstrument(engine, request);
        } else if (info.fdType == FourCC("DRBN")) {
            renderer.SetSingleInstrument(false);
            loaded = LoadBank(engine, request);
        }
        if (loaded) engine.ready = 1;
        return loaded;
    } catch (...) {
        // The document's constructor has said why it could not read the file.
        return false;
    }
}

void ShowFileName(Str255 out, const DorvuVSTProgram& program) {
    Str63 missing;
    std::memcpy(missing, DRDoc::fLastMissing, std::size_t(DRDoc::fLastMissing[0]) + 1);
    DRDoc::fLastMissing[0] = 0;
    if (missing[0] == 0 && program.HasMissingFile()) program.ReferencedName(missing);
    if (missing[0] == 0) {
        std::memcpy(out, program.fileSpec.name, std::size_t(program.fileSpec.name[0]) + 1);
        return;
    }
    static constexpr char kMissing[] = "Missing: ";
    constexpr std::size_t kMissingLength = sizeof kMissing - 1;
    out[0] = static_cast<unsigned char>(kMissingLength + missing[0]);
    std::memcpy(out + 1, kMissing, kMissingLength);
    std::memcpy(out + 1 + kMissingLength, missing + 1, missing[0]);
}
