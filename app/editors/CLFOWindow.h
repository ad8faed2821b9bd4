// The editor of the current instrument's LFO: on flag, rate, pitch, filter
// and amplitude depths, and the modulation wheel's share of the pitch depth.
#pragma once

#include "app/AppWindows.h"
#include "app/editors/KnobEditorWindow.h"
#include "model/InstRecords.h"

class CLFOWindow : public TKnobEditorWindow<LFOPacket>, public LFOEditor {
public:
    static constexpr ClassIDT class_ID = FourCC("DRLf");
    static constexpr ResIDT kLayoutID = 1007;
    enum : PaneIDT { kRate = 3, kPitchDepth = 4, kFilterDepth = 5, kModWheelShare = 6, kAmpDepth = 7 };
    enum : CommandT { msg_Control1 = 1300, msg_Control2 = 1301, cmd_Changed = 1302, cmd_Closed = 1303 };

    explicit CLFOWindow(LStream* stream);

    void SetLFO(LFOPacket* record) override { ShowRecord(record); }
    void GetLFO(LFOPacket* out) override { ReadRecord(out); }
};
