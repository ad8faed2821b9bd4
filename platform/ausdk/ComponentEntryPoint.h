// The entry point of a unit class: opening makes one object of the class and
// keeps it in the host's instance record, closing deletes it, and every other
// selector goes to the object. No exception leaves: each becomes a result code.
#pragma once

#include <new>

#include "AUBase.h"
#include "platform/carbon/LException.h"

namespace ausdk {

// The result code for an exception caught at the boundary.
OSStatus ResultForCurrentException() noexcept;

template <class Unit>
class ComponentEntryPoint {
public:
    static OSStatus Dispatch(ComponentParameters* params, void* storage) noexcept {
        if (params == nullptr) return paramErr;
        try {
            switch (params->what) {
            case kComponentOpenSelect:
                return Open(UnpackArg<ComponentInstance>(*params, 0));
            case kComponentCloseSelect:
                return Close(UnpackArg<ComponentInstance>(*params, 0), static_cast<AUBase*>(storage));
            default:
                if (storage == nullptr) return badComponentInstance;
                return static_cast<AUBase*>(storage)->ComponentDispatch(*params);
            }
        } catch (...) {
            return ResultForCurrentException();
        }
    }

private:
    static OSStatus Open(ComponentInstance instance) {
        if (instance == nullptr) return paramErr;
        auto* unit = new Unit(instance);
        try {
            unit->PostConstructor();
        } catch (...) {
            delete unit;
            throw;
        }
        instance->storage = static_cast<AUBase*>(unit);
        return noErr;
    }

    static OSStatus Close(ComponentInstance instance, AUBase* unit) {
        if (instance) instance->storage = nullptr;
        if (unit == nullptr) return noErr;
        try {
            unit->PreDestructor();
        } catch (...) {
            delete unit;  // the object goes whatever its shutdown said
            throw;
        }
        delete unit;
        return noErr;
    }
};

}  // namespace ausdk

// Defines the exported C entry function `EntryName` of unit class `Unit`.
#define AUSDK_COMPONENT_ENTRY(Unit, EntryName)                                                               \
    extern "C" __attribute__((visibility("default"))) OSStatus EntryName(ComponentParameters* params,       \
                                                                          void* storage) {                   \
        return ausdk::ComponentEntryPoint<Unit>::Dispatch(params, storage);                                  \
    }
