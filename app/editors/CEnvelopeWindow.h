// The amplitude envelope editor of the current instrument: the global
// envelope or one envelope per row (the row chosen with a popup, the arrow
// keys or the instrument window's selection), the velocity and balance
// amplitude modulation and the amplitude-curve switch, with a drawing of the
// envelope in effect.
#pragma once

#include <memory>

#include "app/AppWindows.h"
#include "app/editors/CDRFloatingWindow.h"
#include "model/InstRecords.h"

class CEnvelopeWindow : public CDRFloatingWindow, public EnvelopeEditor {
public:
    static constexpr ClassIDT class_ID = FourCC("DREn");
    static constexpr ResIDT kLayoutID = 1003;

    enum : PaneIDT {
        kPerRowRadio = 1,
        kOneForAllRadio = 2,
        kGlobalAttack = 3,
        kGlobalHold = 4,
        kGlobalDecay = 5,
        kGlobalSustain = 6,
        kGlobalRelease = 7,
        kRowAttack = 8,
        kRowHold = 9,
        kRowDecay = 10,
        kRowSustain = 11,
        kRowRelease = 12,
        kRowView = 13,
        kGlobalView = 14,
        kRowPopup = 15,
        kGlobalOn = 16,
        kRowOn = 17,
        kEnvelopeView = 20,
        kVelocityMod = 23,
        kBalanceMod = 24,
        kCurveSwitch = 25,
    };
    enum : CommandT {
        msg_PerRow = 1241,
        msg_OneForAll = 1242,
        msg_RowPopup = 1256,
        cmd_Changed = 1259,
        cmd_Closed = 1253,
    };

    explicit CEnvelopeWindow(LStream* stream);
    ~CEnvelopeWindow() override;

    void SetEnvelope(EnvelopeWindowPacket* record) override;
    void GetEnvelope(EnvelopeWindowPacket* out) override;
    void SelectSample(SInt32 row) override;
    void ShowSample(SInt32 row);

    bool ObeyCommand(CommandT command, void* param) override;
    bool HandleKeyPress(const EventRecord& event) override;

    Boolean IsReady() const { return mReady; }
    const EnvelopeWindowPacket& GetRecord() const { return *mEnvelope; }

protected:
    void FinishCreateSelf() override;

private:
    void FillControls();
    void ReadControls();
    void UpdateView();
    // The row the popup shows (0-based), or -1 when the record has no rows.
    SInt32 ShownRow();
    TimeEnvelope* RowEnvelope(SInt32 row);

    // The record is large (one envelope per possible row): kept on the heap.
    std::unique_ptr<EnvelopeWindowPacket> mEnvelope;
    Boolean mReady = false;
};
