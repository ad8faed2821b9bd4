/*
 * Holds a heap copy of the instrument's envelope record. Set fills the controls from it, Get reads
 * the controls back into it, and the drawing follows whichever envelope is in effect: the global
 * one in one-for-all mode, otherwise the shown row's. mReady is false while controls are being
 * filled and until FinishCreateSelf ends, so value messages arriving meanwhile send no
 * cmd_Changed. The destructor sends cmd_Closed.
 */
#include "app/editors/CEnvelopeWindow.h"

#include <algorithm>
#include <string>

#include "app/editors/CEnvelopeView.h"
#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/EditorPanes.h"
#include "app/editors/WindowPlaces.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"
#include "platform/powerplant/LControl.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LRadioButton.h"

namespace {

// The same maximum that CEnvelopeView scales its stage widths by.
constexpr SInt32 kMaxTime = 9900;
constexpr char kTimeAlert[] = "Envelope times must be between 0 and 9900";
constexpr char kSustainAlert[] = "Sustain level must be between 0 and 100";

// The fields of one envelope, in the order they are read.
struct EnvelopeFields {
    // Pane IDs of the five fields, matching the window's enum.
    PaneIDT attack, hold, decay, sustain, release;
};
constexpr EnvelopeFields kGlobalFields{3, 4, 5, 6, 7};
constexpr EnvelopeFields kRowFields{8, 9, 10, 11, 12};

void ShowTimes(LView& window, const EnvelopeFields& fields, const TimeEnvelope& envelope) {
    SetPaneText(FindPaneAs<LEditText>(window, fields.attack), std::to_string(envelope.attack));
    SetPaneText(FindPaneAs<LEditText>(window, fields.hold), std::to_string(envelope.hold));
    SetPaneText(FindPaneAs<LEditText>(window, fields.decay), std::to_string(envelope.decay));
    SetPaneText(FindPaneAs<LEditText>(window, fields.sustain), std::to_string(envelope.sustain));
    SetPaneText(FindPaneAs<LEditText>(window, fields.release), std::to_string(envelope.release));
}

// Each time is bounded to 0..9900 with its alert and fallback text "0"; sustain is bounded to
// 0..100 with fallback text "100".
void ReadTimes(LView& window, const EnvelopeFields& fields, TimeEnvelope& envelope) {
    ReadRangedField(FindPaneAs<LEditText>(window, fields.attack), 0, kMaxTime, envelope.attack, kTimeAlert, "0");
    ReadRangedField(FindPaneAs<LEditText>(window, fields.hold), 0, kMaxTime, envelope.hold, kTimeAlert, "0");
    ReadRangedField(FindPaneAs<LEditText>(window, fields.decay), 0, kMaxTime, envelope.decay, kTimeAlert, "0");
    ReadRangedField(FindPaneAs<LEditText>(window, fields.release), 0, kMaxTime, envelope.release, kTimeAlert, "0");
    ReadRangedField(FindPaneAs<LEditText>(window, fields.sustain), 0, 100, envelope.sustain, kSustainAlert, "100");
}

}  // namespace

CEnvelopeWindow::CEnvelopeWindow(LStream* stream)
    : CDRFloatingWindow(stream), mEnvelope(std::make_unique<EnvelopeWindowPacket>()) {}

CEnvelopeWindow::~CEnvelopeWindow() {
    try {
        // The command goes up through the floating window's handling; any exception is swallowed,
        // because a destructor must not throw.
        ObeyCommand(cmd_Closed, nullptr);
    } catch (...) {
        // A destructor reports nothing further.
    }
}

