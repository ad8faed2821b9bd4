/*
 * Checks the host and factory, makes the effect through the factory and returns its record; any
 * failure or exception gives null instead.
 */
#include "VstPluginMain.h"

namespace vst {

AEffect* PluginMain(audioMasterCallback audioMaster, EffectFactory factory) noexcept {
    if (audioMaster == nullptr || factory == nullptr) return nullptr;
    try {
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
        AudioEffect* effect = factory(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace vst
