/*
 * Registers the editor windows' classes, custom controls, layouts and pictures with the framework,
 * and then one maker per window kind. Makers that are already registered are left in place. The
 * source and device popups are registered only when no creator exists for their class ID yet, so a
 * class registered earlier is not replaced.
 */
#include "app/editors/EditorWindows.h"

#include "app/AppWindows.h"
#include "app/DeviceMenus.h"
#include "app/editors/CAboutWindow.h"
#include "app/editors/CDorvuPreferencesWindow.h"
#include "app/editors/CEnvelopeView.h"
#include "app/editors/CEnvelopeWindow.h"
#include "app/editors/CFilterWindow.h"
#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/CKeyboard.h"
#include "app/editors/CKeyboardWindow.h"
#include "app/editors/CLFOWindow.h"
#include "app/editors/CMidiInputWindow.h"
#include "app/editors/CRoundSliderSmall.h"
#include "app/editors/CTextControl.h"
#include "app/editors/CTuningWindow.h"
#include "app/resources/EditorLayouts.h"
#include "platform/powerplant/URegistrar.h"

namespace {

// Each layout ID gets its own instantiation, a plain function that can be stored as an
// AppWindowMaker.
template <ResIDT layoutID>
LWindow* MakeFromLayout(LCommander* super) {
    return CStdWindow::CreateWindow(layoutID, super);
}

// A maker registered before (a test's stand-in) is kept.
void KeepOrRegister(AppWindowKind kind, AppWindowMaker maker) {
    if (GetAppWindowMaker(kind) == nullptr) RegisterAppWindow(kind, maker);
}

template <class T>
void RegisterIfMissing() {
    // A class whose ID already has a pane creator is not registered again.
    if (URegistrar::FindPaneCreator(T::class_ID) == nullptr) RegisterClass_(T);
}

}  // namespace

void RegisterEditorWindows() {
    RegisterClass_(CRoundSliderSmall);
    RegisterClass_(CTextControl);
    RegisterClass_(CIntegerPopupMenu);
    RegisterClass_(CEnvelopeView);
    RegisterClass_(CEnvelopeWindow);
    RegisterClass_(CFilterWindow);
    RegisterClass_(CLFOWindow);
    RegisterClass_(CTuningWindow);
    RegisterClass_(CMidiInputWindow);
    RegisterClass_(CDorvuPreferencesWindow);
    RegisterClass_(CKeyboard);
    RegisterClass_(CKeyboardWindow);
    RegisterClass_(CAboutWindow);
    // The source and device popups that the MIDI input and preferences layouts hold.
    RegisterIfMissing<CCoreMIDIInputMenu>();
    RegisterIfMissing<CCoreAudioOutputMenu>();
    RegisterIfMissing<COMSInputMenu>();
    RegisterIfMissing<CFreeMIDIInputMenu>();
    // Layouts and pictures come after the classes, since the layouts refer to the classes
    // registered above.
    RegisterEditorLayouts();
    RegisterEditorPictures();

    KeepOrRegister(AppWindowKind::Envelope, &MakeFromLayout<CEnvelopeWindow::kLayoutID>);
    KeepOrRegister(AppWindowKind::Filter, &MakeFromLayout<CFilterWindow::kLayoutID>);
    KeepOrRegister(AppWindowKind::Tuning, &MakeFromLayout<CTuningWindow::kLayoutID>);
    KeepOrRegister(AppWindowKind::LFO, &MakeFromLayout<CLFOWindow::kLayoutID>);
    KeepOrRegister(AppWindowKind::MidiInput, &MakeFromLayout<CMidiInputWindow::kLayoutID>);
    KeepOrRegister(AppWindowKind::Keyboard, &MakeFromLayout<CKeyboardWindow::kLayoutID>);
    KeepOrRegister(AppWindowKind::Preferences, &MakeFromLayout<CDorvuPreferencesWindow::kLayoutID>);
    KeepOrRegister(AppWindowKind::About, &MakeFromLayout<CAboutWindow::kLayoutID>);
}
