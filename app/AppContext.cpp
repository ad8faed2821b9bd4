/*
 * Finds the shared application context for any commander or pane by walking up the chain of super
 * commanders to the first AppContextOwner, and releases the preferences' device UID when the
 * context goes.
 */
#include "app/AppContext.h"

#include "engine/CDRE.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LPane.h"
#include "platform/powerplant/LWindow.h"

AppContext::AppContext() = default;

AppContext::~AppContext() {
    // CFRelease must not be handed null, and the UID stays null when no output device was chosen.
    if (prefs.outputDeviceUID != nullptr) CFRelease(prefs.outputDeviceUID);
}

AppContext* FindAppContext(const LCommander* commander) {
    for (const LCommander* c = commander; c != nullptr; c = c->GetSuperCommander()) {
        // The starting commander is tested first, so the application object itself finds its own
        // context.
        if (auto* owner = dynamic_cast<AppContextOwner*>(const_cast<LCommander*>(c))) return &owner->Context();
    }
    return nullptr;
}

AppContext& RequireAppContext(const LCommander* commander) {
    AppContext* context = FindAppContext(commander);
    if (context == nullptr) LException::Throw(err_NilPointer);
    return *context;
}

AppContext* FindAppContextOfPane(const LPane* pane) {
    if (pane == nullptr) return nullptr;
    // A pane outside any window gives a null window, which FindAppContext answers with null.
    return FindAppContext(static_cast<const LCommander*>(pane->GetContainerWindow()));
}
