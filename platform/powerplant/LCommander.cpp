/*
 * Keeps the commander tree and the single target in static state. SwitchTarget first asks every
 * commander that would lose duty, then asks the new target. Only after that does it move the duty
 * states, and it records latent-sub links so that RestoreTarget can walk back down to the last
 * target. Destruction and ResignDuty skip the asking and go through ForceTarget. Commands, status
 * queries and key presses default to passing up to the supercommander. AttemptQuit asks the subs
 * before the commander itself.
 */
#include "platform/powerplant/LCommander.h"

#include <algorithm>
#include <iterator>

#include "platform/powerplant/UDeferred.h"

// The current target; null when no commander is the target.
LCommander* LCommander::sTarget = nullptr;
LCommander* LCommander::sTopCommander = nullptr;
LCommander* LCommander::sDefaultCommander = nullptr;
bool LCommander::sUpdateCommandStatus = false;

LCommander::LCommander() = default;

LCommander::LCommander(LCommander* super) { SetSuperCommander(super); }

LCommander::LCommander(const LCommander& original) { SetSuperCommander(original.mSuperCommander); }

LCommander::~LCommander() {
    // Set first so that ForceTarget never makes this commander the target while its destructor
    // runs, for example when a sub deleted below resigns to it.
    mDying = true;
    if (IsOnDuty()) ForceTarget(mSuperCommander, this);
    // Subcommanders die with their super; each unlinks itself.
    while (!mSubCommanders.empty()) delete mSubCommanders.back();
    // Unlinks from the supercommander and clears that commander's latent link if it points here.
    SetSuperCommander(nullptr);
    if (sTopCommander == this) sTopCommander = nullptr;
    if (sDefaultCommander == this) sDefaultCommander = nullptr;
}

void LCommander::SetSuperCommander(LCommander* super) {
    // The early return keeps a commander from being listed twice under the same super.
    if (mSuperCommander == super) return;
    if (mSuperCommander) {
        auto& subs = mSuperCommander->mSubCommanders;
        // Unique entries; from the back, where the latest subcommanders are.
        if (const auto it = std::find(subs.rbegin(), subs.rend(), this); it != subs.rend())
            subs.erase(std::next(it).base());
        // The stale latent link is cleared so that RestoreTarget cannot walk into a commander that
        // has left.
        if (mSuperCommander->mLatentSub == this) mSuperCommander->mLatentSub = nullptr;
    }
    mSuperCommander = super;
    if (super) super->mSubCommanders.push_back(this);
}

bool LCommander::IsSubCommanderOf(const LCommander* ancestor) const {
    for (const LCommander* c = this; c; c = c->mSuperCommander)
        if (c == ancestor) return true;
    return false;
}

void LCommander::SetLatentSub(LCommander* sub) { mLatentSub = sub; }

bool LCommander::RestoreTarget() {
    LCommander* target = this;
    while (target->mLatentSub && target->mLatentSub->mSuperCommander == target) target = target->mLatentSub;
    return SwitchTarget(target);
}

// Returns the nearest commander at or above a that also has b beneath it. Returns null when either
// is null or the two are in separate trees.
LCommander* LCommander::CommonAncestor(LCommander* a, LCommander* b) {
    for (LCommander* c = a; c; c = c->mSuperCommander)
        if (b && b->IsSubCommanderOf(c)) return c;
    return nullptr;
}

