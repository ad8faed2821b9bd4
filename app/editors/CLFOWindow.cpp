#include "app/editors/CLFOWindow.h"

#include "app/editors/KnobRecordFields.h"
#include "app/editors/WindowPlaces.h"

namespace {

constexpr KnobField<LFOPacket> kLFOKnobs[] = {
    {CLFOWindow::kRate, &LFOPacket::rate, 1, 100},
    {CLFOWindow::kPitchDepth, &LFOPacket::pitchDepth, -100, 100},
    {CLFOWindow::kFilterDepth, &LFOPacket::filterDepth, -100, 100},
    {CLFOWindow::kModWheelShare, &LFOPacket::modWheelShare, 0, 100},
    {CLFOWindow::kAmpDepth, &LFOPacket::ampDepth, -100, 100},
};

}  // namespace

CLFOWindow::CLFOWindow(LStream* stream) : CDRFloatingWindow(stream) {}

CLFOWindow::~CLFOWindow() {
    try {
        ObeyCommand(cmd_Closed, nullptr);
    } catch (...) {
    }
}

void CLFOWindow::FinishCreateSelf() {
    mReady = false;
    FindPaneAs<LCheckBoxGroupBox>(*this, kOnBox).SetValue(1);
    SetKnobRanges<LFOPacket>(*this, kLFOKnobs);
    // Just left of the filter editor's place (the two are as wide).
    const Rect desktop = DesktopBounds();
    PlaceAt(desktop.right - 2 * WindowWidth(*this) - windowplaces::kGap, windowplaces::kLowerRowTop);
    CStdWindow::FinishCreateSelf();
    mReady = true;
}

void CLFOWindow::SetLFO(LFOPacket* record) {
    if (record == nullptr) {
        EnableWindow(false);
        return;
    }
    EnableWindow(true);
    mLFO = *record;
    mReady = false;
    ShowKnobRecord<LFOPacket>(*this, kOnBox, kLFOKnobs, mLFO);
    mReady = true;
}

void CLFOWindow::GetLFO(LFOPacket* out) {
    ReadKnobRecord<LFOPacket>(*this, kOnBox, kLFOKnobs, mLFO);
    if (out != nullptr) *out = mLFO;
}

bool CLFOWindow::ObeyCommand(CommandT command, void* param) {
    if (command == msg_Control1 || command == msg_Control2) return SendChanged(mReady, cmd_Changed);
    return CDRFloatingWindow::ObeyCommand(command, param);
}
