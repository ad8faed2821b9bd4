/*
 * Edits a private copy of a tuning packet. SetTuning copies a packet in and fills the controls;
 * GetTuning reads the controls back into the copy and hands it out. One row's tuning is shown at a
 * time, picked by the row popup. mReady is false while code sets controls, and the control
 * messages are passed on to SendChanged together with that flag.
 */
#include "app/editors/CTuningWindow.h"

#include <algorithm>
#include <string>

#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/EditorPanes.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LPopupButton.h"

namespace {
constexpr char kCentsAlert[] = "Pitch adjust must be between -2400 and 2400";
}

CTuningWindow::CTuningWindow(LStream* stream)
    : CDRFloatingWindow(stream), mTuning(std::make_unique<TuningPacket>()) {}

CTuningWindow::~CTuningWindow() {
    try {
        // Tells the owner the editor is closing; any exception is swallowed, because a destructor
        // must not throw.
        ObeyCommand(cmd_Closed, nullptr);
    } catch (...) {
    }
}

void CTuningWindow::FinishCreateSelf() {
    mReady = false;
    EnableWindow(false);
    // In the desktop's bottom right corner: left of the envelope editor there
    // is the first document window, below it the filter and LFO editors.
    const Rect desktop = DesktopBounds();
    PlaceAt(desktop.right - WindowWidth(*this), desktop.bottom - WindowHeight(*this));
    CStdWindow::FinishCreateSelf();
    mReady = true;
}

// A packet row count outside 0 to kMaxInstRows is clamped, so row checks against it never allow a
// row past that limit.
SInt32 CTuningWindow::RowCount() const { return std::clamp<SInt32>(mTuning->rowCount, 0, kMaxInstRows); }

void CTuningWindow::SetTuning(TuningPacket* record) {
    if (record == nullptr) {
        EnableWindow(false);
        return;
    }
    EnableWindow(true);
    *mTuning = *record;
    FillControls();
}

void CTuningWindow::FillControls() {
    mReady = false;
    // The stored byte is read as signed: byte 254 is -2 semitones, shown as popup item 47.
    // ReadControls turns item 47 back into -2 and stores byte 254.
    const auto bend = static_cast<SInt8>(mTuning->bendRange);
    FindPaneAs<LPopupButton>(*this, kBendPopup).SetValue(bend + kBendItemOffset);
    SetPaneText(FindPaneAs<LEditText>(*this, kInstTuning), std::to_string(mTuning->instTuning));
    auto& popup = FindPaneAs<CIntegerPopupMenu>(*this, kRowPopup);
    popup.SetRange(RowCount(), 1);
    popup.SetValue(1);
    ShowSample(popup.GetValue() - 1);
    mReady = true;
}

void CTuningWindow::ShowSample(SInt32 row) {
    // Without rows the row field keeps what it shows.
    if (row < 0 || row >= RowCount()) return;
    SetPaneText(FindPaneAs<LEditText>(*this, kRowTuning), std::to_string(mTuning->sampleTuning[row]));
}

// The controls are read first, so pending edits reach the copy even when out is null.
void CTuningWindow::GetTuning(TuningPacket* out) {
    ReadControls();
    if (out != nullptr) *out = *mTuning;
}

void CTuningWindow::ReadControls() {
    const SInt32 bend = FindPaneAs<LPopupButton>(*this, kBendPopup).GetValue() - kBendItemOffset;
    mTuning->bendRange = static_cast<UInt8>(static_cast<SInt8>(bend));
    ReadRangedField(FindPaneAs<LEditText>(*this, kInstTuning), -2400, 2400, mTuning->instTuning, kCentsAlert, "0");
    // Item 0 (no rows) names no row: nothing to read into.
    const SInt32 row = FindPaneAs<CIntegerPopupMenu>(*this, kRowPopup).GetValue() - 1;
    if (row >= 0 && row < RowCount())
        ReadRangedField(FindPaneAs<LEditText>(*this, kRowTuning), -2400, 2400, mTuning->sampleTuning[row], kCentsAlert,
                        "0");
}

void CTuningWindow::SelectSample(SInt32 row) { FindPaneAs<CIntegerPopupMenu>(*this, kRowPopup).SetValue(row + 1); }

bool CTuningWindow::ObeyCommand(CommandT command, void* param) {
    switch (command) {
        case msg_RowPopup:
            mReady = false;
            // The param is the popup's new 1-based value. A null param counts as 0, which means
            // row -1, and ShowSample ignores that row. mReady is false while the row field is
            // refilled.
            ShowSample((param != nullptr ? *static_cast<const SInt32*>(param) : 0) - 1);
            mReady = true;
            return true;
        case msg_Control1206:
        case msg_Control1292:
        case msg_Control1293: return SendChanged(mReady, cmd_Changed);
        default: return CDRFloatingWindow::ObeyCommand(command, param);
    }
}

bool CTuningWindow::HandleKeyPress(const EventRecord& event) { return HandleRowKeys(event, kRowPopup); }