bool LCommander::SwitchTarget(LCommander* newTarget) {
    if (newTarget == sTarget) return true;
    LCommander* const oldTarget = sTarget;
    LCommander* const common = CommonAncestor(oldTarget, newTarget);
    // Only the commanders below the common ancestor lose duty, so only they are asked; the ones
    // above stay on duty.
    for (LCommander* c = oldTarget; c && c != common; c = c->mSuperCommander)
        if (!c->AllowDontBeTarget(newTarget)) return false;
    if (newTarget && !newTarget->AllowBeTarget(newTarget)) return false;
    // An Allow callback may itself switch the target. In that case this switch is abandoned and
    // reports failure.
    if (sTarget != oldTarget) return false;  // an answer above moved the target itself

    if (oldTarget) oldTarget->DontBeTarget();
    // Commanders that lose duty become latent, not off.
    for (LCommander* c = oldTarget; c && c != common; c = c->mSuperCommander) c->TakeOffDuty();
    sTarget = newTarget;
    std::vector<LCommander*> chain;
    for (LCommander* c = newTarget; c && c != common; c = c->mSuperCommander) chain.push_back(c);
    // The chain is collected bottom-up and put on duty top-down, so each super is on duty before
    // its subs. For example, with doc -> windowA -> fieldA moving to doc -> windowB -> fieldB, the
    // common ancestor is doc: fieldA and windowA go latent, then windowB and then fieldB go on
    // duty.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->PutOnDuty(newTarget);
    // Latent links are set all the way to the top, including above the common ancestor, so
    // RestoreTarget from any ancestor leads back here.
    for (LCommander* c = newTarget; c && c->mSuperCommander; c = c->mSuperCommander)
        c->mSuperCommander->mLatentSub = c;
    if (newTarget) newTarget->BeTarget();
    return true;
}

void LCommander::ForceTarget(LCommander* newTarget, LCommander* dying) {
    // Everything from the old target up to the dying commander goes off duty
    // without being asked or told (parts of it may be half destroyed).
    for (LCommander* c = sTarget; c; c = c->mSuperCommander) {
        c->mOnDuty = triState_Off;
        if (c == dying) break;
    }
    sTarget = newTarget;
    // A dying commander is never told it is the target.
    if (newTarget && !newTarget->mDying) {
        newTarget->mOnDuty = triState_On;
        newTarget->BeTarget();
    }
}

void LCommander::PutOnDuty(LCommander*) { mOnDuty = triState_On; }

void LCommander::TakeOffDuty() { mOnDuty = triState_Latent; }

// ProcessCommand calls ObeyCommand, and the default ObeyCommand calls the super's ProcessCommand.
// A command therefore climbs until some commander returns true; at the top it returns false.
bool LCommander::ProcessCommand(CommandT command, void* param) { return ObeyCommand(command, param); }

bool LCommander::ObeyCommand(CommandT command, void* param) {
    return mSuperCommander ? mSuperCommander->ProcessCommand(command, param) : false;
}

void LCommander::ProcessCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                      Str255 outName) {
    FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void LCommander::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                   Str255 outName) {
    // At the top of the chain, a command is enabled only when IsSyntheticCommand reports it with
    // item 0.
    SInt16 menuID = 0, item = 0;
    if (mSuperCommander)
        mSuperCommander->ProcessCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
    else  // nobody knows the command: off, except a menu's title, which is on unless someone says otherwise
        outEnabled = IsSyntheticCommand(command, menuID, item) && item == 0;
}

bool LCommander::ProcessKeyPress(const EventRecord& event) { return HandleKeyPress(event); }

bool LCommander::HandleKeyPress(const EventRecord& event) {
    // Keys climb the chain the same way commands do; false means no commander handled the key.
    return mSuperCommander ? mSuperCommander->ProcessKeyPress(event) : false;
}

bool LCommander::AllowDontBeTarget(LCommander*) { return true; }
bool LCommander::AllowBeTarget(LCommander*) { return true; }

bool LCommander::AllowSubRemoval(LCommander*) { return true; }

void LCommander::ResignDuty() {
    // Does nothing unless this commander is on duty.
    if (IsOnDuty()) ForceTarget(mSuperCommander, this);
}

bool LCommander::AttemptQuit(SInt32 saveOption) {
    PP::StDispatchScope scope;  // documents that close are deleted after the whole walk
    // Works on a copy because quitting subs may unlink themselves from mSubCommanders during the
    // walk.
    const auto subs = mSubCommanders;
    for (LCommander* sub : subs) {
        // Subs that were removed from this commander by an earlier sub's quit are skipped.
        const bool stillOurs = std::find(mSubCommanders.begin(), mSubCommanders.end(), sub) != mSubCommanders.end();
        // The first refusal ends the quit: later subs and this commander are not asked.
        if (stillOurs && !sub->AttemptQuit(saveOption)) return false;
    }
    return AttemptQuitSelf(saveOption);
}

bool LCommander::AttemptQuitSelf(SInt32) { return true; }
