// Commanders form a chain (application -> documents -> windows -> fields). One
// commander is the target: keys and menu commands go to it first and travel
// up the chain to whoever handles them. The target and its supercommanders are
// "on duty". Switching the target asks the commanders that lose duty
// (AllowDontBeTarget) and may be refused.
#pragma once

#include <vector>

#include "platform/carbon/MacTypes.h"
#include "platform/powerplant/Events.h"
#include "platform/powerplant/PP_Types.h"

class LCommander {
public:
    LCommander();
    explicit LCommander(LCommander* super);
    LCommander(const LCommander& original);  // same supercommander, no subs, off duty
    LCommander& operator=(const LCommander&) = delete;
    virtual ~LCommander();

    // --- The chain ---
    virtual void SetSuperCommander(LCommander* super);
    LCommander* GetSuperCommander() const { return mSuperCommander; }
    const std::vector<LCommander*>& GetSubCommanders() const { return mSubCommanders; }
    bool IsSubCommanderOf(const LCommander* ancestor) const;  // true for itself too

    // --- The target ---
    static LCommander* GetTarget() { return sTarget; }
    static LCommander* GetTopCommander() { return sTopCommander; }
    static void SetTopCommander(LCommander* top) { sTopCommander = top; }
    // The supercommander that stream constructors use while a layout is built.
    static LCommander* GetDefaultCommander() { return sDefaultCommander; }
    static void SetDefaultCommander(LCommander* commander) { sDefaultCommander = commander; }
    // Makes newTarget the target; false when a commander losing duty refuses.
    static bool SwitchTarget(LCommander* newTarget);
    bool IsTarget() const { return sTarget == this; }
    bool IsOnDuty() const { return mOnDuty == triState_On; }
    ETriState GetOnDutyState() const { return mOnDuty; }
    // The sub that was last on duty; RestoreTarget follows these links down.
    LCommander* GetLatentSub() const { return mLatentSub; }
    void SetLatentSub(LCommander* sub);
    bool RestoreTarget();

    // --- Commands ---
    virtual bool ProcessCommand(CommandT command, void* param = nullptr);
    virtual bool ObeyCommand(CommandT command, void* param);  // default: on to the super
    void ProcessCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                              Str255 outName);
    virtual void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                   Str255 outName);

    // Asks for the menus to be brought up to date after the current event.
    static void SetUpdateCommandStatus(bool update) { sUpdateCommandStatus = update; }
    static bool GetUpdateCommandStatus() { return sUpdateCommandStatus; }

    // --- Keys ---
    virtual bool ProcessKeyPress(const EventRecord& event);
    virtual bool HandleKeyPress(const EventRecord& event);  // default: on to the super

    // --- Target changes ---
    virtual bool AllowDontBeTarget(LCommander* newTarget);  // default true
    virtual bool AllowBeTarget(LCommander* newTarget);      // default true
    // Asked by a sub (a window) that wants to go away; false when this
    // commander takes over (a document closes itself and its window).
    virtual bool AllowSubRemoval(LCommander* sub);          // default true
    // Quitting: every sub is asked first (AttemptQuit), then this one.
    bool AttemptQuit(SInt32 saveOption);
    virtual bool AttemptQuitSelf(SInt32 saveOption);        // default true

protected:
    virtual void BeTarget() {}
    virtual void DontBeTarget() {}
    virtual void PutOnDuty(LCommander* newTarget);
    virtual void TakeOffDuty();
    // Moves the target to the supercommander without asking anyone; for
    // commanders about to die.
    void ResignDuty();

private:
    static LCommander* CommonAncestor(LCommander* a, LCommander* b);
    // Moves the target without asking (used while a commander dies).
    static void ForceTarget(LCommander* newTarget, LCommander* dying);

    LCommander* mSuperCommander = nullptr;
    std::vector<LCommander*> mSubCommanders;
    LCommander* mLatentSub = nullptr;
    ETriState mOnDuty = triState_Off;
    bool mDying = false;

    static LCommander* sTarget;
    static LCommander* sTopCommander;
    static LCommander* sDefaultCommander;
    static bool sUpdateCommandStatus;
};

// Mark characters of menu items.
enum : UInt16 { noMark = 0, checkMark = 0x12 };
