// The quick-set dialog: sets one parameter of a range of an instrument's rows
// to one value, or scales it by a percentage, in one step. It stays open so
// that several settings can be applied in turn.
#pragma once

#include "foundation/windows/CStdWindow.h"

class CIntegerPopupMenu;
class DRInst;
class LPopupButton;

enum : CommandT {
    cmd_QuickSetFirstRow = 1356,
    cmd_QuickSetLastRow = 1357,
    cmd_QuickSetMode = 1358,
    cmd_QuickSetKind = 1359,
    cmd_QuickSetValue = 1360,
    cmd_QuickSetApply = 1361,
    cmd_QuickSetClose = 1362,
};

class CQuickSetInstWindow : public CStdWindow {
public:
    static constexpr ClassIDT class_ID = FourCC("DRQS");
    enum : SInt32 { kModeSet = 1, kModeScale = 2 };
    enum : SInt32 { kKindLevel = 8, kKindTuning = 9, kKindEnvelopeOn = 10, kKindCount = 15 };

    explicit CQuickSetInstWindow(LStream* stream);

    bool ObeyCommand(CommandT command, void* param) override;
    void Apply();

    SInt32 GetFirstRow() const { return mFirstRow; }
    SInt32 GetLastRow() const { return mLastRow; }
    SInt32 GetMode() const { return mMode; }
    SInt32 GetKind() const { return mKind; }
    SInt32 GetValue() const override { return mValue; }

    // The bounds of a kind (1 to 15) that limit set values and clamp every result.
    static SInt32 KindMinimum(SInt32 kind);
    static SInt32 KindMaximum(SInt32 kind);

protected:
    void FinishCreateSelf() override;

private:
    LPopupButton* RequirePopup(PaneIDT id);
    CIntegerPopupMenu* RequireIntegerPopup(PaneIDT id);
    DRInst* RequireInstrument();

    SInt32 mFirstRow = 1;
    SInt32 mLastRow = 1;
    SInt32 mMode = kModeSet;
    SInt32 mKind = 1;
    SInt32 mValue = 1;
};
