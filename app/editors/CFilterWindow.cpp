#include "app/editors/CFilterWindow.h"

#include "app/editors/KnobRecordFields.h"
#include "app/editors/WindowPlaces.h"

namespace {

constexpr KnobField<FilterPacket> kFilterKnobs[] = {
    {CFilterWindow::kCutoff, &FilterPacket::cutoff, 0, 48000},
    {CFilterWindow::kResonance, &FilterPacket::resonance, 0, 100},
    {CFilterWindow::kKeyTracking, &FilterPacket::keyTracking, -250, 250},
    {CFilterWindow::kVelocity, &FilterPacket::velocity, -250, 250},
    {CFilterWindow::kBreath, &FilterPacket::breath, -250, 250},
    {CFilterWindow::kGain, &FilterPacket::gain, -100, 100},
};

}  // namespace

CFilterWindow::CFilterWindow(LStream* stream) : CDRFloatingWindow(stream) {}

CFilterWindow::~CFilterWindow() {
    try {
        ObeyCommand(cmd_Closed, nullptr);
    } catch (...) {
    }
}

void CFilterWindow::FinishCreateSelf() {
    mReady = false;
    FindPaneAs<LCheckBoxGroupBox>(*this, kOnBox).SetValue(1);
    SetKnobRanges<FilterPacket>(*this, kFilterKnobs);
    const Rect desktop = DesktopBounds();
    PlaceAt(desktop.right - WindowWidth(*this), windowplaces::kLowerRowTop);
    CStdWindow::FinishCreateSelf();
    mReady = true;
}

void CFilterWindow::SetFilter(FilterPacket* record) {
    if (record == nullptr) {
        EnableWindow(false);
        return;
    }
    EnableWindow(true);
    mFilter = *record;
    mReady = false;
    ShowKnobRecord<FilterPacket>(*this, kOnBox, kFilterKnobs, mFilter);
    mReady = true;
}

void CFilterWindow::GetFilter(FilterPacket* out) {
    ReadKnobRecord<FilterPacket>(*this, kOnBox, kFilterKnobs, mFilter);
    if (out != nullptr) *out = mFilter;
}

bool CFilterWindow::ObeyCommand(CommandT command, void* param) {
    if (command == msg_Control1 || command == msg_Control2) return SendChanged(mReady, cmd_Changed);
    return CDRFloatingWindow::ObeyCommand(command, param);
}