void CEnvelopeWindow::FinishCreateSelf() {
    LControl& curves = FindPaneAs<LCheckBox>(*this, kCurveSwitch);
    LControl& oneForAll = FindPaneAs<LRadioButton>(*this, kOneForAllRadio);
    LCheckBoxGroupBox& globalOn = FindPaneAs<LCheckBoxGroupBox>(*this, kGlobalOn);
    LCheckBoxGroupBox& rowOn = FindPaneAs<LCheckBoxGroupBox>(*this, kRowOn);
    // The window registers as listener of these four controls before their values are set.
    for (LBroadcaster* broadcaster : {static_cast<LBroadcaster*>(&curves), static_cast<LBroadcaster*>(&oneForAll),
                                      static_cast<LBroadcaster*>(&globalOn), static_cast<LBroadcaster*>(&rowOn)})
        broadcaster->AddListener(this);
    // All four start on; mReady is still false, so the changes report no edit.
    curves.SetValue(1);
    oneForAll.SetValue(1);
    globalOn.SetValue(1);
    rowOn.SetValue(1);
    for (PaneIDT id : {kVelocityMod, kBalanceMod}) {
        LControl& knob = FindPaneAs<LControl>(*this, id);
        // Both modulation knobs span -100 to 100.
        knob.SetMinValue(-100);
        knob.SetMaxValue(100);
    }
    // The window starts disabled, with its controls hidden, until a record arrives.
    EnableWindow(false);
    const Rect desktop = DesktopBounds();
    // The window's right edge sits at the desktop's right edge, in the upper row of editors.
    PlaceAt(desktop.right - WindowWidth(*this), windowplaces::kUpperRowTop);
    CStdWindow::FinishCreateSelf();
    // From here on, control messages count as user edits.
    mReady = true;
}

// --- The record exchange ---

void CEnvelopeWindow::SetEnvelope(EnvelopeWindowPacket* record) {
    // A null record disables the window but keeps the stored copy.
    if (record != nullptr) {
        EnableWindow(true);
        *mEnvelope = *record;
        // The copy is taken first, because FillControls and UpdateView read from mEnvelope.
        FillControls();
        UpdateView();
    } else {
        EnableWindow(false);
    }
    Refresh();
}

void CEnvelopeWindow::GetEnvelope(EnvelopeWindowPacket* out) {
    ReadControls();
    if (out != nullptr) *out = *mEnvelope;
}

void CEnvelopeWindow::FillControls() {
    // Setting controls here must not report edits, so mReady is cleared; it ends true whatever it
    // was before.
    mReady = false;
    EnvelopePacket& envelopes = mEnvelope->envelopes;
    FindPaneAs<LCheckBox>(*this, kCurveSwitch).SetValue(mEnvelope->newCurves != 0 ? 1 : 0);
    if (envelopes.oneForAll != 0)
        FindPaneAs<LControl>(*this, kOneForAllRadio).SetValue(1);
    else
        FindPaneAs<LControl>(*this, kPerRowRadio).SetValue(1);
    FindPaneAs<LCheckBoxGroupBox>(*this, kGlobalOn).SetValue(envelopes.global.on != 0 ? 1 : 0);
    ShowTimes(*this, kGlobalFields, envelopes.global);
    auto& popup = FindPaneAs<CIntegerPopupMenu>(*this, kRowPopup);
    // Items run from 1 to rowCount, clamped to 0..kMaxInstRows. For example, rowCount 0 leaves the
    // popup empty, so ShowSample finds no row and the row controls keep what they showed.
    popup.SetRange(std::clamp<SInt32>(mEnvelope->rowCount, 0, kMaxInstRows), 1);
    popup.SetValue(1);
    ShowSample(popup.GetValue() - 1);
    FindPaneAs<LControl>(*this, kVelocityMod).SetValue(mEnvelope->velocityAmpMod);
    FindPaneAs<LControl>(*this, kBalanceMod).SetValue(mEnvelope->balanceAmpMod);
    mReady = true;
}

SInt32 CEnvelopeWindow::ShownRow() {
    // Popup item n is row n - 1.
    const SInt32 row = FindPaneAs<CIntegerPopupMenu>(*this, kRowPopup).GetValue() - 1;
    const SInt32 rows = std::clamp<SInt32>(mEnvelope->rowCount, 0, kMaxInstRows);
    // A value outside the clamped row count, as on an empty popup, gives -1.
    return row >= 0 && row < rows ? row : -1;
}

TimeEnvelope* CEnvelopeWindow::RowEnvelope(SInt32 row) {
    const SInt32 rows = std::clamp<SInt32>(mEnvelope->rowCount, 0, kMaxInstRows);
    // Returns null for any row outside 0..count-1, including -1.
    return row >= 0 && row < rows ? &mEnvelope->envelopes.rows[row] : nullptr;
}

void CEnvelopeWindow::ShowSample(SInt32 row) {
    // Without rows the row controls keep what they show.
    const TimeEnvelope* envelope = RowEnvelope(row);
    if (envelope == nullptr) return;
    FindPaneAs<LCheckBoxGroupBox>(*this, kRowOn).SetValue(envelope->on != 0 ? 1 : 0);
    ShowTimes(*this, kRowFields, *envelope);
}

