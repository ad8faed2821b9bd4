// The application object's start-up and shut-down, in their fixed orders.
#include "app/DorvuApp.h"

#include "app/AppCommands.h"
#include "app/AppWindows.h"
#include "app/AudioMidiLink.h"
#include "app/AudioOutput.h"  // WaitTicks
#include "app/editors/EditorWindows.h"
#include "app/editors/TableWindows.h"
#include "app/resources/AppMenus.h"
#include "app/resources/AppStrings.h"
#include "engine/CDRE.h"
#include "foundation/windows/WindowLayouts.h"
#include "model/DRInst.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/UEnvironment.h"
#include "platform/powerplant/URegistrar.h"

DorvuApp::DorvuApp() {
    try {
        RegisterClasses();
        mContext.engine.reset(new CDRE(nullptr));
        // The About window is the splash, when the window code provides one.
        ObeyCommand(cmd_About, nullptr);
        if (mAboutWindow != nullptr) WaitTicks(120);
        ObeyCommand(cmd::CloseAbout, nullptr);
        mPrefs.OpenPrefsFile();
        mPrefs.Load(&mContext.prefs);
        CDorvuPrefs::Validate(&mContext.prefs);
        DRInst::SetMiddleC(mContext.prefs.c4Midi);
        mNotification = NotificationRequest{};
        mContext.coreMIDIUp = audiomidi::InitCoreMIDI(mContext);
        audiomidi::ConnectCoreMIDISource(mContext);
        StartRepeating();
        ReopenKeptWindows();
    } catch (...) {
        StopRepeating();
        if (mContext.coreMIDIUp) audiomidi::DisposeCoreMIDI(mContext);
        mContext.engine.reset();
        throw;
    }
}

DorvuApp::~DorvuApp() {
    StopRepeating();
    audiomidi::StopSoundOutput(mContext);
    mNotificationPosted = false;  // the request and its icon are released
    if (mContext.coreMIDIUp) audiomidi::DisposeCoreMIDI(mContext);
    mContext.coreMIDIUp = false;
    mContext.engine.reset();
    CloseKeptWindows();
    mPrefs.Save(&mContext.prefs);
    mPrefs.ClosePrefsFile();
}

void DorvuApp::RegisterClasses() {
    UEnvironment::InitEnvironment();
    RegisterAppResources();
    PP::RegisterFrameworkClasses();
    RegisterSharedWindows();  // the progress window of loads and imports
    // The window code: its classes, layouts and the makers of the kept windows
    // (RegisterAppWindow) and of the table windows (DRInst and DRBank).
    RegisterEditorWindows();
    RegisterTableWindows();
}

void DorvuApp::Initialize() {
    // The application menu holds Quit on these systems: the File menu's own
    // Quit (its last two items, a separator and Quit) goes.
    if (UEnvironment::GetOSVersion() < 0x1000) return;
    if (GetMenuBar() == nullptr) MakeMenuBar();  // the framework makes it only after Initialize
    if (LMenuBar* bar = GetMenuBar(); bar != nullptr) {
        if (LMenu* file = bar->FetchMenu(kFileMenuID); file != nullptr) {
            const SInt16 last = file->CountItems();
            file->RemoveItem(last);
            file->RemoveItem(last - 1);
            bar->Changed();
        }
    }
}

void DorvuApp::MakeMenuBar() { SetMenuBar(MakeAppMenuBar()); }

void DorvuApp::StartUp() {
    if (mLaunchDocuments.empty()) {
        ObeyCommand(cmd::NewInstrument, nullptr);
        return;
    }
    const std::vector<std::string> paths = std::move(mLaunchDocuments);
    mLaunchDocuments.clear();
    for (const std::string& path : paths) OpenLaunchDocument(path);
}

void DorvuApp::DoReopenApp() {
    for (LWindow* window : UDesktop::Windows())
        if (window->IsVisible() && (window->IsRegular() || window->IsModal())) return;
    ObeyCommand(cmd_New, nullptr);
}

void DorvuApp::ShowAboutBox() {
    const AppWindowMaker maker = GetAppWindowMaker(AppWindowKind::About);
    if (maker == nullptr || mAboutWindow != nullptr) return;
    mAboutWindow = maker(this);
    if (mAboutWindow == nullptr) return;
    mAboutWindow->Show();
    mAboutWindow->ProcessCommand(cmd::RedrawWindow, nullptr);
}

void DorvuApp::PutOnDuty(LCommander* newTarget) { LDocApplication::PutOnDuty(newTarget); }

void DorvuApp::TakeOffDuty() { LDocApplication::TakeOffDuty(); }

void DorvuApp::EventKeyUp(const EventRecord& event) {
    // Key-ups matter only to the on-screen keyboard (its note-offs).
    if (mKeyboardWindow != nullptr && GetTarget() == static_cast<LCommander*>(mKeyboardWindow))
        mKeyboardWindow->HandleKeyPress(event);
}
