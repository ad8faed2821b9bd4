/*
 * Passes a host's create call through a view component's entry function to its AUCarbonViewBase.
 * The view then builds a CFrame on the given window and an LView pane at the requested place, and
 * calls the subclass's CreateUI. Afterwards it keeps the GUI running in one of two ways: an
 * embedded view gets a 20 ms host timer, and any other view relies on Idle calls. The destructor
 * removes the timer before deleting the window that the timer's callback uses.
 */
#include "platform/augui/AUCarbonViewBase.h"

#include <algorithm>
#include <cmath>

#include "platform/powerplant/Host.h"


OSStatus AudioUnitCarbonViewCreate(ComponentInstance view, AudioUnit unit, WindowRef window, ControlRef parent,
                                   const Float32Point* location, const Float32Point* size, ControlRef* outControl) {
    // A null instance or one without an entry fails before any parameters are packed.
    if (view == nullptr || view->entry == nullptr) return badComponentInstance;
    ComponentParameters params =
        ausdk::MakeCall(kAudioUnitCarbonViewCreateSelect, unit, window, parent, location, size, outControl);
    // The instance's storage is what ViewEntryPoint's open call put there: the view object.
    return view->entry(&params, view->storage);
}

AUCarbonViewBase::~AUCarbonViewBase() {
    // The timer goes first, because its callback dereferences mCarbonWindow.
    if (mTimer) PP::GetHost().RemoveTimer(mTimer);
    delete mCarbonWindow;
}

OSStatus AUCarbonViewBase::ComponentDispatch(const ComponentParameters& params) {
    if (params.what != kAudioUnitCarbonViewCreateSelect) return badComponentSelector;
    // The six arguments are unit, window, parent, location, size and outControl; the parent at
    // index 2 is not read.
    if (params.paramCount < 6) return paramErr;
    auto unit = ausdk::UnpackArg<AudioUnit>(params, 0);
    auto window = ausdk::UnpackArg<WindowRef>(params, 1);
    auto location = ausdk::UnpackArg<const Float32Point*>(params, 3);
    auto size = ausdk::UnpackArg<const Float32Point*>(params, 4);
    auto outControl = ausdk::UnpackArg<ControlRef*>(params, 5);
    if (unit == nullptr || outControl == nullptr) return paramErr;
    // A null location or size becomes a zero point, and a zero size then falls back to
    // PreferredSize.
    return CreateCarbonView(unit, window, location ? *location : Float32Point{}, size ? *size : Float32Point{},
                            *outControl);
}

OSStatus AUCarbonViewBase::CreateCarbonView(AudioUnit unit, WindowRef window, const Float32Point& location,
                                            const Float32Point& size, ControlRef& outControl) {
    // A second create on the same instance fails and leaves the first view as it is.
    if (mCarbonWindow) return kAudioUnitErr_Initialized;  // one view per open
    mEditAudioUnit = unit;
    const Float32Point wanted = size.x > 0 && size.y > 0 ? size : PreferredSize();
    // Each coordinate is truncated and clamped to 0..4000 so that sums fit an SInt16: -5.7 gives 0
    // and 123.9 gives 123.
    auto cut = [](Float32 v) { return static_cast<SInt16>(std::clamp(std::trunc(v), 0.0f, 4000.0f)); };
    const SInt16 x = cut(location.x), y = cut(location.y), w = cut(wanted.x), h = cut(wanted.y);
    // The frame runs from the origin to the pane's far corner: location (10, 20) and size (300,
    // 200) give a 310 x 220 frame, with the pane at (10, 20, 310, 220).
    mCarbonWindow = new CFrame(CRect(0, 0, static_cast<SInt16>(x + w), static_cast<SInt16>(y + h)), window, nullptr);
    mCarbonPane = new LView(PaneInfoOf(CRect(x, y, static_cast<SInt16>(x + w), static_cast<SInt16>(y + h))), SViewInfo{});
    mCarbonPane->PutInside(mCarbonWindow);
    // CreateUI receives the unclamped float location.
    OSStatus result = CreateUI(location.x, location.y);
    mCarbonWindow->Refresh();
    // A view in a host's window gets no idle calls: the GUI host's timer
    // dispatches its input while the host's event loop runs.
    if (mCarbonWindow->isEmbedded())
        mTimer = PP::GetHost().AddTimer(0.02, [this] {
            mCarbonWindow->followParent();
            DispatchGuiEvents();
        });
    // outControl is set whatever CreateUI returned.
    outControl = mCarbonPane;
    return result;
}

void AUCarbonViewBase::Idle() {
    // Before CreateCarbonView has run, Idle does nothing.
    if (mCarbonWindow == nullptr) return;
    mCarbonWindow->followParent();
    PumpGuiHost();
}
