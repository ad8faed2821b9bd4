// The application object: the document application and periodic task that
// owns the application's context (the one voice engine, the settings, the
// output; AppContext.h), the preferences file, the floating editor windows, the About, preferences and keyboard windows and the notification
// request, and handles the application's commands.
//
// Construction (DorvuApp.cpp) and destruction follow a fixed order; commands
// and documents are in DorvuAppCommands.cpp and DorvuAppDocuments.cpp, the
// kept windows and the current instrument in FloatingWindows.cpp, the idle
// task in IdleTask.cpp.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/CDorvuPrefs.h"
#include "platform/carbon/Files.h"
#include "platform/powerplant/LDocApplication.h"
#include "platform/powerplant/LPeriodical.h"

class DRInst;
class LWindow;
struct KeptWindow;

// The SampleCell chooser's filter: folders, aliases and 'SCin' and 'SCsi'
// files; an item whose information cannot be read is shown.
bool SampleCellFilterProc(const FSSpec& spec, OSType fileType);

// The Notification Manager request the idle task posts while the application
// is in the background: it marks the application; the system removes it.
struct NotificationRequest {
    SInt16 qType = 8;
    SInt16 nmMark = 1;
    ResType iconType = FourCC("ics8");
    ResID iconID = 128;
    SInt32 nmResp = -1;
};

class DorvuApp : public LDocApplication, public LPeriodical, public AppContextOwner {
public:
    DorvuApp();
    ~DorvuApp() override;

    static void RegisterClasses();

    // Documents passed at launch (paths, absolute or from the working folder);
    // StartUp opens them instead of a new instrument.
    void SetLaunchDocuments(std::vector<std::string> paths) { mLaunchDocuments = std::move(paths); }

    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    // Public so that tests can put the application in the background and back.
    void PutOnDuty(LCommander* newTarget) override;
    void TakeOffDuty() override;
    void ShowAboutBox() override;
    void StartUp() override;
    void DoReopenApp() override;
    void Initialize() override;
    void MakeMenuBar() override;
    void OpenDocument(FSSpec* spec) override;
    void PrintDocument(FSSpec* spec) override;
    LDocument* MakeNewDocument() override;
    void ChooseDocument() override;
    void SpendTime(const EventRecord& event) override;
    void EventKeyUp(const EventRecord& event) override;

    // The SoundFont import into a folder the user chooses: 0 when it ran to its end.
    SInt16 ImportSoundFont(FSSpec* file);
    void ChooseImportFile();
    void ChooseSampleCellFile();
    SInt16 UpdateWindowMenu();
    void SelectWindowMenuItem(SInt16 item);

    void UpdateAmpWindow(Boolean detach);
    void UpdateFilterWindow(Boolean detach);
    void UpdateLFOWindow(Boolean detach);
    void UpdateTuningWindow(Boolean detach);

    AppContext& Context() override { return mContext; }

    // --- What tests and the windows ask ---
    OSType GetPendingDocType() const { return mPendingDocType; }
    DRInst* GetCurrentInst() const { return mCurrentInst; }
    CDorvuPrefs& GetPrefs() { return mPrefs; }
    LWindow* GetEnvelopeWindow() const { return mEnvelopeWindow; }
    LWindow* GetFilterWindow() const { return mFilterWindow; }
    LWindow* GetLFOWindow() const { return mLFOWindow; }
    LWindow* GetMidiInputWindow() const { return mMidiInputWindow; }
    LWindow* GetTuningWindow() const { return mTuningWindow; }
    LWindow* GetAboutWindow() const { return mAboutWindow; }
    LWindow* GetPrefsWindow() const { return mPrefsWindow; }
    LWindow* GetKeyboardWindow() const { return mKeyboardWindow; }
    Boolean IsNotificationPosted() const { return mNotificationPosted; }
    SInt32 GetNotificationCount() const { return mNotificationCount; }

private:
    // The kept windows with their commands, layouts and position ids.
    static std::span<const KeptWindow> KeptWindows();
    static const KeptWindow* FindKeptWindow(CommandT openOrClosedCommand);

    bool ObeyWindowCommand(CommandT command, void* param);  // FloatingWindows.cpp
    void OpenKeptWindow(const KeptWindow& kept);
    void CloseKeptWindows();
    void ReopenKeptWindows();
    void SetCurrentInst(DRInst* inst, Boolean detach);
    void OpenLaunchDocument(const std::string& path);  // DorvuAppDocuments.cpp
    bool IsFrontDocumentItem(SInt16 item) const;
    void ReportEngineErrors();  // IdleTask.cpp
    void ReportStreamFailures();  // IdleTask.cpp
    void PostNotification();

    OSType mPendingDocType = FourCC("    ");
    SInt16 mWindowMenuItems = 0;
    LWindow* mEnvelopeWindow = nullptr;
    LWindow* mFilterWindow = nullptr;
    LWindow* mLFOWindow = nullptr;
    LWindow* mMidiInputWindow = nullptr;
    LWindow* mTuningWindow = nullptr;
    DRInst* mCurrentInst = nullptr;
    LWindow* mAboutWindow = nullptr;
    LWindow* mPrefsWindow = nullptr;
    LWindow* mKeyboardWindow = nullptr;
    AppContext mContext;
    CDorvuPrefs mPrefs;

    NotificationRequest mNotification;
    Boolean mNotificationPosted = false;
    SInt32 mNotificationCount = 0;
    std::vector<std::string> mLaunchDocuments;
};
