// The base of an Audio Unit view component. A host opens the view component
// (type 'auvw') through its entry function, then asks it to create its view
// for a unit (kAudioUnitCarbonViewCreateSelect): the view makes its window
// (embedded into the host's native window when one is given and a display
// exists, else a window of its own on the current GUI host), a pane at the
// given location, and its controls, which talk to the unit only through its
// parameters and properties.
#pragma once

#include <new>

#include "platform/ausdk/AUComponent.h"
#include "platform/ausdk/AudioUnitCalls.h"
#include "platform/vstgui/VSTGUI.h"

struct Float32Point {
    Float32 x = 0, y = 0;
};

using ControlRef = LPane*;
using WindowRef = void*;  // a native parent window (an X11 window ID); null: a window of the view's own
using EventRef = void*;

struct HICommandExtended {
    UInt32 attributes = 0;
    UInt32 commandID = 0;
};

enum : SInt16 { kAudioUnitCarbonViewCreateSelect = 1 };

// The host's call: creates the view of `unit` at `location` in `window`; the
// view's pane comes back in outControl (meaningful within one binary only).
OSStatus AudioUnitCarbonViewCreate(ComponentInstance view, AudioUnit unit, WindowRef window, ControlRef parent,
                                   const Float32Point* location, const Float32Point* size, ControlRef* outControl);

class AUCarbonViewBase {
public:
    explicit AUCarbonViewBase(ComponentInstance self) : mSelf(self) {}
    virtual ~AUCarbonViewBase();
    AUCarbonViewBase(const AUCarbonViewBase&) = delete;
    AUCarbonViewBase& operator=(const AUCarbonViewBase&) = delete;

    OSStatus CreateCarbonView(AudioUnit unit, WindowRef window, const Float32Point& location,
                              const Float32Point& size, ControlRef& outControl);
    // Builds the view's controls at (x, y) of the window.
    virtual OSStatus CreateUI(Float32 x, Float32 y) = 0;
    // The view's size when the host gives none.
    virtual Float32Point PreferredSize() { return Float32Point{300, 200}; }
    OSStatus ComponentDispatch(const ComponentParameters& params);

    AudioUnit GetEditAudioUnit() const { return mEditAudioUnit; }
    CFrame* GetCarbonWindow() const { return mCarbonWindow; }
    LView* GetCarbonPane() const { return mCarbonPane; }
    // Puts a control into the view's pane (its frame is relative to the pane).
    void EmbedControl(LPane* control) { control->PutInside(mCarbonPane); }
    // Lets the GUI host handle its pending input and drawing.
    virtual void Idle();

protected:
    ComponentInstance mSelf;
    AudioUnit mEditAudioUnit = nullptr;
    CFrame* mCarbonWindow = nullptr;
    LView* mCarbonPane = nullptr;
    UInt32 mTimer = 0;  // an embedded view's event timer
};

namespace augui {

// The entry point of a view class: opening makes one view object, closing
// deletes it, the create selector builds its view. No exception leaves.
template <class View>
class ViewEntryPoint {
public:
    static OSStatus Dispatch(ComponentParameters* params, void* storage) noexcept {
        if (params == nullptr) return paramErr;
        try {
            switch (params->what) {
            case kComponentOpenSelect: {
                auto instance = ausdk::UnpackArg<ComponentInstance>(*params, 0);
                if (instance == nullptr) return paramErr;
                instance->storage = static_cast<AUCarbonViewBase*>(new View(instance));
                return noErr;
            }
            case kComponentCloseSelect: {
                auto instance = ausdk::UnpackArg<ComponentInstance>(*params, 0);
                if (instance) instance->storage = nullptr;
                delete static_cast<AUCarbonViewBase*>(storage);
                return noErr;
            }
            default:
                if (storage == nullptr) return badComponentInstance;
                return static_cast<AUCarbonViewBase*>(storage)->ComponentDispatch(*params);
            }
        } catch (const std::bad_alloc&) {
            return memFullErr;
        } catch (...) {
            return kAUBaseErr_UnhandledException;
        }
    }
};

}  // namespace augui

// Defines the exported C entry function `EntryName` of view class `View`.
#define AUGUI_VIEW_ENTRY(View, EntryName)                                                                    \
    extern "C" __attribute__((visibility("default"))) OSStatus EntryName(ComponentParameters* params,       \
                                                                          void* storage) {                   \
        return augui::ViewEntryPoint<View>::Dispatch(params, storage);                                       \
    }
