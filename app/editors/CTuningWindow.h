// The tuning editor of the current instrument: pitch-bend range, the tuning
// of the whole instrument and of each row (one row at a time, chosen with a
// popup, the arrow keys or the instrument window's selection).
#pragma once

#include <memory>

#include "app/AppWindows.h"
#include "app/editors/CDRFloatingWindow.h"
#include "model/InstRecords.h"

class CTuningWindow : public CDRFloatingWindow, public TuningEditor {
public:
    static constexpr ClassIDT class_ID = FourCC("DRPi");
    static constexpr ResIDT kLayoutID = 1006;
    enum : PaneIDT { kBendPopup = 1, kInstTuning = 2, kRowPopup = 3, kRowTuning = 4 };
    enum : CommandT {
        msg_Control1206 = 1206,
        msg_Control1292 = 1292,
        msg_Control1293 = 1293,
        msg_RowPopup = 1294,
        cmd_Changed = 1296,
        cmd_Closed = 1295,
    };
    // Bend popup item k stands for k - 49 semitones.
    static constexpr SInt32 kBendItemOffset = 49;

    explicit CTuningWindow(LStream* stream);
    ~CTuningWindow() override;

    void SetTuning(TuningPacket* record) override;
    void GetTuning(TuningPacket* out) override;
    void SelectSample(SInt32 row) override;
    void ShowSample(SInt32 row);

    bool ObeyCommand(CommandT command, void* param) override;
    bool HandleKeyPress(const EventRecord& event) override;

    Boolean IsReady() const { return mReady; }

protected:
    void FinishCreateSelf() override;

private:
    void FillControls();
    void ReadControls();
    SInt32 RowCount() const;

    std::unique_ptr<TuningPacket> mTuning;
    Boolean mReady = false;
};