void CEnvelopeWindow::UpdateView() {
    auto& view = FindPaneAs<CEnvelopeView>(*this, kEnvelopeView);
    // In per-row mode with no row, the view keeps the envelope it last drew.
    if (mEnvelope->envelopes.oneForAll != 0) {
        view.SetEnvelope(mEnvelope->envelopes.global);
    } else if (const TimeEnvelope* row = RowEnvelope(ShownRow()); row != nullptr) {
        view.SetEnvelope(*row);
    }
}

void CEnvelopeWindow::ReadControls() {
    EnvelopePacket& envelopes = mEnvelope->envelopes;
    // Only a control value of exactly 1 counts as on.
    mEnvelope->newCurves = FindPaneAs<LCheckBox>(*this, kCurveSwitch).GetValue() == 1 ? 1 : 0;
    envelopes.oneForAll = FindPaneAs<LControl>(*this, kOneForAllRadio).GetValue() == 1 ? 1 : 0;
    envelopes.global.on = FindPaneAs<LCheckBoxGroupBox>(*this, kGlobalOn).GetValue() == 1 ? 1 : 0;
    ReadTimes(*this, kGlobalFields, envelopes.global);
    // With no rows there is no row to read into.
    if (TimeEnvelope* row = RowEnvelope(ShownRow()); row != nullptr) {
        row->on = FindPaneAs<LCheckBoxGroupBox>(*this, kRowOn).GetValue() == 1 ? 1 : 0;
        ReadTimes(*this, kRowFields, *row);
    }
    mEnvelope->velocityAmpMod = FindPaneAs<LControl>(*this, kVelocityMod).GetValue();
    mEnvelope->balanceAmpMod = FindPaneAs<LControl>(*this, kBalanceMod).GetValue();
    // The drawing follows the values just read.
    UpdateView();
}

void CEnvelopeWindow::SelectSample(SInt32 row) {
    auto& popup = FindPaneAs<CIntegerPopupMenu>(*this, kRowPopup);
    // Converts the 0-based row to the popup's 1-based item.
    popup.SetValue(row + 1);
}

// --- Commands ---

bool CEnvelopeWindow::ObeyCommand(CommandT command, void* param) {
    // Value messages point to the new value; the text fields' messages point to the field.
    auto value = [param] { return param != nullptr ? *static_cast<const SInt32*>(param) : 0; };
    switch (command) {
        case msg_RowPopup: {
            // Filling the row's fields must not report edits, so mReady is dropped meanwhile, then
            // restored rather than set, so a row change during FillControls stays silent as well.
            const Boolean wasReady = mReady;
            mReady = false;
            ShowSample(value() - 1);
            mReady = wasReady;
            UpdateView();
            return true;
        }
        case msg_PerRow:
        case msg_OneForAll: {
            // A radio value of 0 comes from the button being switched off. For example, choosing
            // per-row produces msg_OneForAll with 0, which is ignored, and msg_PerRow with 1,
            // which acts.
            if (value() != 1) return true;
            const bool oneForAll = command == msg_OneForAll;
            LPane& globalView = FindPaneAs<LView>(*this, kGlobalView);
            LPane& rowView = FindPaneAs<LView>(*this, kRowView);
            // In one-for-all mode only the global fields are editable; in per-row mode only the
            // row fields are. The record's mode, and so the drawing, change only when the controls
            // are read back.
            oneForAll ? globalView.Enable() : globalView.Disable();
            oneForAll ? rowView.Disable() : rowView.Enable();
            if (mReady) SendChanged(true, cmd_Changed);
            return true;
        }
        case 1243: case 1244: case 1245: case 1246: case 1247: case 1248: case 1249: case 1250: case 1251:
        case 1252: case 1257: case 1258: case 1322: case 1323: case 1354:
            // While the window is not ready, nothing is sent and the message counts as handled.
            return SendChanged(mReady, cmd_Changed);
        default: return CDRFloatingWindow::ObeyCommand(command, param);
    }
}

// Up and down arrows step the row popup; other keys go to the dialog's own handling.
bool CEnvelopeWindow::HandleKeyPress(const EventRecord& event) { return HandleRowKeys(event, kRowPopup); }
