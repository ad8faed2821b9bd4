#include "plugins/common/runtime/PluginLoader.h"

#include <cstring>
#include <memory>

#include "foundation/windows/CError.h"
#include "model/DRBank.h"
#include "model/DRDoc.h"
#include "model/DRInst.h"
#include "model/EngineLoad.h"
#include "platform/carbon/Files.h"
#include "platform/powerplant/Host.h"

namespace {

bool LoadInstrument(CDRE& engine, const PluginLoadRequest& request) {
    auto inst = std::make_unique<DRInst>(request.file, &engine);
    return inst->LoadInst(0, 1, true, 0, request.showProgress, request.stream);
}

bool LoadBank(CDRE& engine, const PluginLoadRequest& request) {
    auto bank = std::make_unique<DRBank>(request.file, &engine);
    return bank->LoadBank(false, true, request.showProgress, request.stream);
}

bool LoadInto(CDRE& engine, TPluginRenderer& renderer, const PluginLoadRequest& request) noexcept {
    try {
        DRDoc::StAskingForFiles asking(request.userCanBeAsked);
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

}  // namespace

bool DialogCanFollow(bool editorOnScreen) { return editorOnScreen && PP::GetHost().HasDisplay(); }

bool LoadPluginFile(CDRE& engine, TPluginRenderer& renderer, const PluginLoadRequest& request) noexcept {
    DRDoc::fLastMissing[0] = 0;
    if (request.file.name[0] == 0) return true;
    if (request.userCanBeAsked) return LoadInto(engine, renderer, request);
    // Where nobody could be asked for a file, what the load then met (the
    // bank rows whose instrument could not load) is said by the one line
    // naming that file.
    StHeldErrors held;
    const bool loaded = LoadInto(engine, renderer, request);
    if (DRDoc::fLastMissing[0] != 0) held.Drop();
    return loaded;
}
