// The application: the top commander and the event dispatcher, with the
// event loop. Each pass waits for an event (up to the sleep time), dispatches
// it (a null event gives idlers their time), gives repeaters their time and
// then deletes what handlers closed.
#pragma once

#include <memory>

#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LEventDispatcher.h"

class LMenuBar;

enum EProgramState { programState_StartingUp, programState_ProcessingEvents, programState_Quitting };

class LApplication : public LCommander, public LEventDispatcher {
public:
    LApplication();
    ~LApplication() override;

    static LApplication* GetApplication();

    // Initialize, MakeMenuBar, StartUp, then the event loop until quitting.
    virtual void Run();
    virtual void ProcessNextEvent();
    EProgramState GetState() const { return mState; }
    void SetState(EProgramState state) { mState = state; }
    void SetSleepTime(UInt32 ticks) { mSleepTime = ticks; }
    UInt32 GetSleepTime() const { return mSleepTime; }

    virtual void Initialize() {}
    virtual void MakeMenuBar();  // default: an empty bar
    virtual void StartUp() {}
    virtual void ShowAboutBox() {}
    // Asks every commander (documents save or refuse); quits when all agree.
    virtual void DoQuit(SInt32 saveOption = 0);

    LMenuBar* GetMenuBar() const { return mMenuBar.get(); }
    void SetMenuBar(std::unique_ptr<LMenuBar> bar);

    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;

private:
    EProgramState mState = programState_StartingUp;
    UInt32 mSleepTime = 6;
    std::unique_ptr<LMenuBar> mMenuBar;
};
