// The editor of the current instrument's resonant low-pass filter: on flag,
// cutoff, resonance, key tracking, velocity and breath amounts, and gain.
#pragma once

#include "app/AppWindows.h"
#include "app/editors/KnobEditorWindow.h"
#include "model/InstRecords.h"

class CFilterWindow : public TKnobEditorWindow<FilterPacket>, public FilterEditor {
public:
    static constexpr ClassIDT class_ID = FourCC("DRFi");
    static constexpr ResIDT kLayoutID = 1004;
    enum : PaneIDT { kCutoff = 3, kResonance = 4, kKeyTracking = 5, kVelocity = 6, kBreath = 7, kGain = 8 };
    enum : CommandT { msg_Control1 = 1285, msg_Control2 = 1286, cmd_Changed = 1287, cmd_Closed = 1288 };

    explicit CFilterWindow(LStream* stream);

    void SetFilter(FilterPacket* record) override { ShowRecord(record); }
    void GetFilter(FilterPacket* out) override { ReadRecord(out); }
};
